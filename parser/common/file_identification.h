// File identification: the file type and header length of the file in a
// buffer, decided from its header, and the UID4 checksum of a header.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/file_type.h"
#include "common/file_header.h"

// Reads the header at offset 0. On success gives the header's file_type and,
// through the destinations that are given, the header length and the header
// record (released here when no destination takes it); FILE_TYPE_UNKNOWN and
// neither destination written when the header cannot be read.
uint8_t identify_file_type(const buffer *b, uint32_t *header_length, header_section **header);

// The checksum of the three UIDs: CRC-16/XMODEM of their even-position bytes
// in the low half, of their odd-position bytes in the high half.
uint32_t compute_uid4_checksum(uint32_t uid1, uint32_t uid2, uint32_t uid3);
