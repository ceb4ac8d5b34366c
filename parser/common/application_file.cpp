// The section table and Application ID steps that open every application
// file reader.
#include "common/application_file.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

status_code read_file_section_table(const buffer *b, int level, uint32_t offset,
                                    known_section *known, int known_count,
                                    section_table_section **table, uint32_t *table_offset) {
    reader_cursor c = open_cursor(b, level, offset);
    cursor_progress(c, "Going to read the offset of the section table section");
    // The table's offset is stored in *table_offset before the table is read, so the caller has it
    // even when the read or the walk after it fails.
    RETURN_IF_FAILED(next_long(c, table_offset));
    cursor_debug(c, "Offset: %08x", *table_offset);
    // The table is read and reported two levels deeper than the pointer to it, so its lines nest
    // under this step.
    report_progress(level + 2, *table_offset, "Going to read the section table section");
    RETURN_IF_FAILED(read_section_table_section(b, level + 2, *table_offset, nullptr, table));
    return walk_section_table(*table, level, *table_offset, known, known_count);
}

status_code read_checked_application_id(const buffer *b, int level, uint32_t table_offset,
                                        uint32_t at, uint32_t expected_id,
                                        const char *expected_name,
                                        application_id_section **result) {
    // Without the section the step stops here, before anything is read at at.
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Application ID", "Application ID"));
    RETURN_IF_FAILED(read_application_id_section(b, level + 2, at, nullptr, result));
    // The check reports at the same depth and offset as the read. On a mismatch, *result is
    // already filled and is left in place, so the caller still frees it.
    return check_application_id(*result, expected_id, expected_name, level + 2, at);
}
