// Runs a program in a child process with pipes for its standard streams,
// feeding its input and draining its output together so that neither side
// blocks, under one deadline for the whole run.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

void close_quietly(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

[[noreturn]] void start_child(const program_run &run, int in_read, int out_write, int err_write) {
    if (!run.input_path.empty()) {
        int fd = open(run.input_path.c_str(), O_RDONLY);
        if (fd < 0) {
            _exit(126);
        }
        dup2(fd, 0);
    } else {
        dup2(in_read, 0);
    }
    if (!run.output_path.empty()) {
        int fd = open(run.output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0) {
            _exit(126);
        }
        dup2(fd, 1);
    } else {
        dup2(out_write, 1);
    }
    dup2(err_write, 2);
    for (const std::string &name : run.unset_environment) {
        unsetenv(name.c_str());
    }
    for (const auto &[name, value] : run.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char *> argv;
    for (const std::string &argument : run.arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    closefrom(3);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

program_result run_program(const program_run &run) {
    program_result result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t child = fork();
    if (child == 0) {
        start_child(run, in[0], out[1], err[1]);
    }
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
    fcntl(to_child, F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
    size_t written = 0;
    if (run.input.empty()) {
        close_quietly(to_child);
    }
    while (from_out >= 0 || from_err >= 0 || to_child >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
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
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == run.input.size()) {
                close_quietly(to_child);
            }
        }
    }
    close_quietly(to_child);
    close_quietly(from_out);
    close_quietly(from_err);
    if (result.timed_out) {
        kill(child, SIGKILL);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
    return result;
}
