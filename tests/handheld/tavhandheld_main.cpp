// tavhandheld: a test double of a Psion Series 5 on the master side of a
// fresh pseudo-terminal. It runs the link layer and NCP as the handheld does
// and serves SYS$RFSV, SYS$RPCS and SYS$WPRT over a root folder laid out like
// the emulated handheld. It prints "pty <slave path>" on standard output once
// the terminal is there, then takes commands, one line each, on the Unix
// socket given with --control: "ping", "drop" (the cable is pulled: nothing
// more is sent or read), "restore", "stall on|off" (no server request is
// answered), "hostile KIND|off", "processes" (the process ids, one a line),
// "requests" (the file server's requests since the last "requests", as hex
// command numbers separated by blanks), "quit". Each is answered "ok ..." or "error ...".
//
// usage: tavhandheld --root DIR [--control SOCKET] [--family series5|sibo] [--verbose]
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "handheld_state.h"
#include "ncp.h"
#include "plp_link.h"

namespace {

const char *const HOSTILE_KINDS[] = {"off", "dir-overlong-name", "dir-bad-length", "dir-slash-name", "read-overlong",
                                     "file-grows", "machine-short", "huge-listing", "bad-status", "owner-long", "small-transfers"};

struct control_client {
    int fd;
    std::string input;
};

int open_pty(std::string *slave) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return -1;
    }
    const char *name = ptsname(master);
    if (name == nullptr) {
        return -1;
    }
    *slave = name;
    termios modes{};
    if (tcgetattr(master, &modes) == 0) {
        cfmakeraw(&modes);
        tcsetattr(master, TCSANOW, &modes);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

int listen_control(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string command(const std::string &line, handheld_state *state, plp_link *link, bool *quit) {
    std::string word = line.substr(0, line.find(' '));
    std::string argument = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "ping") {
        return "ok";
    }
    if (word == "drop") {
        plp_link_reset(link);
        link->silent = true;
        return "ok";
    }
    if (word == "restore") {
        link->silent = false;
        plp_link_reset(link);
        return "ok";
    }
    if (word == "stall") {
        state->stalled = argument == "on";
        return "ok";
    }
    if (word == "hostile") {
        for (const char *kind : HOSTILE_KINDS) {
            if (argument == kind) {
                state->hostile = argument;
                return "ok";
            }
        }
        return "error unknown kind " + argument;
    }
    if (word == "processes") {
        std::string list = "ok";
        for (const handheld_process &process : state->processes) {
            list += " " + process.id;
        }
        return list;
    }
    if (word == "requests") {
        std::string list = "ok";
        char number[8];
        for (uint16_t request : state->file_requests) {
            snprintf(number, sizeof number, " %02x", request);
            list += number;
        }
        state->file_requests.clear();
        return list;
    }
    if (word == "quit") {
        *quit = true;
        return "ok";
    }
    return "error unknown command " + word;
}

} // namespace

int main(int argc, char **argv) {
    signal(SIGPIPE, SIG_IGN);
    handheld_state state;
    std::string control_path;
    for (int index = 1; index < argc; index++) {
        std::string option = argv[index];
        std::string value = index + 1 < argc ? argv[index + 1] : "";
        if (option == "--root" && index + 1 < argc) {
            state.root = value;
            index++;
        } else if (option == "--control" && index + 1 < argc) {
            control_path = value;
            index++;
        } else if (option == "--family" && index + 1 < argc) {
            state.sibo = value == "sibo";
            index++;
        } else if (option == "--verbose") {
            state.verbose = true;
        } else {
            fprintf(stderr, "usage: tavhandheld --root DIR [--control SOCKET] [--family series5|sibo] [--verbose]\n");
            return 2;
        }
    }
    if (state.root.empty()) {
        fprintf(stderr, "tavhandheld: --root is needed\n");
        return 2;
    }
    bool family_given_sibo = state.sibo;
    load_handheld_info(&state);
    state.sibo = state.sibo || family_given_sibo;

    std::string slave;
    int master = open_pty(&slave);
    if (master < 0) {
        fprintf(stderr, "tavhandheld: no pseudo-terminal: %s\n", strerror(errno));
        return 1;
    }
    int listener = control_path.empty() ? -1 : listen_control(control_path);
    if (!control_path.empty() && listener < 0) {
        fprintf(stderr, "tavhandheld: cannot listen on %s: %s\n", control_path.c_str(), strerror(errno));
        return 1;
    }
    printf("pty %s\n", slave.c_str());
    fflush(stdout);

    plp_link link;
    link.fd = master;
    link.verbose = state.verbose;
    ncp_state ncp;
    ncp_attach(&ncp, &link, &state);
    std::vector<control_client> clients;
    int64_t line_back_at = 0;  // while no one has the slave open, the master is rested
    bool quit = false;
    while (!quit) {
        std::vector<pollfd> polled;
        int64_t now = monotonic_ms();
        bool master_polled = now >= line_back_at;
        polled.push_back({master_polled ? master : -1, POLLIN, 0});
        polled.push_back({listener, POLLIN, 0});
        for (const control_client &client : clients) {
            polled.push_back({client.fd, POLLIN, 0});
        }
        poll(polled.data(), polled.size(), 20);
        if (master_polled && polled[0].revents != 0) {
            uint8_t buffer[4096];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                plp_link_feed(&link, buffer, static_cast<size_t>(got));
            } else if (got < 0 && errno == EIO) {
                // ncpd closed the line; it starts the link again when it reopens it.
                if (link.up || link.answered_connect) {
                    plp_link_reset(&link);
                }
                line_back_at = monotonic_ms() + 50;
            }
        }
        size_t polled_clients = clients.size();  // a client accepted now is polled next time
        if (listener >= 0 && (polled[1].revents & POLLIN) != 0) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients.push_back({fd, ""});
            }
        }
        for (size_t index = 0; index < polled_clients; index++) {
            if (polled[2 + index].revents == 0) {
                continue;
            }
            char buffer[512];
            ssize_t got = read(clients[index].fd, buffer, sizeof buffer);
            if (got <= 0 || clients[index].input.size() > 4096) {
                close(clients[index].fd);
                clients[index].fd = -1;
                continue;
            }
            clients[index].input.append(buffer, static_cast<size_t>(got));
            size_t end;
            while ((end = clients[index].input.find('\n')) != std::string::npos) {
                std::string line = clients[index].input.substr(0, end);
                clients[index].input.erase(0, end + 1);
                std::string answer = command(line, &state, &link, &quit) + "\n";
                if (write(clients[index].fd, answer.data(), answer.size()) < 0) {
                    break;
                }
            }
        }
        std::erase_if(clients, [](const control_client &client) { return client.fd < 0; });
        plp_link_tick(&link, monotonic_ms());
        ncp_tick(&ncp);
    }
    if (!control_path.empty()) {
        unlink(control_path.c_str());
    }
    return 0;
}
