// File identification: reads the header and hands out its type, and the UID4
// checksum: two CRCs over the bytes of the UIDs as they stand in the file,
// computed byte by byte through a 256-entry table built at compile time.
#include "common/file_identification.h"

#include <array>

namespace {

// CRC-16 with polynomial 0x1021, initial value 0, no reflection, no final XOR.
constexpr std::array<uint16_t, 256> crc_table = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; byte++) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; bit++) {
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        table[byte] = crc;
    }
    return table;
}();

uint16_t crc_step(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ crc_table[((crc >> 8) ^ byte) & 0xff]);
}

}  // namespace

uint32_t compute_uid4_checksum(uint32_t uid1, uint32_t uid2, uint32_t uid3) {
    const uint32_t uids[3] = {uid1, uid2, uid3};
    uint16_t even = 0;  // bytes 0, 2, 4, ... of the twelve
    uint16_t odd = 0;   // bytes 1, 3, 5, ...
    for (uint32_t uid : uids) {
        even = crc_step(even, static_cast<uint8_t>(uid));
        odd = crc_step(odd, static_cast<uint8_t>(uid >> 8));
        even = crc_step(even, static_cast<uint8_t>(uid >> 16));
        odd = crc_step(odd, static_cast<uint8_t>(uid >> 24));
    }
    return static_cast<uint32_t>(odd) << 16 | even;
}

uint8_t identify_file_type(const buffer *b, uint32_t *header_length, header_section **header) {
    header_section *read = nullptr;
    uint32_t length = 0;
    if (read_header_section(b, 0, 0, &length, &read) != STATUS_OK) {
        return FILE_TYPE_UNKNOWN;
    }
    uint8_t type = read->file_type;
    if (header_length != nullptr) {
        *header_length = length;
    }
    if (header != nullptr) {
        *header = read;
    } else {
        free_header_section(read);
    }
    return type;
}
