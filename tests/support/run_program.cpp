// Runs a program in a child process with pipes for its standard streams,
// feeding its input and draining its output together so that neither side
// blocks, under one deadline for the whole run.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "child_process.h"

namespace {

// Sets the descriptor to -1, so a second call does nothing and -1 marks a finished stream in the
// loops.
void close_quietly(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Puts the file at path (opened with flags) in place of standard stream fd.
void redirect(int fd, const std::string &path, int flags) {
    // Runs in the child: a file that cannot be opened ends it with status 126 before exec.
    int opened = open(path.c_str(), flags, 0644);
    if (opened < 0) {
        _exit(126);
    }
    dup2(opened, fd);
}

[[noreturn]] void start_child(const program_run &run, const std::vector<std::string> &environment, int in_read,
                              int out_write, int err_write) {
    setsid();  // no controlling terminal: the program sees plain streams
    if (!run.input_path.empty()) {
        redirect(0, run.input_path, O_RDONLY);
    } else {
        dup2(in_read, 0);
    }
    if (!run.output_path.empty()) {
        redirect(1, run.output_path, O_WRONLY | O_CREAT | O_APPEND);
    } else {
        dup2(out_write, 1);
    }
    dup2(err_write, 2);
    // Closes every descriptor from 3 up, including the file opened by redirect, so only the three
    // standard streams reach the program.
    closefrom(3);
    exec_child(run.path, run.arguments, environment, run.cwd);
}

}  // namespace

program_result run_program(const program_run &run) {
    program_result result;
    std::vector<std::string> environment = child_environment(run.env);
    const auto started = std::chrono::steady_clock::now();
    int in[2], out[2], err[2];
    // On failure the result keeps its defaults: finished is false and exit_code is -1.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t child = fork();
    if (child == 0) {
        start_child(run, environment, in[0], out[1], err[1]);
    }
    // The parent keeps only its own ends. Closing the child's write ends here lets reads reach EOF
    // once the program closes its streams.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    int to_child = in[1], from_out = out[0], from_err = err[0];
    if (child < 0) {
        close_quietly(to_child);
        close_quietly(from_out);
        close_quietly(from_err);
        return result;
    }
    // Non-blocking input means a full pipe never stalls the loop. With SIGPIPE ignored, writing to
    // a program that stopped reading returns an error instead of killing the test process.
    fcntl(to_child, F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
    size_t written = 0;
    // With no input, the pipe is closed at once, so the program reads EOF at its first read.
    if (run.input.empty()) {
        close_quietly(to_child);
    }
    bool timed_out = false;
    // Runs until both outputs reach EOF and the input is fully written or refused, or until the
    // deadline passes.
    while (from_out >= 0 || from_err >= 0 || to_child >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        // poll ignores a descriptor of -1, so finished streams drop out of the wait.
        pollfd fds[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        char chunk[4096];
        int *sources[2] = {&from_out, &from_err};
        std::string *sinks[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; i++) {
            if (*sources[i] >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                ssize_t n = read(*sources[i], chunk, sizeof chunk);
                if (n > 0) {
                    sinks[i]->append(chunk, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close_quietly(*sources[i]);
                }
            }
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            ssize_t n = write(to_child, run.input.data() + written, run.input.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            }
            // Input ends when fully written or on a real error, such as EPIPE after the program
            // stops reading. EAGAIN just waits for the next POLLOUT.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == run.input.size()) {
                close_quietly(to_child);
            }
        }
    }
    close_quietly(to_child);
    close_quietly(from_out);
    close_quietly(from_err);
    // A program may close its streams before it ends: its end is waited for
    // under the same deadline, on a descriptor that becomes readable when it
    // ends (so that its wall time is not rounded up to a polling step).
    int wait_status = 0;
    rusage usage{};
    // -1 when the call fails; the loop then sleeps 2 ms between checks instead.
    int ended = timed_out ? -1 : static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    // Only a reap here fills usage. A timed-out program is reaped by waitpid instead, so its
    // memory, faults and CPU time stay 0.
    while (!timed_out && wait4(child, &wait_status, WNOHANG, &usage) != child) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
        } else if (ended >= 0) {
            pollfd end_fd{ended, POLLIN, 0};
            poll(&end_fd, 1, static_cast<int>(left.count()));
        } else {
            usleep(2000);
        }
    }
    // Taken before any kill, so the wall time of a timed-out run stops at the deadline.
    const auto finished = std::chrono::steady_clock::now();
    close_quietly(ended);
    if (timed_out) {
        kill(child, SIGKILL);
        while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
        }
    }
    result.finished = !timed_out;
    result.peak_kilobytes = usage.ru_maxrss;
    result.minor_faults = usage.ru_minflt;
    auto seconds_of = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    // The wall time is measured from before the pipes were made, so it includes the fork and the
    // stream loop.
    result.seconds = std::chrono::duration<double>(finished - started).count();
    result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    result.exit_code = code_of(wait_status);
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return result;
}

bool large_pages_offered() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    // Offered unless the bracketed, selected mode is never. A file that cannot be read counts as
    // not offered.
    return std::getline(setting, line) && line.find("[never]") == std::string::npos;
}
