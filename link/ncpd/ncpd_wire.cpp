// ncpd's client sockets (ncpd_wire.h): dialling, framed messages with
// bounded waits, the control commands NCP$INFO and NCP$GSPD and a service's
// connection; and the packing of little-endian integers and names.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ncpd_wire.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Clamped at zero, because a negative timeout makes poll wait without end; a passed deadline thus
// gives a poll that returns at once.
int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for the socket to be ready for events until the deadline; a stop
// flag is looked at every 100 ms.
ncpd_io wait_ready(int fd, short events, clock_type::time_point deadline, const std::atomic<bool> *stop) {
    // With a stop flag each poll lasts at most 100 ms, and the flag is read before every slice;
    // without one, a single poll covers all the time left. For example, 250 ms before the deadline
    // with a flag gives slices of 100, 100 and 50 ms, then a zero-length poll that ends in a
    // time-out.
    for (;;) {
        if (stop != nullptr && stop->load()) {
            return NCPD_IO_STOPPED;
        }
        int left = remaining_ms(deadline);
        int slice = stop != nullptr && left > 100 ? 100 : left;
        pollfd item{fd, events, 0};
        int ready = poll(&item, 1, slice);
        if (ready > 0) {
            return NCPD_IO_OK;
        }
        // An interrupted poll is simply tried again with the time then left; any other poll error
        // counts as a closed socket.
        if (ready < 0 && errno != EINTR) {
            return NCPD_IO_CLOSED;
        }
        // An empty slice with time still left only means a stop slice ran out, so the loop goes
        // on; a time-out is reported just after a zero-length final poll.
        if (ready == 0 && left == 0) {
            return NCPD_IO_TIMEOUT;
        }
    }
}

