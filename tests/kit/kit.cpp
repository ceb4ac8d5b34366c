// The test kit's base: the little-endian value writer with forward offsets,
// the header with its checksum, and the sections that every application
// document shares (section table and application id).
#include "kit.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kit {

// Every other writer method appends through this one. Only the low eight bits of value are kept,
// so u8(0x1ff) appends ff.
writer &writer::u8(uint32_t value) {
    data.push_back(static_cast<uint8_t>(value));
    return *this;
}

// The low byte goes first, so u16(0x1234) appends 34 12.
writer &writer::u16(uint32_t value) {
    return u8(value & 0xff).u8((value >> 8) & 0xff);
}

// Built from two u16 calls, low half first, so u32(0x10000037) appends 37 00 00 10.
writer &writer::u32(uint32_t value) {
    return u16(value & 0xffff).u16(value >> 16);
}

writer &writer::i32(int32_t value) {
    return u32(static_cast<uint32_t>(value));
}

writer &writer::s32(int32_t value) {
    // Sign-magnitude rather than two's complement. s32(-5) writes 0x80000005, bytes 05 00 00 80,
    // where i32(-5) writes fb ff ff ff.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return u32((magnitude & 0x7fffffff) | (value < 0 ? 0x80000000u : 0));
}

// The low bits of the first byte tell the form: 0 for one byte, 01 for two, 011 for four, with n
// in the bits above. Size 0 picks the shortest form, so n=200 gives 0x321, bytes 21 03. An
// explicit size writes a longer form, e.g. x_indicator(5, 4) gives 2b 00 00 00.
writer &writer::x_indicator(uint32_t n, int size) {
    if (size == 0) {
        size = n < 0x80 ? 1 : (n < 0x4000 ? 2 : 4);
    }
    switch (size) {
    case 1: return u8(n << 1);
    case 2: return u16((n << 2) | 0x1);
    case 4: return u32((n << 3) | 0x3);
    default: throw std::invalid_argument("X indicators have 1, 2 or 4 bytes");
    }
}

// Uses the same scheme with low bits 10 for one byte and 101 for two. Here n=5 gives 0x16, and
// n=100 gives 0x325, bytes 25 03.
writer &writer::s_indicator(uint32_t n, int size) {
    if (size == 0) {
        size = n < 0x40 ? 1 : 2;
    }
    switch (size) {
    case 1: return u8((n << 2) | 0x2);
    case 2: return u16((n << 3) | 0x5);
    default: throw std::invalid_argument("S indicators have 1 or 2 bytes");
    }
}

