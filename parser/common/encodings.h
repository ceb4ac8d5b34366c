// Value readers of the Psion file formats (all little-endian): integers,
// the X and S length indicators, strings, booleans, sizes, lengths and
// 8-byte floats. Every section reader is built from these; none touches the
// buffer directly. A value that does not lie wholly within the data fails
// with STATUS_BAD_DATA.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

// Form A: (buffer, level, offset, status destination or none) -> value.
uint8_t read_byte(const buffer *b, int level, uint32_t offset, status_code *status);
uint16_t read_word(const buffer *b, int level, uint32_t offset, status_code *status);
uint32_t read_long(const buffer *b, int level, uint32_t offset, status_code *status);

// Form B: (buffer, level, offset, length destination or none, status
// destination or none) -> value. Texts are new malloc'd NUL-terminated copies
// of the raw bytes, owned by the caller.
int32_t read_signed_integer(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            status_code *status);
uint32_t read_x_length_indicator(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 status_code *status);
uint32_t read_s_length_indicator(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 status_code *status);
char *read_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status);
// The same, giving the stored length of the text too: more than its string
// length when the text holds a NUL byte.
char *read_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status, uint32_t *text_length);
char *read_short_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        status_code *status);
float read_size(const buffer *b, int level, uint32_t offset, uint32_t *length, status_code *status);
float read_length(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status);
double read_float(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status);

// Form C: (buffer, level, offset, length destination or none, result) -> status.
status_code read_bool(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      uint8_t *result);

// A new copy of the text with every byte below 0x20 or above 0x7e replaced
// by '.'; none when memory is exhausted.
char *make_printable_copy(const char *text);

// A run of count raw bytes at offset, as a view into the buffer's own
// storage (valid while the buffer is unchanged), for readers of long texts.
// When the run does not lie wholly within the data: the byte reader's
// warning at the first byte past the end, STATUS_BAD_DATA and none.
const uint8_t *read_bytes(const buffer *b, int level, uint32_t offset, uint32_t count,
                          status_code *status);
