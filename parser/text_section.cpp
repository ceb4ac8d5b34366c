// The Text section reader: splits the text at every 0x06 into paragraphs.
#include "text_section.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "encodings.h"
#include "paragraph.h"
#include "reader_support.h"

namespace {

// Appends a paragraph holding a copy of the count bytes and reports it.
status_code add_paragraph(list *paragraphs, const uint8_t *bytes, uint32_t count, int level,
                          uint32_t offset, bool last) {
    paragraph p{};
    p.text = static_cast<char *>(malloc(count + 1));
    if (!p.text) return STATUS_NO_MEMORY;
    memcpy(p.text, bytes, count);
    p.text[count] = '\0';
    status_code status = report_printable(p.text, [&](const char *shown) {
        int number = static_cast<int>(get_list_length(paragraphs));
        int characters = static_cast<int>(strlen(p.text)) + 1;
        if (last) {
            report_debug(level, offset, "Last line: %d characters", characters);
            report_debug(level, offset, "Last line: `%s'", shown);
        } else {
            report_debug(level, offset, "Line %d: %d characters", number, characters);
            report_debug(level, offset, "Line %d: `%s'", number, shown);
        }
    });
    if (status == STATUS_OK) status = add_list_element(paragraphs, &p);
    if (status != STATUS_OK) free(p.text);
    return status;
}

// Splits count bytes at every 0x06, the way a byte-at-a-time reading would;
// the bytes after the last 0x06 make a paragraph only when the text is whole.
status_code split_paragraphs(list *paragraphs, const uint8_t *text, uint32_t count, int level,
                             uint32_t start, bool whole) {
    uint32_t line_start = 0;
    while (line_start < count) {
        const void *end = memchr(text + line_start, 0x06, count - line_start);
        if (!end) break;
        uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - text);
        RETURN_IF_FAILED(add_paragraph(paragraphs, text + line_start, at - line_start, level,
                                       start + at, false));
        line_start = at + 1;
    }
    if (whole && line_start < count) {
        report_warning(level, start + line_start,
                       "Last line does not end on EOL (%d characters left)",
                       static_cast<int>(count - line_start));
        RETURN_IF_FAILED(add_paragraph(paragraphs, text + line_start, count - line_start, level,
                                       start + line_start, true));
    }
    return STATUS_OK;
}

status_code read_text_parts(list *paragraphs, reader_cursor &c) {
    cursor_progress(c, "Reading the text length");
    uint32_t count = 0;
    RETURN_IF_FAILED(next_x_length_indicator(c, &count));
    cursor_debug(c, "Length: %08x", count);
    uint32_t start = c.position;
    cursor_progress(c, "Going to read all paragraph text");
    // A text that runs past the end of the file yields its paragraphs up to
    // there, then fails at the first missing byte.
    status_code status = STATUS_OK;
    uint32_t length = get_buffer_length(c.b);
    uint32_t readable = start >= length ? 0 : (count < length - start ? count : length - start);
    const uint8_t *text = read_bytes(c.b, c.level, start, readable, &status);
    RETURN_IF_FAILED(status);
    if (readable < count) {
        RETURN_IF_FAILED(split_paragraphs(paragraphs, text, readable, c.level, start, false));
        read_byte(c.b, c.level, start + readable, &status);
        return status;
    }
    RETURN_IF_FAILED(split_paragraphs(paragraphs, text, count, c.level, start, true));
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        paragraph *p = list_at<paragraph>(paragraphs, i);
        if (!p) {
            report_warning(c.level, start, "Massive memory corruption");
            return STATUS_NO_MEMORY;
        }
        RETURN_IF_FAILED(complete_paragraph(p));
    }
    skip_bytes(c, count);
    return STATUS_OK;
}

}  // namespace

status_code read_text_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result) {
    static constexpr reader_texts texts = {
        "Going to parse the text section",
        "End of text section (total length: %08x",  // sic: no closing parenthesis
        "Reading of Text Section failed"};
    return read_record(b, level, offset, texts, new_empty_paragraph_list(), free_paragraph_list,
                       length, result, read_text_parts);
}
