// CP1252 <-> UTF-8 for the double: the 0x80-0x9F row has its own table (the
// five unassigned bytes stand for the C1 controls of the same number, as
// Windows maps them), everything else is Latin-1.
#include "cp1252.h"

#include <cstdint>

namespace {

// Indexed by byte minus 0x80, so byte 0x80 gives entry 0, U+20AC. cp1252_to_utf8 reads the table
// forward and byte_of searches it backward.
const uint16_t high_row[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, which is enough because every point passed in is below 0x2200. For
// U+20AC it writes E2 82 AC.
void put_utf8(uint32_t point, std::string *out) {
    if (point < 0x80) {
        out->push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (point >> 6)));
        out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (point >> 12)));
        out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

bool byte_of(uint32_t point, char *byte) {
    // Points below 0x80 or in 0xA0-0xFF are their own byte. U+0080 falls through to the search and
    // fails, because entry 0 holds U+20AC.
    if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
        *byte = static_cast<char>(point);
        return true;
    }
    for (int index = 0; index < 32; index++) {
        if (high_row[index] == point) {
            *byte = static_cast<char>(0x80 + index);
            return true;
        }
    }
    return false;
}

} // namespace

bool utf8_to_cp1252(const std::string &utf8, std::string *cp1252) {
    cp1252->clear();
    for (size_t at = 0; at < utf8.size();) {
        unsigned char first = static_cast<unsigned char>(utf8[at]);
        // The lead byte gives the count of continuation bytes. A stray continuation byte
        // (10xxxxxx), or a lead byte of 0xF8 and up, gives -1.
        int extra = first < 0x80 ? 0 : (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            return false;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        uint32_t point = extra == 0 ? first : first & (0x3F >> extra);
        for (int index = 1; index <= extra; index++) {
            // A sequence cut off by the end of the string fails, and the bytes already converted
            // stay in cp1252.
            if (at + static_cast<size_t>(index) >= utf8.size()) {
                return false;
            }
            unsigned char next = static_cast<unsigned char>(utf8[at + static_cast<size_t>(index)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        at += static_cast<size_t>(extra) + 1;
        char byte;
        // A point outside CP1252, including every four-byte one, fails the whole conversion.
        if (!byte_of(point, &byte)) {
            return false;
        }
        cp1252->push_back(byte);
    }
    return true;
}

std::string cp1252_to_utf8(const std::string &cp1252) {
    std::string out;
    for (char raw : cp1252) {
        unsigned char byte = static_cast<unsigned char>(raw);
        put_utf8(byte >= 0x80 && byte < 0xA0 ? high_row[byte - 0x80] : byte, &out);
    }
    return out;
}

std::string cp1252_lower(const std::string &cp1252) {
    std::string out = cp1252;
    for (char &raw : out) {
        unsigned char byte = static_cast<unsigned char>(raw);
        // Latin-1 capitals sit 0x20 below their small letters. 0xD7 is the multiplication sign, so
        // it is skipped.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            raw = static_cast<char>(byte + 0x20);
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
            raw = static_cast<char>(byte + 0x10);
        } else if (byte == 0x9F) {
            raw = static_cast<char>(0xFF);
        }
    }
    return out;
}
