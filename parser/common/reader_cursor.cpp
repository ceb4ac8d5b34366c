// The reading cursor: its reports and the field readers that step it.
#include "common/reader_cursor.h"

#include <cstdarg>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/list.h"

namespace {

// Makes the read at the next field of size bytes the field read last.
status_code step(reader_cursor &c, status_code status, uint32_t size) {
    // On failure the cursor keeps the status and neither offset moves, so later reports still
    // point at the last good field; the assignment also hands the status back.
    if (status != STATUS_OK) return c.status = status;
    c.field = c.position;
    c.position += size;
    return STATUS_OK;
}


// A value reader of the fixed-size (buffer, level, offset, status) form.
template <typename T>
status_code next_fixed(reader_cursor &c, T (*reader)(const buffer *, int, uint32_t, status_code *),
                       T *value) {
    status_code status = STATUS_OK;
    // The value reader reports at the cursor's level and the next field; the destination is
    // written only when it succeeded.
    T read = reader(c.b, c.level, c.position, &status);
    if (status == STATUS_OK) *value = read;
    // A fixed-size field spans sizeof(T) bytes, so a word steps two and a long four.
    return step(c, status, sizeof(T));
}

}  // namespace

reader_cursor open_cursor(const buffer *b, int level, uint32_t offset) {
    // Field reports sit two levels below the reader's own: a reader called at level 3 reports its
    // fields at 5. Start, next field and last field all begin at offset, so nothing is consumed
    // yet.
    return reader_cursor{b, level + 2, offset, offset, offset, STATUS_OK};
}

void show_cursor_progress(const reader_cursor &c, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_progress_list(c.level, c.position, format, arguments);
    va_end(arguments);
}

void show_cursor_debug(const reader_cursor &c, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Debug lines go at the field read last, not the next one, since they follow the read.
    report_debug_list(c.level, c.field, format, arguments);
    va_end(arguments);
}

void cursor_warning(const reader_cursor &c, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_warning_list(c.level, c.field, format, arguments);
    va_end(arguments);
}

status_code read_next_byte(reader_cursor &c, uint8_t *value) {
    return next_fixed(c, read_byte, value);
}

status_code next_word(reader_cursor &c, uint16_t *value) {
    return next_fixed(c, read_word, value);
}

status_code read_next_long(reader_cursor &c, uint32_t *value) {
    return next_fixed(c, read_long, value);
}

status_code next_long(reader_cursor &c, int32_t *value) {
    uint32_t bits = 0;
    // This takes the uint32_t overload, not this one; the bits are kept as they are, so 0xFFFFFFFF
    // gives -1.
    RETURN_IF_FAILED(next_long(c, &bits));
    *value = static_cast<int32_t>(bits);
    return STATUS_OK;
}

status_code next_bool(reader_cursor &c, uint8_t *value) {
    uint32_t length = 0;
    // A bool's length is not fixed: read_bool gives it, and step advances by it.
    status_code status = read_bool(c.b, c.level, c.position, &length, value);
    return step(c, status, length);
}

status_code next_size(reader_cursor &c, float *value) {
    return next_value(c, read_size, value);
}

status_code next_length(reader_cursor &c, float *value) {
    return next_value(c, read_length, value);
}

status_code next_x_length_indicator(reader_cursor &c, uint32_t *value) {
    return next_value(c, read_x_length_indicator, value);
}

status_code next_string(reader_cursor &c, char **value) {
    return next_value(c, read_string, value);
}

status_code next_string(reader_cursor &c, char **value, uint32_t *text_length) {
    status_code status = STATUS_OK;
    uint32_t length = 0;
    char *read = read_string(c.b, c.level, c.position, &length, &status, text_length);
    // This works like next_value, but read_string also fills text_length; on failure value is left
    // as it was.
    if (status != STATUS_OK) return c.status = status;
    *value = read;
    c.field = c.position;
    c.position += length;
    return STATUS_OK;
}

void skip_bytes(reader_cursor &c, uint32_t count) {
    // The skipped bytes become the field read last, so a warning after a skip points at them.
    c.field = c.position;
    c.position += count;
}
