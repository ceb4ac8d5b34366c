// Reader of the Sheet Info Section: whether the workbook recalculates
// automatically.
#include "sheet/sheet_info_section.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// Reads three fields in order. First an initial byte expected to be 2, where another value only
// warns. Then an X length indicator whose value is only logged. Then the flags byte. Any failed
// read returns at once through RETURN_IF_FAILED.
status_code read_info_parts(int level, sheet_info_section *info, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet info section initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read an unknown Xint");
    uint32_t value = 0;
    RETURN_IF_FAILED(next_x_length_indicator(c, &value));
    cursor_debug(c, "Value: %d\n", static_cast<int>(value));
    cursor_progress(c, "Going to read the flags byte");
    uint8_t flags = 0;
    RETURN_IF_FAILED(next_byte(c, &flags));
    // Only bit 0 is kept, as 0 or 1. For flags 0x03 the result is 1, and the remaining bits 0x02
    // are exactly what the check below expects, so no warning follows.
    info->auto_recalculation = flags & 1;
    cursor_debug(c, "Auto recalculation: %02x", info->auto_recalculation);
    // Every bit but bit 0 must equal 0x02 exactly. For flags 0x07 the masked value is 0x06, so a
    // warning is logged, but auto_recalculation keeps the value already read.
    if ((flags & 0xFE) != 0x02) {
        cursor_warning(c, "Sheet Info Section flags byte contains unknown flags (ignored)");
        cursor_debug(c, "Unknown flags: %02x", flags & 0xFE);
    }
    report_sheet_end(level, c, "sheet info section");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_info_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_info_section **result) {
    // read_sheet_record hands the body a value-initialised section, so auto_recalculation is 0
    // until the flags byte is read. free_sheet_info_section is the release used if reading fails.
    return read_sheet_record(b, level, offset, "Going to read the sheet info section", free_sheet_info_section,
                             "Reading of Sheet Info Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_info_parts(level, record, c);
                             });
}

void free_sheet_info_section(sheet_info_section *section) {
    delete section;
}
