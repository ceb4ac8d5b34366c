// The ncpd we start ourselves for a serial device: on a free loopback port,
// in the foreground (so that it is ours to end), at the speed asked or with
// ncpd's own speed cycling, its output kept in a temporary log whose last
// line a failure shows. It gets SIGTERM when our process ends, however that
// comes; link_close_port, link_disconnect and the print server's stop end it
// at once.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ncpd_link.h"
#include "threads.h"

namespace {

constexpr char DEFAULT_NCPD[] = "/usr/sbin/ncpd";

// A loopback port nobody listens on now.
int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The last line ncpd wrote, for a failure line.
std::string last_log_line() {
    FILE *log = ncpd.daemon_log.empty() ? nullptr : fopen(ncpd.daemon_log.c_str(), "r");
    if (log == nullptr) {
        return "";
    }
    char line[512];
    std::string last;
    while (fgets(line, sizeof line, log) != nullptr) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            last = text;
        }
    }
    fclose(log);
    return last;
}

void remove_log() {
    if (!ncpd.daemon_log.empty()) {
        unlink(ncpd.daemon_log.c_str());
        ncpd.daemon_log.clear();
    }
}

}  // namespace

bool ncpd_daemon_alive(void) {
    if (ncpd.daemon <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(ncpd.daemon, &status, WNOHANG) == ncpd.daemon) {
        ncpd.daemon = -1;
        return false;
    }
    return true;
}

int start_ncpd_daemon(void) {
    const char *program = getenv("TAVNCPD");
    if (program == nullptr || *program == '\0') {
        program = DEFAULT_NCPD;
    }
    if (access(program, X_OK) != 0) {
        set_ncpd_failure(std::string("ncpd is not installed (") + program + ")",
                         "install the package plptools (apt-get install plptools)");
        return LINK_ERROR_NO_LINK_THREAD;
    }
    struct stat device {};
    if (stat(ncpd.target.device.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        set_ncpd_failure("there is no serial device " + ncpd.target.device,
                         "name the device the cable is on in TAVCOM (TAVCOM=/dev/ttyUSB0)");
        return 110;  // the operating system's "open failed"
    }
    int port = free_loopback_port();
    if (port == 0) {
        set_ncpd_failure("no free loopback port for ncpd", "end programs that hold many ports");
        return LINK_ERROR_NO_LINK_THREAD;
    }
    ncpd.target.address.host = "127.0.0.1";
    ncpd.target.address.port = port;
    char log_name[] = "/tmp/tavlnk-ncpd-XXXXXX";
    int log = mkstemp(log_name);
    if (log >= 0) {
        ncpd.daemon_log = log_name;
    }
    std::string listen = "127.0.0.1:" + std::to_string(port);
    std::string speed = ncpd.baud_rate > 0 ? std::to_string(ncpd.baud_rate) : "auto";
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        if (log >= 0) {
            close(log);
        }
        remove_log();
        set_ncpd_failure("ncpd could not be started", strerror(errno));
        return LINK_ERROR_NO_LINK_THREAD;
    }
    if (child == 0) {
        // Ended with us, whatever ends us.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, 0);
        }
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        setpgid(0, 0);  // keys typed at our terminal are not its signals
        execl(program, program, "-d", "-s", ncpd.target.device.c_str(), "-b", speed.c_str(), "-p", listen.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    if (log >= 0) {
        close(log);
    }
    ncpd.daemon = child;
    // Bounded: until it listens, or ends.
    for (int waited = 0; waited < 10000; waited += 100) {
        int fd = ncpd_dial(ncpd.target.address, 500);
        if (fd >= 0) {
            ncpd_hang_up(&fd);
            return 0;
        }
        if (!ncpd_daemon_alive()) {
            break;
        }
        sleep_ms(100);
    }
    std::string said = last_log_line();
    stop_ncpd_daemon();
    set_ncpd_failure("ncpd did not start on " + ncpd.target.device + (said.empty() ? "" : " (\"" + said + "\")"),
                     "is the device free and a serial port?");
    return LINK_ERROR_NO_LINK_THREAD;
}

void stop_ncpd_daemon(void) {
    if (ncpd.daemon > 0) {
        kill(ncpd.daemon, SIGTERM);
        int status = 0;
        // Bounded: ncpd ends at SIGTERM; one that does not is killed.
        for (int waited = 0; waited < 3000 && waitpid(ncpd.daemon, &status, WNOHANG) == 0; waited += 20) {
            sleep_ms(20);
        }
        if (waitpid(ncpd.daemon, &status, WNOHANG) == 0) {
            kill(ncpd.daemon, SIGKILL);
            waitpid(ncpd.daemon, &status, 0);
        }
        ncpd.daemon = -1;
    }
    remove_log();
}
