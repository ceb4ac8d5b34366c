// RFSV32 requests by hand (see rfsv_wire.h).
#include "rfsv_wire.h"

#include "ncpd_client.h"

// Little-endian: 0x0200 becomes the bytes 00 02 00 00.
std::string le32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return bytes;
}

uint32_t le32_at(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    // Bytes past the end of the string are taken as zero, so a short reply gives a partial value
    // instead of reading out of range.
    for (size_t index = 0; index < 4 && at + index < bytes.size(); index++) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + index])) << (8 * index);
    }
    return value;
}

std::string rfsv_request(uint16_t command, uint16_t serial, const std::string &arguments) {
    std::string bytes;
    // Command and serial each go low byte first.
    bytes.push_back(static_cast<char>(command & 0xFF));
    bytes.push_back(static_cast<char>(command >> 8));
    bytes.push_back(static_cast<char>(serial & 0xFF));
    bytes.push_back(static_cast<char>(serial >> 8));
    return bytes + arguments;
}

std::string rfsv_name(const std::string &name) {
    std::string bytes;
    // The length is the name's size as a u16, low byte first.
    bytes.push_back(static_cast<char>(name.size() & 0xFF));
    bytes.push_back(static_cast<char>(name.size() >> 8));
    return bytes + name;
}

rfsv_reply rfsv_call(int fd, uint16_t command, uint16_t serial, const std::string &arguments, int timeout_ms) {
    rfsv_reply reply;
    if (!ncpd_send(fd, rfsv_request(command, serial, arguments))) {
        // got 0 when the send fails, like an end of stream, with no wait for a reply.
        reply.got = 0;
        return reply;
    }
    std::string message;
    reply.got = ncpd_receive(fd, &message, timeout_ms);
    // A reply needs 8 bytes, with the serial at 2 and the status at 4; a shorter one leaves the
    // serial, status and results at their defaults.
    if (reply.got == 1 && message.size() >= 8) {
        reply.serial = static_cast<unsigned char>(message[2]) | (static_cast<unsigned char>(message[3]) << 8);
        reply.status = static_cast<int32_t>(le32_at(message, 4));
        reply.results = message.substr(8);
    }
    return reply;
}
