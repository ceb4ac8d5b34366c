// The handheld double and the real ncpd for tests (see handheld_link.h):
// the double is started on a fresh pty and named its slave; ncpd runs on that
// slave with the modem shim preloaded, on a loopback port found free; every
// wait (the pty's name, ncpd's link, the double's answers) is bounded.
#include "handheld_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "child_process.h"
#include "ncpd_client.h"
#include "temp_files.h"

struct handheld_link {
    handheld_link_options options;
    std::string folder;  // temporaries: the control socket, the down file, the logs
    std::string control, down_file, pty;
    pid_t double_pid = -1, ncpd_pid = -1;
    int port = 0;
};

namespace {

using clock_type = std::chrono::steady_clock;
// Generous: under a heavy load ncpd and the double start slowly, and no
// result may depend on how busy the machine is.
constexpr int CONNECT_WAIT_MS = 60000;
constexpr int NOTICE_WAIT_MS = 15000;

int elapsed_ms(clock_type::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since).count());
}

void pause_ms(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Starts a program with stdout into a pipe (out_pipe) or a log file, stderr into the log.
pid_t start_child(const std::string &path, const std::vector<std::string> &arguments,
                  const std::vector<std::string> &environment_changes, const std::string &log, int *out_pipe) {
    std::vector<std::string> environment = child_environment(environment_changes);
    int pipe_ends[2] = {-1, -1};
    if (out_pipe != nullptr && pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return -1;
    }
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_t child = fork();
    if (child == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe != nullptr ? pipe_ends[1] : log_fd, 1);
        dup2(log_fd, 2);
        // A test killed on its time-out takes the double and ncpd with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        exec_child(path, arguments, environment, "");
    }
    if (log_fd >= 0) {
        close(log_fd);
    }
    if (out_pipe != nullptr) {
        close(pipe_ends[1]);
        *out_pipe = pipe_ends[0];
    }
    return child;
}

// Ends a child: the signal, a bounded wait, then SIGKILL.
void end_child(pid_t *pid, int signal_number = SIGTERM) {
    if (*pid <= 0) {
        return;
    }
    kill(*pid, signal_number);
    clock_type::time_point start = clock_type::now();
    int status = 0;
    while (waitpid(*pid, &status, WNOHANG) == 0) {
        if (elapsed_ms(start) > 1000) {
            kill(*pid, SIGKILL);
            waitpid(*pid, &status, 0);
            break;
        }
        pause_ms(10);
    }
    *pid = -1;
}

// Whether the child still runs; one that ended is reaped and forgotten.
bool child_running(pid_t *pid) {
    int status = 0;
    if (*pid > 0 && waitpid(*pid, &status, WNOHANG) != 0) {
        *pid = -1;
    }
    return *pid > 0;
}

// One line from the double's stdout within the time.
std::string read_line(int fd, int timeout_ms) {
    std::string line;
    clock_type::time_point start = clock_type::now();
    while (line.find('\n') == std::string::npos) {
        int left = timeout_ms - elapsed_ms(start);
        pollfd polled{fd, POLLIN, 0};
        if (left <= 0 || poll(&polled, 1, left) <= 0) {
            return "";
        }
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return "";
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

// Sends one command line to the double; its answer line ("ok ...").
std::string tell_double(const handheld_link *link, const std::string &command) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || link->control.size() >= sizeof address.sun_path) {
        if (fd >= 0) {
            close(fd);
        }
        return "";
    }
    memcpy(address.sun_path, link->control.c_str(), link->control.size() + 1);
    std::string answer;
    std::string line = command + "\n";
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        answer = read_line(fd, 5000);
    }
    close(fd);
    return answer;
}

// Waits until ncpd says it has the handheld (true), or the time is up.
bool wait_connected(handheld_link *link, int timeout_ms) {
    clock_type::time_point start = clock_type::now();
    while (elapsed_ms(start) < timeout_ms) {
        if (!child_running(&link->ncpd_pid)) {
            return false;
        }
        std::string info = ncpd_info(link->port, 2000);
        if (info == "Series 5" || info == "Series 3") {
            return true;
        }
        pause_ms(100);
    }
    return false;
}

bool start_ncpd(handheld_link *link, std::string *why, bool *stuck) {
    for (int attempt = 0; attempt < 5; attempt++) {
        link->port = free_port();
        if (link->port == 0) {
            continue;
        }
        link->ncpd_pid = start_child("/usr/sbin/ncpd",
                                     {"-d", "-s", link->pty, "-b", std::to_string(link->options.baud), "-p",
                                      "127.0.0.1:" + std::to_string(link->port)},
                                     {"LD_PRELOAD=" + handheld_link_shim(), "PLPSHIM_DOWN_FILE=" + link->down_file},
                                     link->folder + "/ncpd.log", nullptr);
        if (link->ncpd_pid < 0) {
            *why = "cannot start /usr/sbin/ncpd";
            return false;
        }
        if (wait_connected(link, CONNECT_WAIT_MS)) {
            return true;
        }
        bool ended = !child_running(&link->ncpd_pid);
        end_child(&link->ncpd_pid, SIGKILL);
        if (!ended) {
            *stuck = true;
            *why = "ncpd did not get the handheld within " + std::to_string(CONNECT_WAIT_MS / 1000) + " s; its log: " + read_file(link->folder + "/ncpd.log");
            return false;
        }
        // ncpd ended at once: most likely the port was taken meanwhile; another one.
    }
    *why = "ncpd would not start; its log: " + read_file(link->folder + "/ncpd.log");
    return false;
}

