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
    // The printable copy serves the debug reports alone: made only when shown.
    if (is_report_shown(MESSAGE_DEBUG)) {
        char *shown = make_printable_copy(p.text);
        if (!shown) {
            free(p.text);
            return STATUS_NO_MEMORY;
        }
        int number = static_cast<int>(get_list_length(paragraphs));
        int characters = static_cast<int>(strlen(p.text)) + 1;
        if (last) {
            report_debug(level, offset, "Last line: %d characters", characters);
            report_debug(level, offset, "Last line: `%s'", shown);
        } else {
            report_debug(level, offset, "Line %d: %d characters", number, characters);
            report_debug(level, offset, "Line %d: `%s'", number, shown);
        }
        free(shown);
    }
    status_code status = add_list_element(paragraphs, &p);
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

status_code read_text_parts(const buffer *b, int level, uint32_t offset, list *paragraphs,
                            uint32_t *consumed) {
    status_code status;
    uint32_t indicator = 0;
    uint32_t count = read_x_length_indicator(b, level + 2, offset, &indicator, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Length: %08x", count);
    uint32_t start = offset + indicator;
    report_progress(level + 2, start, "Going to read all paragraph text");
    // A text that runs past the end of the file yields its paragraphs up to
    // there, then fails at the first missing byte.
    uint32_t length = get_buffer_length(b);
    uint32_t readable = start >= length ? 0 : (count < length - start ? count : length - start);
    const uint8_t *text = read_bytes(b, level + 2, start, readable, &status);
    RETURN_IF_FAILED(status);
    if (readable < count) {
        RETURN_IF_FAILED(split_paragraphs(paragraphs, text, readable, level + 2, start, false));
        read_byte(b, level + 2, start + readable, &status);
        return status;
    }
    RETURN_IF_FAILED(split_paragraphs(paragraphs, text, count, level + 2, start, true));
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        paragraph *p = list_at<paragraph>(paragraphs, i);
        if (!p) {
            report_warning(level + 2, start, "Massive memory corruption");
            return STATUS_NO_MEMORY;
        }
        RETURN_IF_FAILED(complete_paragraph(p));
    }
    *consumed = indicator + count;
    report_progress(level + 1, offset + *consumed - 1, "End of text section (total length: %08x",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

status_code read_text_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result) {
    report_progress(level + 1, offset, "Going to parse the text section");
    report_progress(level + 2, offset, "Reading the text length");
    list *paragraphs = new_empty_paragraph_list();
    uint32_t consumed = 0;
    status_code status =
        paragraphs ? read_text_parts(b, level, offset, paragraphs, &consumed) : STATUS_NO_MEMORY;
    return hand_over_record(status, paragraphs, free_paragraph_list, result, length, consumed, level,
                            offset, "Reading of Text Section failed");
}
