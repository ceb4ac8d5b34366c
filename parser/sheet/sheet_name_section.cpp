// Reader of the Sheet Name Section: the name a workbook may carry.
#include "sheet/sheet_name_section.h"

#include <cstdlib>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// Reads an initial byte expected to be 2, where another value only warns, then the name string,
// which next_string stores into the section.
status_code read_name_parts(int level, sheet_name_section *name, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet name section initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read the sheet name");
    RETURN_IF_FAILED(next_string(c, &name->name));
    report_sheet_end(level, c, "sheet name section");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_name_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_name_section **result) {
    // The section starts value-initialised, so name is null if the string read fails before
    // storing anything, and free(nullptr) in the release does nothing.
    return read_sheet_record(b, level, offset, "Going to read the sheet name section", free_sheet_name_section,
                             "Reading of Sheet Name Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_name_parts(level, record, c);
                             });
}

// Accepts null. The name is released with free and the section with delete, matching the new in
// read_sheet_record.
void free_sheet_name_section(sheet_name_section *section) {
    if (!section) return;
    free(section->name);
    delete section;
}