// One double on a fresh pseudo-terminal and, when asked, one ncpd on it;
// *stuck tells that ncpd ran but never got the handheld.
handheld_link *start_link_once(const handheld_link_options &options, std::string *why, bool *stuck) {
    auto *link = new handheld_link;
    link->options = options;
    link->folder = make_temp_dir("handheld-link");
    link->control = link->folder + "/control";
    link->down_file = link->folder + "/cable-pulled";
    int out = -1;
    std::vector<std::string> arguments = {"--root", options.root, "--control", link->control, "--family", options.family};
    const char *verbose = getenv("TAVHANDHELD_VERBOSE");
    if (verbose != nullptr && verbose[0] == '1') {
        arguments.push_back("--verbose");  // every packet in double.log
    }
    link->double_pid = start_child(TAVHANDHELD_PATH, arguments, {}, link->folder + "/double.log", &out);
    std::string line = link->double_pid > 0 ? read_line(out, 10000) : "";
    if (out >= 0) {
        close(out);
    }
    if (line.rfind("pty ", 0) != 0) {
        *why = "the handheld double did not start; its log: " + read_file(link->folder + "/double.log");
        stop_handheld_link(link);
        return nullptr;
    }
    link->pty = line.substr(4);
    if (options.start_ncpd && !start_ncpd(link, why, stuck)) {
        std::string double_log = read_file(link->folder + "/double.log");
        if (double_log.size() > 2000) {
            double_log = double_log.substr(double_log.size() - 2000);
        }
        *why += "; the double's log: " + double_log;
        stop_handheld_link(link);
        return nullptr;
    }
    return link;
}

} // namespace

handheld_link *start_handheld_link(const handheld_link_options &options, std::string *why) {
    std::string ignored;
    if (why == nullptr) {
        why = &ignored;
    }
    if (options.start_ncpd && access("/usr/sbin/ncpd", X_OK) != 0) {
        *why = "/usr/sbin/ncpd is missing (Debian package plptools)";
        return nullptr;
    }
    // On a heavily loaded machine ncpd was once seen never to get a double
    // that it had started beside (nothing in either log): a second pair on a
    // fresh pseudo-terminal is tried before the test is failed.
    std::string first_why;
    for (int attempt = 0; attempt < 2; attempt++) {
        bool stuck = false;
        handheld_link *link = start_link_once(options, why, &stuck);
        if (link != nullptr || !stuck) {
            return link;
        }
        if (attempt == 0) {
            first_why = *why;
        }
    }
    *why = first_why + "; and again: " + *why;
    return nullptr;
}

int handheld_link_port(const handheld_link *link) { return link->ncpd_pid > 0 ? link->port : 0; }

std::string handheld_link_pty(const handheld_link *link) { return link->pty; }

std::string handheld_link_shim(void) { return TAVMODEMSHIM_PATH; }

std::string handheld_link_down_file(const handheld_link *link) { return link->down_file; }

namespace {

// A command the double must take; anything else is a fault of the test (or of the double).
void order_double(const handheld_link *link, const std::string &command) {
    std::string answer = tell_double(link, command);
    if (answer.rfind("ok", 0) != 0) {
        ADD_FAILURE() << "the handheld double did not take \"" << command << "\": "
                      << (answer.empty() ? "no answer" : answer);
    }
}

} // namespace

void handheld_link_drop(handheld_link *link) {
    write_file(link->down_file, "");
    order_double(link, "drop");
}

bool handheld_link_restore(handheld_link *link) {
    if (link->ncpd_pid > 0) {
        // ncpd looks at the lines about once a second: a cable back before it
        // noticed would be no drop at all.
        clock_type::time_point start = clock_type::now();
        while (elapsed_ms(start) < NOTICE_WAIT_MS && ncpd_info(link->port, 2000) == "Series 5") {
            pause_ms(100);
        }
    }
    unlink(link->down_file.c_str());
    if (tell_double(link, "restore").rfind("ok", 0) != 0) {
        return false;
    }
    return link->ncpd_pid <= 0 || wait_connected(link, CONNECT_WAIT_MS);
}

void handheld_link_stall(handheld_link *link, bool on) { order_double(link, on ? "stall on" : "stall off"); }

void handheld_link_hostile(handheld_link *link, const std::string &kind) { order_double(link, "hostile " + kind); }

std::string handheld_link_ask(handheld_link *link, const std::string &command) { return tell_double(link, command); }

std::string handheld_link_log(const handheld_link *link, const std::string &which) {
    return read_file(link->folder + "/" + which + ".log");
}

void stop_handheld_link(handheld_link *link) {
    if (link == nullptr) {
        return;
    }
    // ncpd lets SIGTERM wait for its threads; it keeps nothing that needs an orderly end.
    end_child(&link->ncpd_pid, SIGKILL);
    end_child(&link->double_pid);
    // The double is one of our programs: what the sanitizers found in it is a failure of the test.
    std::string log = read_file(link->folder + "/double.log");
    if (log.find("Sanitizer") != std::string::npos || log.find("runtime error:") != std::string::npos) {
        ADD_FAILURE() << "the handheld double failed:\n" << log;
    }
    if (!link->folder.empty()) {
        remove_tree(link->folder);
    }
    delete link;
}
