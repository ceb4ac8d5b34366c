// Reader of the Section Table Section: a count byte N, then N >> 1 entries
// of a section id and an absolute offset (an odd last word is not read).
#include "section_table_section.h"

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"

namespace {

// Reads the count byte at offset, then n >> 1 entries of eight bytes each, appending every entry
// to table as it is read. For n = 5 it reads two entries and sets consumed to 1 + 16 = 17, so the
// fifth word is never touched. The first failing read or append returns its status at once, leaves
// consumed unset, and keeps the entries already added in table.
status_code read_entries(const buffer *b, int level, uint32_t offset, list *table,
                         uint32_t *consumed) {
    status_code status = STATUS_OK;
    report_progress(level + 2, offset, "Going to read the section table length");
    uint8_t n = read_byte(b, level + 2, offset, &status);
    if (status != STATUS_OK) {
        return status;
    }
    report_debug(level + 2, offset, "Length: %08x", n);
    if ((n & 1) != 0) {
        report_warning(level + 2, offset, "Section table length odd - ignoring last entry");
    }
    report_progress(level + 2, offset + 1, "Going to read the section table entries");
    for (int i = 0; i < n >> 1; i++) {
        // Entry i starts 8 * i bytes after the count byte: the id is at p and the absolute offset
        // at p + 4.
        uint32_t p = offset + 1 + 8 * static_cast<uint32_t>(i);
        section_table_entry entry{};
        entry.id = read_long(b, level + 2, p, &status);
        if (status != STATUS_OK) {
            return status;
        }
        report_debug(level + 2, p, "Entry %d: ID = %08x", i, entry.id);
        entry.offset = read_long(b, level + 2, p + 4, &status);
        if (status != STATUS_OK) {
            return status;
        }
        report_debug(level + 2, p + 4, "Entry %d: Offset = %08x", i, entry.offset);
        status = add_list_element(table, &entry);
        if (status != STATUS_OK) {
            return status;
        }
    }
    *consumed = 1 + 8 * static_cast<uint32_t>(n >> 1);
    return STATUS_OK;
}

}  // namespace

// A failed list allocation gives STATUS_NO_MEMORY without reading anything. Every outcome, whether
// success, failure or no memory, goes through hand_over_record together with the table, its
// release routine and the consumed length.
status_code read_section_table_section(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, section_table_section **result) {
    report_progress(level + 1, offset, "Going to read the section table section");
    uint32_t consumed = 0;
    list *table = new_list(sizeof(section_table_entry));
    status_code status =
        table == nullptr ? STATUS_NO_MEMORY : read_entries(b, level, offset, table, &consumed);
    if (status == STATUS_OK) {
        // The end report points at the last byte consumed. For n = 4, consumed is 17 and the
        // report is placed at offset + 16.
        report_progress(level + 1, offset + consumed - 1,
                        "End of section table section (total length: %08x)", consumed);
    }
    return hand_over_record(status, table, free_section_table_section, result, length, consumed,
                            level, offset, "Reading of Section Table Section failed");
}

// Releases the table through free_list, the list type that new_list created in the reader.
void free_section_table_section(section_table_section *table) {
    free_list(table);
}