writer &writer::string(std::string_view text) {
    s_indicator(static_cast<uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
}

writer &writer::short_string(std::string_view text) {
    // A single byte holds the length, so only texts under 256 bytes get a length byte that matches
    // their size.
    u8(static_cast<uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
}

writer &writer::size(double points) {
    // Twenty units to the point, rounded to the nearest, so 11 points writes 220.
    return i32(static_cast<int32_t>(std::lround(points * 20)));
}

writer &writer::length(double centimetres) {
    // There are 1440 units to the inch and 2.54 cm to the inch. So 2.54 cm gives 1440, and 1 cm
    // gives 566.93, rounded to 567.
    return i32(static_cast<int32_t>(std::lround(centimetres * 1440 / 2.54)));
}

writer &writer::float64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The low 32 bits go first, so with u32's own order all eight bytes come out least significant
    // first.
    return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

writer &writer::raw(const bytes &more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}

writer &writer::label(const std::string &name) {
    // Labelling the same name again moves the label, and finish uses the position set last.
    labels_[name] = position();
    return *this;
}

writer &writer::offset_of(const std::string &name) {
    // The position is taken before the four zero bytes go in, so finish overwrites exactly those
    // bytes.
    placeholders_.emplace_back(position(), name);
    return u32(0);
}

uint32_t writer::position() const {
    return static_cast<uint32_t>(data.size());
}

bytes writer::finish() const {
    // Patching a copy leaves data and the placeholders as they are, so finish can be called again
    // after more appends.
    bytes result = data;
    for (const auto &[at, name] : placeholders_) {
        auto found = labels_.find(name);
        if (found == labels_.end()) {
            // A placeholder whose label was never set stops the build rather than leaving a zero
            // offset.
            throw std::logic_error("kit: no label " + name);
        }
        for (int i = 0; i < 4; i++) {
            result[at + i] = static_cast<uint8_t>(found->second >> (8 * i));
        }
    }
    return result;
}

// CRC-16 with polynomial 0x1021, initial 0, most significant bit first.
static uint16_t crc16(const uint8_t *input, int count) {
    uint16_t crc = 0;
    for (int i = 0; i < count; i++) {
        for (int bit = 7; bit >= 0; bit--) {
            // The feedback bit is the CRC's top bit XOR the next input bit, high bit first. When
            // it is set, the shifted CRC takes the polynomial.
            bool top = ((crc >> 15) & 1) != ((input[i] >> bit) & 1);
            crc = static_cast<uint16_t>(crc << 1);
            if (top) {
                crc ^= 0x1021;
            }
        }
    }
    return crc;
}

uint32_t uid4_checksum(uint32_t uid1, uint32_t uid2, uint32_t uid3) {
    writer uids;
    uids.u32(uid1).u32(uid2).u32(uid3);
    uint8_t even[6];
    uint8_t odd[6];
    // The 12 little-endian UID bytes are split by index: bytes 0, 2, 4… go into even and bytes 1,
    // 3, 5… into odd. Each half gets its own CRC, with odd's placed in the upper 16 bits.
    for (int i = 0; i < 6; i++) {
        even[i] = uids.data[2 * i];
        odd[i] = uids.data[2 * i + 1];
    }
    return static_cast<uint32_t>(crc16(odd, 6)) << 16 | crc16(even, 6);
}

bytes header(uint32_t uid1, uint32_t uid2, uint32_t uid3) {
    writer w;
    w.u32(uid1).u32(uid2).u32(uid3).u32(uid4_checksum(uid1, uid2, uid3));
    return w.data;
}

bytes section_table(const std::vector<std::pair<uint32_t, uint32_t>> &entries) {
    writer w;
    // The leading byte counts the u32 words that follow, two per entry, so three entries give 6.
    w.u8(static_cast<uint32_t>(2 * entries.size()));
    for (const auto &[id, offset] : entries) {
        w.u32(id).u32(offset);
    }
    return w.data;
}

bytes application_id(uint32_t id, std::string_view name) {
    writer w;
    w.u32(id).string(name);
    return w.data;
}

document::document(uint32_t uid3) {
    // The header comes first, then a placeholder at offset 16 for the section table, which finish
    // labels at the end of the file.
    w.raw(header(uid_document, uid_application_document, uid3));
    w.offset_of("section table");
}

writer &document::section(uint32_t id) {
    // Numbering by the entry count gives every section a distinct label, since list entries count
    // too.
    std::string name = "section " + std::to_string(entries_.size());
    w.label(name);
    // The 0 here is never written; finish emits the label's position instead.
    entries_.push_back({id, name, 0});
    return w;
}

document &document::list(uint32_t id, uint32_t offset) {
    // An empty label marks this entry's offset as fixed, written as given.
    entries_.push_back({id, "", offset});
    return *this;
}

bytes document::finish() {
    // The table is appended after every section's contents, which is where the constructor's
    // placeholder will point.
    w.label("section table");
    w.u8(static_cast<uint32_t>(2 * entries_.size()));
    for (const entry &e : entries_) {
        w.u32(e.id);
        if (e.label.empty()) {
            w.u32(e.offset);
        } else {
            w.offset_of(e.label);
        }
    }
    // writer::finish patches the header's placeholder and every labelled section offset.
    return w.finish();
}

}  // namespace kit
