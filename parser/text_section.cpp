// The Text section reader: splits the text at every 0x06 into paragraphs.
#include "text_section.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics.h"
#include "encodings.h"
#include "paragraph.h"
#include "reader_support.h"

namespace {

// Appends a paragraph holding a copy of the text and reports it.
status_code add_paragraph(list *paragraphs, const std::string &text, int level, uint32_t offset,
                          bool last) {
    paragraph p{};
    p.text = static_cast<char *>(malloc(text.size() + 1));
    if (!p.text) return STATUS_NO_MEMORY;
    memcpy(p.text, text.data(), text.size());
    p.text[text.size()] = '\0';
    char *printable = make_printable_copy(p.text);
    if (!printable) {
        free(p.text);
        return STATUS_NO_MEMORY;
    }
    int number = static_cast<int>(get_list_length(paragraphs));
    int characters = static_cast<int>(strlen(p.text)) + 1;
    if (last) {
        report_debug(level, offset, "Last line: %d characters", characters);
        report_debug(level, offset, "Last line: `%s'", printable);
    } else {
        report_debug(level, offset, "Line %d: %d characters", number, characters);
        report_debug(level, offset, "Line %d: `%s'", number, printable);
    }
    free(printable);
    status_code status = add_list_element(paragraphs, &p);
    if (status != STATUS_OK) free(p.text);
    return status;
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
    std::string line;
    uint32_t line_start = start;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t byte = read_byte(b, level + 2, start + i, &status);
        RETURN_IF_FAILED(status);
        if (byte != 0x06) {
            line.push_back(static_cast<char>(byte));
            continue;
        }
        RETURN_IF_FAILED(add_paragraph(paragraphs, line, level + 2, start + i, false));
        line.clear();
        line_start = start + i + 1;
    }
    if (!line.empty()) {
        report_warning(level + 2, line_start, "Last line does not end on EOL (%d characters left)",
                       static_cast<int>(line.size()));
        RETURN_IF_FAILED(add_paragraph(paragraphs, line, level + 2, line_start, true));
    }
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
