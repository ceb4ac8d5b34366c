// The bare ncpd client of the tests (see ncpd_client.h).
#include "ncpd_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Reads exactly count bytes before the deadline: 1 done, 0 EOF, -1 time-out or error.
int read_fully(int fd, char *into, size_t count, clock_type::time_point deadline) {
    size_t done = 0;
    while (done < count) {
        // The time left is recomputed on each pass, so all partial reads share one deadline rather
        // than each getting the full wait.
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
        if (left <= 0) {
            return -1;
        }
        pollfd polled{fd, POLLIN, 0};
        int ready = poll(&polled, 1, left);
        // A poll interrupted by a signal is retried with the smaller remaining time.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return -1;
        }
        ssize_t got = recv(fd, into + done, count - done, 0);
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            // A reset connection is reported like EOF, as a drop by ncpd.
            return errno == ECONNRESET ? 0 : -1;
        }
        done += static_cast<size_t>(got);
    }
    return 1;
}

// The text ends at the first NUL and everything after it is dropped. A message without a NUL is
// kept whole.
std::string text_of(const std::string &message) { return message.substr(0, message.find('\0')); }

} // namespace

int ncpd_connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ncpd_send(int fd, const std::string &message) {
    // The frame is a 4-byte big-endian length and then the body. For example, NCP$INFO plus its
    // NUL is 9 bytes, sent as 00 00 00 09 and then the body.
    uint32_t length = htonl(static_cast<uint32_t>(message.size()));
    std::string framed(reinterpret_cast<const char *>(&length), 4);
    framed += message;
    size_t done = 0;
    while (done < framed.size()) {
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; the send fails instead and false
        // is returned.
        ssize_t sent = send(fd, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

int ncpd_receive(int fd, std::string *message, int timeout_ms, size_t longest) {
    // One deadline covers both the header and the body.
    clock_type::time_point deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    unsigned char head[4];
    int got = read_fully(fd, reinterpret_cast<char *>(head), 4, deadline);
    if (got <= 0) {
        return got;
    }
    // Decodes the big-endian header by hand; for example, bytes 00 00 01 00 give 256.
    size_t length = (static_cast<size_t>(head[0]) << 24) | (static_cast<size_t>(head[1]) << 16) |
                    (static_cast<size_t>(head[2]) << 8) | head[3];
    // The length is checked before any allocation, so a bad header cannot make the client reserve
    // a huge buffer.
    if (length > longest) {
        return -1;
    }
    message->assign(length, '\0');
    // An empty message needs no second read and counts as received.
    if (length == 0) {
        return 1;
    }
    got = read_fully(fd, message->data(), length, deadline);
    return got;
}

std::string ncpd_info(int port, int timeout_ms) {
    int fd = ncpd_connect(port);
    if (fd < 0) {
        return "";
    }
    std::string answer;
    // Any send or receive failure, including EOF, leaves an empty answer.
    if (!ncpd_send(fd, std::string("NCP$INFO") + '\0') || ncpd_receive(fd, &answer, timeout_ms) != 1) {
        answer.clear();
    }
    close(fd);
    return text_of(answer);
}

int ncpd_open_service(int port, const std::string &service, std::string *answer, int timeout_ms) {
    int fd = ncpd_connect(port);
    std::string reply;
    if (fd >= 0 && ncpd_send(fd, service + '\0') && ncpd_receive(fd, &reply, timeout_ms) == 1 &&
        text_of(reply) == "Ok") {
        if (answer != nullptr) {
            *answer = "Ok";
        }
        return fd;
    }
    if (answer != nullptr) {
        *answer = text_of(reply);
    }
    if (fd >= 0) {
        close(fd);
    }
    return -1;
}
