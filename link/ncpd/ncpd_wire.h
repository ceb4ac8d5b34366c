// ncpd's client sockets and the messages on them: a loopback TCP socket per
// handheld service, every message a big-endian u32 length and that many
// bytes; inside, the Psion servers' little-endian integers and names. Every
// read of a reply is checked against the message it came in, and every wait
// on a socket is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The most bytes of one message either way (ncpd's own clients refuse more).
constexpr uint32_t NCPD_MESSAGE_LIMIT = 16384;

// Where an ncpd listens.
struct ncpd_address {
    std::string host = "127.0.0.1";
    int port = 7501;
};

// What a socket operation met.
enum ncpd_io { NCPD_IO_OK, NCPD_IO_CLOSED, NCPD_IO_TIMEOUT, NCPD_IO_BAD, NCPD_IO_STOPPED };

// Connects to ncpd, waiting at most timeout_ms; the socket, or -1.
int ncpd_dial(const ncpd_address &address, int timeout_ms);
// Sends one message whole within timeout_ms.
ncpd_io ncpd_send(int fd, const std::string &message, int timeout_ms);
// Receives one message within timeout_ms; a length over the limit is
// NCPD_IO_BAD. With stop given, the wait ends (NCPD_IO_STOPPED) once it is set.
ncpd_io ncpd_receive(int fd, std::string *message, int timeout_ms, const std::atomic<bool> *stop = nullptr);
// Closes *fd when open and sets it to -1.
void ncpd_hang_up(int *fd);

// How a service connection went.
enum ncpd_service_result {
    NCPD_SERVICE_OK,            // the socket speaks to the service now
    NCPD_SERVICE_NO_PSION,      // ncpd runs, but has no handheld
    NCPD_SERVICE_REFUSED,       // the handheld refused the service
    NCPD_SERVICE_UNREACHABLE,   // no ncpd answered on the address
    NCPD_SERVICE_TIMEOUT,       // ncpd or the handheld did not answer in time
    NCPD_SERVICE_BAD_REPLY,     // ncpd answered something else
};
// Asks ncpd which handheld it has (NCP$INFO: "Series 5", "Series 3"), into
// *family_text; and, when service is not empty, connects the socket to that
// service. *fd is the open socket on NCPD_SERVICE_OK, else -1.
ncpd_service_result ncpd_open_service(const ncpd_address &address, const char *service, int timeout_ms, int *fd,
                                      std::string *family_text);
// The link speed ncpd reports (NCP$GSPD), or 0 when it gives none.
int32_t ncpd_link_speed(const ncpd_address &address, int timeout_ms);

// Little-endian message building.
void put_u8(std::string *message, uint32_t value);
void put_u16(std::string *message, uint32_t value);
void put_u32(std::string *message, uint32_t value);
// A name as RFSV32 sends it: u16 length, then the bytes.
void put_name(std::string *message, const std::string &name);

// Reading a reply: every read is checked against the bytes there are; a
// read past the end gives zeros and marks the reader failed.
struct message_reader {
    const std::string &bytes;
    size_t at = 0;
    bool failed = false;
    explicit message_reader(const std::string &message, size_t start = 0) : bytes(message), at(start) {}
    size_t left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
    bool has(size_t count) const { return left() >= count; }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // count bytes as a string; empty and failed when fewer are left.
    std::string take(size_t count);
    // Bytes up to a NUL (the NUL read too); failed when none comes.
    std::string take_zero_ended();
    void skip(size_t count);
};
