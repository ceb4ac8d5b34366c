// Little-endian message building and checked reading for the double's
// servers: a reader never reads past the end of the message it was given and
// says so in its ok flag.
#pragma once

#include <cstdint>
#include <string>

struct wire_writer {
    std::string bytes;
    void u8(uint32_t value) { bytes.push_back(static_cast<char>(value & 0xFF)); }
    void u16(uint32_t value) {
        u8(value);
        u8(value >> 8);
    }
    void u32(uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void text(const std::string &value) { bytes += value; }
    void pad_to(size_t start, size_t multiple) {
        while ((bytes.size() - start) % multiple != 0) {
            u8(0);
        }
    }
};

struct wire_reader {
    const std::string &bytes;
    size_t at = 0;
    bool ok = true;
    explicit wire_reader(const std::string &message, size_t start = 0) : bytes(message), at(start) {}
    size_t left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
    uint32_t u8() {
        if (left() < 1) {
            ok = false;
            return 0;
        }
        return static_cast<unsigned char>(bytes[at++]);
    }
    uint32_t u16() {
        uint32_t low = u8();
        return low | (u8() << 8);
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | (u16() << 16);
    }
    std::string take(size_t count) {
        if (left() < count) {
            ok = false;
            at = bytes.size();
            return "";
        }
        std::string piece = bytes.substr(at, count);
        at += count;
        return piece;
    }
    // A name as RFSV32 sends it: u16 length, then the bytes.
    std::string counted16() { return take(u16()); }
    // Text up to a NUL (which is consumed); ok false when there is none.
    std::string until_nul() {
        size_t end = bytes.find('\0', at);
        if (end == std::string::npos || at > bytes.size()) {
            ok = false;
            at = bytes.size();
            return "";
        }
        std::string piece = bytes.substr(at, end - at);
        at = end + 1;
        return piece;
    }
    std::string rest() {
        std::string piece = at < bytes.size() ? bytes.substr(at) : "";
        at = bytes.size();
        return piece;
    }
};
