// RFSV32 requests by hand for the tests that look at single replies of the
// handheld double through ncpd: the request bytes and the reply's parts.
#pragma once

#include <cstdint>
#include <string>

struct rfsv_reply {
    int got = -1;  // ncpd_receive's answer: 1 a reply, 0 EOF, -1 none in time
    uint32_t serial = 0;
    int32_t status = 0;
    std::string results;
};

// "u16 command, u16 serial" and the arguments.
std::string rfsv_request(uint16_t command, uint16_t serial, const std::string &arguments);
// u16 length and the name.
std::string rfsv_name(const std::string &name);
std::string le32(uint32_t value);
uint32_t le32_at(const std::string &bytes, size_t at);
// Sends a request and waits for its reply.
rfsv_reply rfsv_call(int fd, uint16_t command, uint16_t serial, const std::string &arguments, int timeout_ms = 10000);
