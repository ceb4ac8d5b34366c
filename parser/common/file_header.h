// The header of every Psion Series 5 file: UID1 to UID3, which say what kind
// of file it is, and (for all kinds but Clipart) the UID4 checksum of them.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/file_type.h"
#include "common/status.h"

struct header_section {
    uint32_t uid1;
    uint32_t uid2;
    uint32_t uid3;
    uint32_t uid4;      // always 0: the stored checksum is compared, not kept
    uint8_t file_type;  // a file_type
};

status_code read_header_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                header_section **result);
void free_header_section(header_section *header);
