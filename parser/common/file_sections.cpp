// The section-table walk and the required-section look-up shared by the
// file readers, so that each reader only lists the sections it knows.
#include "common/file_sections.h"

#include "common/diagnostics.h"

status_code walk_section_table(const section_table_section *table, int level,
                               uint32_t table_offset, known_section *known, int known_count) {
    // Entries are taken in table order, so a refused id stops the walk with the offsets of the
    // entries before it already recorded in known.
    for (uint32_t i = 0; i < get_list_length(table); i++) {
        const section_table_entry *entry = list_at<section_table_entry>(table, i);
        report_progress(level + 2, table_offset, "Going to read entry %d", static_cast<int>(i));
        known_section *match = nullptr;
        // A linear search that stops at the first known entry with this id; if known held the same
        // id twice, only the first would ever be set.
        for (int k = 0; k < known_count && match == nullptr; k++) {
            if (known[k].id == entry->id) {
                match = &known[k];
            }
        }
        if (match == nullptr) {
            report_warning(level + 3, table_offset,
                           "Found unknown section in the Section Table (ignoring)");
            report_debug(level + 3, table_offset, "Section ID %08x, offset %08x", entry->id,
                         entry->offset);
            continue;
        }
        report_debug(level + 3, table_offset, "Found the %s section at %08x", match->name,
                     entry->offset);
        if (match->refusal != nullptr) {
            report_warning(level + 3, table_offset, "%s", match->refusal);
            return STATUS_BAD_DATA;
        }
        match->offset = entry->offset;
    }
    return STATUS_OK;
}

status_code require_section(int level, uint32_t table_offset, uint32_t offset,
                            const char *looking_name, const char *name) {
    report_progress(level + 2, table_offset, "Looking for the %s section", looking_name);
    // An offset of 0 stands for a section the walk never recorded, so a section stored at offset 0
    // cannot be told apart from an absent one.
    if (offset == 0) {
        report_warning(level + 2, table_offset, "%s section not found in the section table", name);
        return STATUS_BAD_DATA;
    }
    report_debug(level + 2, table_offset, "%s section at offset %08x", name, offset);
    return STATUS_OK;
}
