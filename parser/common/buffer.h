// The byte buffer: a whole Psion file as bytes, addressed by absolute offset
// one byte at a time so that no read passes the end unnoticed. It can also
// build a byte image with forward references (targets and placeholders).
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/list.h"

struct buffer_mark {
    uint32_t offset;  // a position in data
    uint32_t id;      // a label id
};

struct buffer {
    list *targets;     // of buffer_mark
    list *references;  // of buffer_mark: four-byte placeholders
    list *data;        // of u8
};

buffer *new_buffer();
void free_buffer(buffer *b);
status_code read_buffer_from_file(buffer *b, FILE *stream);
uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream);
status_code write_buffer_to_file(const buffer *b, FILE *stream);
const uint8_t *get_buffer_byte(const buffer *b, uint32_t offset);
uint32_t get_buffer_length(const buffer *b);
status_code add_buffer_byte(buffer *b, uint8_t value);
uint32_t new_unique_id();
status_code add_buffer_target(buffer *b, uint32_t id);
status_code add_buffer_reference(buffer *b, uint32_t id);
status_code resolve_buffer_references(buffer *b);
status_code concat_buffers(buffer *b, buffer *other);
