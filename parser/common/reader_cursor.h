// The reading cursor of the section readers: the buffer, the depth of the
// field reports, where the thing began, where the next field lies and the
// first failure. Field readers read at the cursor and step it past what they
// read, so a reader names each field once instead of writing its offset in
// the progress line, the read and the debug line.
//
// The cursor's level is the depth of the reader's field reports (the reader's
// own level + 2, as the reader conventions have it); nested readers are
// called at that level too. A reader whose fields report deeper (list
// elements at + 3) sets `level` for those fields.
//
//     reader_cursor c = open_cursor(b, level, offset);
//     cursor_progress(c, "Going to read the border kind");   // at the next field
//     uint8_t kind = 0;
//     RETURN_IF_FAILED(next_byte(c, &kind));
//     cursor_debug(c, "Kind: %02x", kind);                   // at the field just read
//     RETURN_IF_FAILED(next_part(c, read_color, &r->color)); // a nested reader
//     ... cursor_consumed(c) is the length read so far
//
// See reader_support.h for the frame that opens and ends a whole reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "common/status.h"

struct reader_cursor {
    const buffer *b;
    int level;           // depth of the field reports: the reader's level + 2
    uint32_t start;      // offset of the thing being read
    uint32_t position;   // offset of the next field
    uint32_t field;      // offset of the field read last: where its reports go
    status_code status;  // STATUS_OK, or the status of the failed read
};

// A cursor at offset for a reader called at level.
reader_cursor open_cursor(const buffer *b, int level, uint32_t offset);

// The bytes from the start to the next field.
inline uint32_t cursor_consumed(const reader_cursor &c) {
    return c.position - c.start;
}

// Reports at the cursor's level: progress at the next field (the line before
// a read), debug and warning at the field read last (the lines after it).
void cursor_warning(const reader_cursor &c, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Progress and debug lines are made by these two, which cursor_progress and
// cursor_debug call only when lines of their level are shown: a reader makes
// a dozen such reports for each element of a layout, and at the default
// verbosity a call that shows nothing would cost more than the read.
void show_cursor_progress(const reader_cursor &c, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void show_cursor_debug(const reader_cursor &c, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
#define cursor_progress(c, ...) \
    (is_report_shown(MESSAGE_PROGRESS) ? show_cursor_progress(c, __VA_ARGS__) : void())
#define cursor_debug(c, ...) \
    (is_report_shown(MESSAGE_DEBUG) ? show_cursor_debug(c, __VA_ARGS__) : void())

// Field readers: each reads the value of the next field through the value
// readers (with their reports and warnings), makes it the field read last and
// steps past it. On failure the cursor stays where it was, keeps the status,
// and the destination is left as it was.
// A byte and a long that lie whole within the buffer are taken at once,
// here, without a call: the Layout section's codes lists are read a field at
// a time, and a call for each field costs more than the field. Others go
// through the value readers, which read and report.
status_code read_next_byte(reader_cursor &c, uint8_t *value);
status_code read_next_long(reader_cursor &c, uint32_t *value);

// The size bytes at the next field, made the field read last, when they lie
// whole within the buffer; none otherwise.
inline const uint8_t *take_bytes_within(reader_cursor &c, uint32_t size) {
    const list *bytes = c.b->data;
    if (static_cast<uint64_t>(c.position) + size > bytes->count) return nullptr;
    const uint8_t *at = static_cast<const uint8_t *>(bytes->data) + c.position;
    c.field = c.position;
    c.position += size;
    return at;
}

inline status_code next_byte(reader_cursor &c, uint8_t *value) {
    if (const uint8_t *at = take_bytes_within(c, 1)) {
        *value = at[0];
        return STATUS_OK;
    }
    return read_next_byte(c, value);
}

inline status_code next_long(reader_cursor &c, uint32_t *value) {
    if (const uint8_t *at = take_bytes_within(c, 4)) {
        *value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                 static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        return STATUS_OK;
    }
    return read_next_long(c, value);
}

status_code next_word(reader_cursor &c, uint16_t *value);
status_code next_long(reader_cursor &c, int32_t *value);  // the bits of a u32, as signed
status_code next_bool(reader_cursor &c, uint8_t *value);
status_code next_size(reader_cursor &c, float *value);
status_code next_length(reader_cursor &c, float *value);
status_code next_x_length_indicator(reader_cursor &c, uint32_t *value);
// A new text owned by the caller.
status_code next_string(reader_cursor &c, char **value);
// The same, giving the stored length of the text (see read_string).
status_code next_string(reader_cursor &c, char **value, uint32_t *text_length);

// The next field through a value reader of the (buffer, level, offset,
// length destination, status destination) -> value form, such as
// read_float or a reader of a record held by value.
template <typename T>
status_code next_value(reader_cursor &c,
                       T (*reader)(const buffer *, int, uint32_t, uint32_t *, status_code *),
                       T *value) {
    status_code status = STATUS_OK;
    uint32_t length = 0;
    T read = reader(c.b, c.level, c.position, &length, &status);
    if (status != STATUS_OK) return c.status = status;
    *value = read;
    c.field = c.position;
    c.position += length;
    return STATUS_OK;
}

// Steps over count bytes that are not read.
void skip_bytes(reader_cursor &c, uint32_t count);

// A nested reader of the usual form (buffer, level, offset, length
// destination, then its own arguments: a result destination, a record to
// update, base layouts), called at the cursor's level and the next field,
// which it becomes; the cursor steps past the consumed length.
template <typename... Params, typename... Args>
status_code next_part(reader_cursor &c,
                      status_code (*reader)(const buffer *, int, uint32_t, uint32_t *, Params...),
                      Args &&...args) {
    uint32_t length = 0;
    status_code status = reader(c.b, c.level, c.position, &length, static_cast<Args &&>(args)...);
    if (status != STATUS_OK) return c.status = status;
    c.field = c.position;
    c.position += length;
    return STATUS_OK;
}