// Fills exactly length bytes, all under one shared deadline, or returns the first failure with the
// bytes read so far left in place.
ncpd_io read_exactly(int fd, char *bytes, size_t length, clock_type::time_point deadline,
                     const std::atomic<bool> *stop) {
    while (length > 0) {
        ncpd_io ready = wait_ready(fd, POLLIN, deadline, stop);
        if (ready != NCPD_IO_OK) {
            return ready;
        }
        // A recv of 0 is the peer's orderly close, so it and any error other than EINTR or EAGAIN
        // end the read as closed.
        ssize_t got = recv(fd, bytes, length, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return NCPD_IO_CLOSED;
        }
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return NCPD_IO_OK;
}

// Sends a control-mode text (with its NUL) and reads the one answer.
ncpd_io control_exchange(int fd, const char *text, std::string *answer, int timeout_ms) {
    // The control text goes out with its terminating NUL; when sending fails no answer is read.
    ncpd_io sent = ncpd_send(fd, std::string(text, strlen(text) + 1), timeout_ms);
    return sent != NCPD_IO_OK ? sent : ncpd_receive(fd, answer, timeout_ms);
}

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

// Tries each resolved address in turn until one connects, giving each its own full timeout, so the
// whole dial can take several times timeout_ms; returns -1 when the name does not resolve or every
// address fails.
int ncpd_dial(const ncpd_address &address, int timeout_ms) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    std::string service = std::to_string(address.port);
    if (getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    for (addrinfo *item = found; item != nullptr && fd < 0; item = item->ai_next) {
        fd = socket(item->ai_family, item->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, item->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // The socket is non-blocking, so EINPROGRESS is normal; writability then ends the wait and
        // SO_ERROR tells whether the connection really succeeded.
        if (connect(fd, item->ai_addr, item->ai_addrlen) != 0 && errno != EINPROGRESS) {
            ncpd_hang_up(&fd);
            continue;
        }
        auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        int error = 0;
        socklen_t size = sizeof error;
        if (wait_ready(fd, POLLOUT, deadline, nullptr) != NCPD_IO_OK ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            ncpd_hang_up(&fd);
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int on = 1;
        // Disables Nagle's algorithm so that small framed requests are sent at once rather than
        // held back.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

ncpd_io ncpd_send(int fd, const std::string &message, int timeout_ms) {
    if (fd < 0) {
        return NCPD_IO_CLOSED;
    }
    // An oversized message is refused before any byte goes out, so the stream stays in step.
    if (message.size() > NCPD_MESSAGE_LIMIT) {
        return NCPD_IO_BAD;
    }
    std::string framed(4, '\0');
    uint32_t length = static_cast<uint32_t>(message.size());
    // The frame length is 4 bytes big-endian, unlike the little-endian payload integers: 300 bytes
    // gives 00 00 01 2C.
    for (int index = 0; index < 4; index++) {
        framed[static_cast<size_t>(index)] = static_cast<char>(length >> (24 - 8 * index));
    }
    framed += message;
    // One deadline covers the whole frame; a time-out or close after a partial send leaves part of
    // the frame on the wire.
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    size_t done = 0;
    while (done < framed.size()) {
        ncpd_io ready = wait_ready(fd, POLLOUT, deadline, nullptr);
        if (ready != NCPD_IO_OK) {
            return ready;
        }
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t put = send(fd, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (put <= 0) {
            return NCPD_IO_CLOSED;
        }
        done += static_cast<size_t>(put);
    }
    return NCPD_IO_OK;
}

// The prefix and the body share one deadline; after a failure in the body, *message holds the full
// length with only part of it filled.
ncpd_io ncpd_receive(int fd, std::string *message, int timeout_ms, const std::atomic<bool> *stop) {
    message->clear();
    if (fd < 0) {
        return NCPD_IO_CLOSED;
    }
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    unsigned char prefix[4];
    ncpd_io got = read_exactly(fd, reinterpret_cast<char *>(prefix), sizeof prefix, deadline, stop);
    if (got != NCPD_IO_OK) {
        return got;
    }
    uint32_t length = (uint32_t{prefix[0]} << 24) | (uint32_t{prefix[1]} << 16) | (uint32_t{prefix[2]} << 8) | prefix[3];
    // A too-long length is reported without reading the body, so that body is still unread in the
    // stream.
    if (length > NCPD_MESSAGE_LIMIT) {
        return NCPD_IO_BAD;
    }
    message->resize(length);
    got = read_exactly(fd, message->data(), length, deadline, stop);
    if (got == NCPD_IO_STOPPED || got == NCPD_IO_TIMEOUT) {
        return got == NCPD_IO_TIMEOUT ? NCPD_IO_TIMEOUT : got;  // the socket is out of step now
    }
    return got;
}

// Setting -1 makes a second hang-up do nothing and lets callers test the descriptor as closed.
void ncpd_hang_up(int *fd) {
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

// Dials, sends NCP$INFO to learn whether a handheld is attached and its family text, then, for a
// non-empty service, asks for that service; every result but OK closes the socket and leaves *fd
// at -1.
ncpd_service_result ncpd_open_service(const ncpd_address &address, const char *service, int timeout_ms, int *fd,
                                      std::string *family_text) {
    *fd = ncpd_dial(address, timeout_ms);
    if (*fd < 0) {
        return NCPD_SERVICE_UNREACHABLE;
    }
    std::string answer;
    ncpd_io io = control_exchange(*fd, "NCP$INFO", &answer, timeout_ms);
    ncpd_service_result result = NCPD_SERVICE_OK;
    // Only a close before any framed reply counts as "no handheld"; a close in mid-body leaves
    // answer non-empty and is a bad reply.
    if (io == NCPD_IO_CLOSED && answer.empty()) {
        result = NCPD_SERVICE_NO_PSION;  // closed at once: ncpd gives up on sockets without a handheld
    } else if (io == NCPD_IO_TIMEOUT) {
        result = NCPD_SERVICE_TIMEOUT;
    } else if (io != NCPD_IO_OK) {
        result = NCPD_SERVICE_BAD_REPLY;
    } else if (starts_with(answer, "No Psion")) {
        result = NCPD_SERVICE_NO_PSION;
    } else {
        *family_text = std::string(answer.c_str(), strnlen(answer.data(), answer.size()));
    }
    // With a null or empty service the socket stays open after NCP$INFO alone.
    if (result == NCPD_SERVICE_OK && service != nullptr && service[0] != '\0') {
        io = control_exchange(*fd, service, &answer, timeout_ms);
        if (io == NCPD_IO_TIMEOUT) {
            result = NCPD_SERVICE_TIMEOUT;
        } else if (io == NCPD_IO_CLOSED) {
            result = NCPD_SERVICE_NO_PSION;
        } else if (io != NCPD_IO_OK) {
            result = NCPD_SERVICE_BAD_REPLY;
        } else if (starts_with(answer, "Ok")) {
            result = NCPD_SERVICE_OK;
        } else if (starts_with(answer, "No Psion")) {
            result = NCPD_SERVICE_NO_PSION;
        } else {
            // Any answer other than Ok, No Psion or NAK counts as an answer that is none.
            result = starts_with(answer, "NAK") ? NCPD_SERVICE_REFUSED : NCPD_SERVICE_BAD_REPLY;
        }
    }
    if (result != NCPD_SERVICE_OK) {
        ncpd_hang_up(fd);
    }
    return result;
}

// Uses its own connection; the answer needs a zero first byte and then a little-endian u32, and
// any failure or a value above 4,000,000 gives 0.
int32_t ncpd_link_speed(const ncpd_address &address, int timeout_ms) {
    int fd = ncpd_dial(address, timeout_ms);
    std::string answer;
    int32_t speed = 0;
    if (fd >= 0 && control_exchange(fd, "NCP$GSPD", &answer, timeout_ms) == NCPD_IO_OK && answer.size() >= 5 &&
        answer[0] == 0) {
        message_reader reader(answer, 1);
        uint32_t value = reader.u32();
        speed = value <= 4000000 ? static_cast<int32_t>(value) : 0;
    }
    ncpd_hang_up(&fd);
    return speed;
}

// Integers are packed low byte first: put_u32 with 0x12345678 appends 78 56 34 12.
void put_u8(std::string *message, uint32_t value) {
    message->push_back(static_cast<char>(value & 0xFF));
}

void put_u16(std::string *message, uint32_t value) {
    put_u8(message, value);
    put_u8(message, value >> 8);
}

void put_u32(std::string *message, uint32_t value) {
    put_u16(message, value & 0xFFFF);
    put_u16(message, value >> 16);
}

// A name is a 16-bit little-endian byte count followed by its bytes, with no terminator.
void put_name(std::string *message, const std::string &name) {
    put_u16(message, static_cast<uint32_t>(name.size()));
    *message += name;
}

// Each read first checks that enough bytes remain; on a shortfall it sets failed and returns 0
// without moving at.
uint8_t message_reader::u8() {
    if (!has(1)) {
        failed = true;
        return 0;
    }
    return static_cast<uint8_t>(bytes[at++]);
}

uint16_t message_reader::u16() {
    if (!has(2)) {
        failed = true;
        return 0;
    }
    // The low byte is read in its own statement because the evaluation order of the operands of |
    // is unspecified.
    uint16_t low = u8();
    return static_cast<uint16_t>(low | (u8() << 8));
}

uint32_t message_reader::u32() {
    if (!has(4)) {
        failed = true;
        return 0;
    }
    // As in u16, the low half is read first in a separate statement so the byte order is fixed.
    uint32_t low = u16();
    return low | (static_cast<uint32_t>(u16()) << 16);
}

// Unlike the integer reads, a shortfall here moves at to the end, so every later read fails too.
std::string message_reader::take(size_t count) {
    if (!has(count)) {
        failed = true;
        at = bytes.size();
        return "";
    }
    std::string part = bytes.substr(at, count);
    at += count;
    return part;
}

std::string message_reader::take_zero_ended() {
    // The check on at keeps find from starting past the end; the NUL itself is consumed but not
    // returned.
    size_t end = at < bytes.size() ? bytes.find('\0', at) : std::string::npos;
    if (end == std::string::npos) {
        failed = true;
        at = bytes.size();
        return "";
    }
    std::string part = bytes.substr(at, end - at);
    at = end + 1;
    return part;
}

// A shortfall fails the reader and moves at to the end, as take does.
void message_reader::skip(size_t count) {
    if (!has(count)) {
        failed = true;
        at = bytes.size();
        return;
    }
    at += count;
}
