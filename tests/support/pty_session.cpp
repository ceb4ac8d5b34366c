// Programs under a pseudo-terminal (forkpty) and plain runs with pipes, for
// the tests that drive the real binaries. Every wait is bounded by a deadline.
#include "pty_session.h"

#include <cerrno>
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

int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Builds the child's environment: ours with the changes applied.
std::vector<std::string> child_environment(const std::vector<std::string> &changes) {
    std::vector<std::string> result;
    for (char **at = environ; *at != nullptr; at++) {
        result.emplace_back(*at);
    }
    for (const std::string &change : changes) {
        size_t equals = change.find('=');
        std::string name = change.substr(0, equals);
        for (size_t index = 0; index < result.size();) {
            if (result[index].compare(0, name.size() + 1, name + "=") == 0) {
                result.erase(result.begin() + static_cast<long>(index));
            } else {
                index++;
            }
        }
        if (equals != std::string::npos && equals + 1 < change.size()) {
            result.push_back(change);
        }
    }
    return result;
}

[[noreturn]] void exec_child(const std::string &path, const std::vector<std::string> &arguments,
                             const std::vector<std::string> &environment, const std::string &cwd) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    // The program starts with the signal dispositions a shell gives it, not
    // with whatever this test process ignores.
    signal(SIGPIPE, SIG_DFL);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment) {
        envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

// Reads what is available on fd into text, waiting at most timeout_ms; false at its end.
bool read_some(int fd, std::string &text, int timeout_ms) {
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, timeout_ms);
    if (ready <= 0) {
        return ready == 0 || errno == EINTR;
    }
    char block[4096];
    ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) {
        return got < 0 && errno == EINTR;
    }
    text.append(block, static_cast<size_t>(got));
    return true;
}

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

int code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

}  // namespace

// Forks a child under a new pseudo-terminal of 80 by 25 characters. In the
// parent: the session (none when the fork failed); in the child: none, with
// *in_child set.
static pty_session *fork_under_pty(bool *in_child) {
    *in_child = false;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid <= 0) {
        *in_child = pid == 0;
        return nullptr;
    }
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

bool wait_for_output(pty_session *session, const std::string &text, int timeout_ms, size_t from) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (session->output.size() >= from && session->output.find(text, from) != std::string::npos) {
            return true;
        }
        int left = remaining_ms(deadline);
        if (left == 0) {
            return false;
        }
        if (!read_some(session->master, session->output, left < 50 ? left : 50)) {
            reap(session, false);
            if (session->exited) {
                return session->output.find(text, from) != std::string::npos;
            }
        }
    }
}

void drain_output(pty_session *session, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (remaining_ms(deadline) > 0) {
        if (!read_some(session->master, session->output, remaining_ms(deadline))) {
            return;
        }
    }
}

bool wait_for_exit(pty_session *session, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        reap(session, false);
        if (session->exited) {
            drain_output(session, 50);
            return true;
        }
        int left = remaining_ms(deadline);
        if (left == 0) {
            kill(session->pid, SIGKILL);
            reap(session, true);
            return false;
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
            at = (end < output.size() && output[end] == '\033') ? end + 1 : end;
        } else if (at + 1 < output.size() && output[at + 1] == '[') {
            size_t end = at + 2;
            while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) {
                end++;
            }
            at = end;
        }
    }
    return result;
}

program_result run_program(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<std::string> &env, const std::string &stdin_text,
                           const std::string &cwd, int timeout_ms) {
    program_result result;
    std::vector<std::string> environment = child_environment(env);
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t pid = fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        setsid();  // no controlling terminal: the program sees plain streams
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        exec_child(path, arguments, environment, cwd);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!stdin_text.empty() && write(in_pipe[1], stdin_text.data(), stdin_text.size()) < 0) {
        // the program did not read its input
    }
    close(in_pipe[1]);
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    bool out_open = true;
    bool err_open = true;
    while ((out_open || err_open) && remaining_ms(deadline) > 0) {
        pollfd waits[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        if (poll(waits, 2, remaining_ms(deadline)) <= 0) {
            continue;
        }
        char block[4096];
        if (waits[0].revents != 0) {
            ssize_t got = read(out_pipe[0], block, sizeof block);
            if (got > 0) result.out.append(block, static_cast<size_t>(got));
            else out_open = false;
        }
        if (waits[1].revents != 0) {
            ssize_t got = read(err_pipe[0], block, sizeof block);
            if (got > 0) result.err.append(block, static_cast<size_t>(got));
            else err_open = false;
        }
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.finished = true;
            result.exit_code = code_of(status);
            break;
        }
        if (remaining_ms(deadline) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    return result;
}
