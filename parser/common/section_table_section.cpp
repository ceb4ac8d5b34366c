// Reader of the Section Table Section: a count byte N, then N >> 1 entries
// of a section id and an absolute offset (an odd last word is not read).
#include "common/section_table_section.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

namespace {

// Reads a count byte n, then n >> 1 entries of two longs each (id, then offset), appending each to
// the list as it is read. For n = 7 it reads 3 entries, 24 bytes after the count, and only warns
// about the odd word. A failed read returns its status at once; the entries already added stay in
// the list.
status_code read_entries(list *table, reader_cursor &c) {
    cursor_progress(c, "Going to read the section table length");
    uint8_t n = 0;
    RETURN_IF_FAILED(next_byte(c, &n));
    cursor_debug(c, "Length: %08x", n);
    if ((n & 1) != 0) cursor_warning(c, "Section table length odd - ignoring last entry");
    cursor_progress(c, "Going to read the section table entries");
    // n is one byte, so a table holds at most 127 entries.
    for (int i = 0; i < n >> 1; i++) {
        section_table_entry entry{};
        RETURN_IF_FAILED(next_long(c, &entry.id));
        cursor_debug(c, "Entry %d: ID = %08x", i, entry.id);
        RETURN_IF_FAILED(next_long(c, &entry.offset));
        cursor_debug(c, "Entry %d: Offset = %08x", i, entry.offset);
        RETURN_IF_FAILED(add_list_element(table, &entry));
    }
    return STATUS_OK;
}

}  // namespace

status_code read_section_table_section(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, section_table_section **result) {
    static constexpr reader_texts texts = {"Going to read the section table section",
                                           "End of section table section (total length: %08x)",
                                           "Reading of Section Table Section failed"};
    // The record is a list of section_table_entry elements, and free_section_table_section is its
    // release.
    return read_record(b, level, offset, texts, new_list(sizeof(section_table_entry)),
                       free_section_table_section, length, result, read_entries);
}

void free_section_table_section(section_table_section *table) {
    free_list(table);
}
