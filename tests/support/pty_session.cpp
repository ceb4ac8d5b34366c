// Programs under a pseudo-terminal (forkpty), for the tests that drive the
// real binaries by keys. Every wait is bounded by a deadline.
#include "pty_session.h"

#include "child_process.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0, so a passed deadline reads as 0 both in the loop
// checks and as a poll timeout.
int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is available on fd into text, waiting at most timeout_ms; false at its end.
bool read_some(int fd, std::string &text, int timeout_ms) {
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, timeout_ms);
    // A time-out or an interrupted poll is not an end and returns true with nothing read. Only
    // another poll error returns false.
    if (ready <= 0) {
        return ready == 0 || errno == EINTR;
    }
    char block[4096];
    ssize_t got = read(fd, block, sizeof block);
    // A read of 0 means the terminal closed and returns false. A failed read returns true only for
    // EINTR.
    if (got <= 0) {
        return got < 0 && errno == EINTR;
    }
    text.append(block, static_cast<size_t>(got));
    return true;
}

// Records the child's status once. block waits for the child; otherwise WNOHANG returns at once
// while it still runs. Nothing happens after exit or without a pid.
void reap(pty_session *session, bool block) {
    if (session->exited || session->pid < 0) {
        return;
    }
    int status = 0;
    pid_t done = waitpid(session->pid, &status, block ? 0 : WNOHANG);
    if (done == session->pid) {
        session->exited = true;
        session->wait_status = status;
    }
}

// The text with control bytes as \xNN escapes (line ends kept), so that a
// failure message does not drive the terminal it is shown on.
std::string printable(const std::string &text) {
    std::string result;
    for (unsigned char byte : text) {
        // Keeps newlines, printable bytes and bytes above 0x7F. For example, ESC (0x1b) becomes
        // the four characters \x1b.
        if (byte == '\n' || (byte >= 0x20 && byte != 0x7F)) {
            result += static_cast<char>(byte);
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", byte);
            result += escape;
        }
    }
    return result;
}

}  // namespace

// Forks a child under a new pseudo-terminal of 80 by 25 characters. In the
// parent: the session (none when the fork failed); in the child: none, with
// *in_child set.
static pty_session *fork_under_pty(bool *in_child) {
    *in_child = false;
    // The fixed 80 by 25 size gives every program the same screen, whatever terminal runs the
    // tests.
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    // A negative pid is a failed fork: null, with in_child false. A pid of 0 is the child, which
    // also gets null but with in_child true.
    if (pid <= 0) {
        *in_child = pid == 0;
        return nullptr;
    }
    // Close-on-exec keeps this master out of children that the tests start later.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    auto *session = new pty_session{};
    session->pid = pid;
    session->master = master;
    return session;
}

pty_session *start_pty_session(const std::string &path, const std::vector<std::string> &arguments,
                               const std::vector<std::string> &env, const std::string &cwd) {
    std::vector<std::string> environment = child_environment(env);
    bool in_child = false;
    pty_session *session = fork_under_pty(&in_child);
    if (in_child) {
        exec_child(path, arguments, environment, cwd);
    }
    return session;
}

pty_session *start_pty_routine(int (*routine)(void)) {
    bool in_child = false;
    pty_session *session = fork_under_pty(&in_child);
    if (in_child) {
        // The routine's result is masked to 0..255 to become the exit status. _exit skips the
        // atexit handlers and stdio flushes that the child inherited.
        _exit(routine() & 0xFF);
    }
    return session;
}

bool send_keys(pty_session *session, const std::string &keys) {
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t put = write(session->master, keys.data() + done, keys.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

::testing::AssertionResult wait_for_output(pty_session *session, const std::string &text, int timeout_ms,
                                           size_t from) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    // If from is past the end of the output, the text counts as not found yet, and more output is
    // awaited.
    auto found = [&] { return session->output.size() >= from && session->output.find(text, from) != std::string::npos; };
    for (;;) {
        if (found()) {
            return ::testing::AssertionSuccess();
        }
        int left = remaining_ms(deadline);
        if (left == 0) {
            break;
        }
        // Reads in steps of at most 50 ms, so the text is checked again and an end is noticed
        // between reads.
        if (!read_some(session->master, session->output, left < 50 ? left : 50)) {
            // The terminal closed or poll failed. If the child has ended, its output is final and
            // is checked once more; otherwise reading goes on.
            reap(session, false);
            if (session->exited) {
                if (found()) {
                    return ::testing::AssertionSuccess();
                }
                break;
            }
        }
    }
    return ::testing::AssertionFailure() << (session->exited ? "the program ended" : "timed out") << " without \""
                                         << printable(text) << "\" after position " << from << " of its output:\n"
                                         << printable(session->output);
}

void drain_output(pty_session *session, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    // Stops at the deadline or when the terminal closes. Time-outs inside read_some keep the loop
    // going.
    while (remaining_ms(deadline) > 0) {
        if (!read_some(session->master, session->output, remaining_ms(deadline))) {
            return;
        }
    }
}

::testing::AssertionResult wait_for_exit(pty_session *session, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        reap(session, false);
        if (session->exited) {
            // The program has ended, but its last output may still wait in the terminal, so up to
            // 50 ms more is read.
            drain_output(session, 50);
            return ::testing::AssertionSuccess();
        }
        int left = remaining_ms(deadline);
        if (left == 0) {
            // At the deadline the program is killed and reaped with a blocking wait, so no zombie
            // is left behind.
            kill(session->pid, SIGKILL);
            reap(session, true);
            return ::testing::AssertionFailure() << "the program did not end in " << timeout_ms
                                                 << " ms and was killed; its output:\n" << printable(session->output);
        }
        if (!read_some(session->master, session->output, left < 20 ? left : 20)) {
            // the terminal is closed: the program is ending
            usleep(5000);
        }
    }
}

int exit_code(const pty_session *session) {
    return session->exited ? code_of(session->wait_status) : -1;
}

void send_signal(pty_session *session, int signal_number) {
    if (!session->exited) {
        kill(session->pid, signal_number);
    }
}

void free_pty_session(pty_session *session) {
    if (session == nullptr) {
        return;
    }
    reap(session, false);
    // A program that is still running is killed and reaped before the master is closed and the
    // session freed.
    if (!session->exited) {
        kill(session->pid, SIGKILL);
        reap(session, true);
    }
    if (session->master >= 0) {
        close(session->master);
    }
    delete session;
}

std::string strip_terminal_controls(const std::string &output) {
    std::string result;
    for (size_t at = 0; at < output.size(); at++) {
        // An ESC followed by anything other than ] or [ is dropped on its own, and the next byte
        // is kept.
        if (output[at] != '\033') {
            result += output[at];
            continue;
        }
        if (at + 1 < output.size() && output[at + 1] == ']') {
            // an operating-system command, ended by BEL or ESC backslash
            size_t end = at + 2;
            while (end < output.size() && output[end] != '\007' &&
                   !(output[end] == '\033' && end + 1 < output.size() && output[end + 1] == '\\')) {
                end++;
            }
            // at lands on the terminator (BEL, or the backslash of ESC \), which the loop's
            // increment then skips. A command with no terminator drops the rest of the output.
            at = (end < output.size() && output[end] == '\033') ? end + 1 : end;
        } else if (at + 1 < output.size() && output[at + 1] == '[') {
            size_t end = at + 2;
            // A control sequence ends at its first byte in 0x40..0x7E. For example, ESC [ 2 J is
            // dropped whole once at lands on J.
            while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) {
                end++;
            }
            at = end;
        }
    }
    return result;
}
