// The byte buffer: a whole Psion file as bytes, addressed by absolute offset
// one byte at a time so that no read passes the end unnoticed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/list.h"

struct buffer {
    list *data;  // of u8
};

buffer *new_buffer();
void free_buffer(buffer *b);
status_code read_buffer_from_file(buffer *b, FILE *stream);
uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream);
const uint8_t *get_buffer_byte(const buffer *b, uint32_t offset);
uint32_t get_buffer_length(const buffer *b);
status_code add_buffer_byte(buffer *b, uint8_t value);
