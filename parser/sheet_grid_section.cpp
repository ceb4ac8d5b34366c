// The Sheet Grid Section reader: four flag bytes, the visible area, default
// sizes with their lists of differing rows and columns, the break lists,
// unknown bytes that are only checked, and the frozen rows and columns.
#include "sheet_grid_section.h"

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"
#include "sheet_reading.h"

namespace {

const char *truth(uint8_t value) {
    return value ? "true" : "false";
}

struct grid_bit {
    uint8_t mask;
    uint8_t sheet_grid_section::*field;
    const char *label;
};

// In the first byte, bits 0x0F and 0x80 are fields. Of bits 0x70, 0x10 and 0x20 must be set and
// 0x40 clear. Byte 0xB5 sets column titles, vertical grid and freeze rows, and passes the check
// because 0xB5&0x70 is 0x30.
const grid_bit first_flag_bits[] = {
    {0x01, &sheet_grid_section::show_column_titles, "Show column titles"},
    {0x02, &sheet_grid_section::show_row_titles, "Show row titles"},
    {0x04, &sheet_grid_section::show_vertical_grid, "Show vertical grid"},
    {0x08, &sheet_grid_section::show_horizontal_grid, "Show horizontal grid"},
    {0x80, &sheet_grid_section::freeze_rows, "Freeze rows"},
};
// Bit 0 freezes columns; the other seven bits must read exactly 0x80.
const grid_bit second_flag_bits[] = {
    {0x01, &sheet_grid_section::freeze_columns, "Freeze columns"},
};
// Bit 0x04 shows page breaks and bits 0xF8 must be zero; bits 0x01 and 0x02 are not checked.
const grid_bit fourth_flag_bits[] = {
    {0x04, &sheet_grid_section::show_page_breaks, "Show page breaks"},
};

// One flags byte: its fields, then a warning when the bits under check_mask
// are not the expected ones.
template <size_t N>
status_code read_grid_flags(const buffer *b, int level, uint32_t at, const char *progress,
                            const grid_bit (&bits)[N], uint8_t check_mask, uint8_t expected,
                            const char *warning, sheet_grid_section *grid) {
    status_code status;
    report_progress(level, at, "%s", progress);
    uint8_t byte = read_byte(b, level, at, &status);
    RETURN_IF_FAILED(status);
    for (const grid_bit &bit : bits) {
        grid->*bit.field = (byte & bit.mask) ? 1 : 0;
        report_debug(level, at, "%s: %s", bit.label, truth(grid->*bit.field));
    }
    if ((byte & check_mask) != expected) {
        report_warning(level, at, "%s", warning);
        report_debug(level, at, "Bits: %02x (%02x expected)", byte & check_mask, expected);
    }
    return STATUS_OK;
}

struct grid_long {
    uint32_t sheet_grid_section::*field;
    const char *progress;
    const char *debug;
};

// Listed in file order: each entry is read four bytes after the previous one.
const grid_long visible_area[] = {
    {&sheet_grid_section::first_visible_row, "Going to read the first visible row", "First row"},
    {&sheet_grid_section::first_visible_column, "Going to read the first visible column",
     "First column"},
    {&sheet_grid_section::last_visible_row, "Going to read the last visible row", "Last row"},
    {&sheet_grid_section::last_visible_column, "Going to read the last visible column",
     "Last column"},
};
// Read only when a freeze flag is set, after the 22 zero bytes.
const grid_long frozen_area[] = {
    {&sheet_grid_section::frozen_rows, "Going to read number of frozen rows",
     "Number of frozen rows"},
    {&sheet_grid_section::frozen_columns, "Going to read number of frozen columns",
     "Number of frozen columns"},
    {&sheet_grid_section::first_unfrozen_row, "Going to read first unfrozen row", "First row"},
    {&sheet_grid_section::first_unfrozen_column, "Going to read first unfrozen column",
     "First column"},
};

// Four u32 fields one after the other from *at.
status_code read_grid_longs(const buffer *b, int level, uint32_t *at, const grid_long (&fields)[4],
                            sheet_grid_section *grid) {
    status_code status;
    for (const grid_long &field : fields) {
        report_progress(level, *at, "%s", field.progress);
        grid->*field.field = read_long(b, level, *at, &status);
        RETURN_IF_FAILED(status);
        report_debug(level, *at, "%s: %d", field.debug, static_cast<int>(grid->*field.field));
        *at += 4;
    }
    return STATUS_OK;
}

// count bytes from *at that should each be expected; each other one warns.
status_code check_unknown_bytes(const buffer *b, int level, uint32_t *at, uint32_t count,
                                uint8_t expected) {
    status_code status;
    report_progress(level, *at, "Going to read %d unknown bytes (%02x expected)",
                    static_cast<int>(count), expected);
    for (uint32_t i = 0; i < count; i++, (*at)++) {
        uint8_t byte = read_byte(b, level, *at, &status);
        RETURN_IF_FAILED(status);
        if (byte != expected) {
            report_warning(level, *at, "Grid section unknown byte %d has unknown value (ignored)",
                           static_cast<int>(i));
            report_debug(level, *at, "Value: %02x", byte);
        }
    }
    return STATUS_OK;
}

// A default size (a length) and the list of differing sizes behind it.
status_code read_default_and_sizes(const buffer *b, int level, uint32_t *at,
                                   const char *size_progress, const char *size_debug,
                                   const char *list_progress, float *size, list **sizes) {
    status_code status;
    uint32_t length = 0;
    report_progress(level, *at, "%s", size_progress);
    *size = read_length(b, level, *at, &length, &status);
    RETURN_IF_FAILED(status);
    report_debug(level, *at, "%s: %f", size_debug, *size);
    *at += length;
    report_progress(level, *at, "%s", list_progress);
    RETURN_IF_FAILED(read_sheet_grid_size_list(b, level, *at, &length, sizes));
    *at += length;
    return STATUS_OK;
}

// Bytes 0–3 are flags and bytes 4–19 the visible area. After them come variable-length parts: the
// row size, the column size, a zero word, two break lists, 22 zero bytes, 16 frozen-area bytes
// when any freeze flag is set, and three 0xFF bytes. The freeze flags come from bytes 0 and 1, so
// they are known before that optional block is reached.
status_code read_grid_parts(const buffer *b, int level, uint32_t offset, sheet_grid_section *grid,
                            uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    RETURN_IF_FAILED(read_grid_flags(b, l2, offset, "Going to read the first flags byte",
                                     first_flag_bits, 0x70, 0x30,
                                     "Grid section first flag byte has unknown bits (ignored)", grid));
    RETURN_IF_FAILED(read_grid_flags(
        b, l2, offset + 1, "Going to read the second flags byte", second_flag_bits, 0xFE, 0x80,
        "Grid section second flag byte has unknown bits (ignored)", grid));
    report_progress(l2, offset + 2, "Going to an unknown byte (%02x expected)", 0x90);  // sic
    uint8_t third = read_byte(b, l2, offset + 2, &status);
    RETURN_IF_FAILED(status);
    // The third byte has no fields, so it is checked against its single expected value.
    if (third != 0x90) {
        report_warning(l2, offset + 2, "Grid section third byte unknown value (ignored)");
        report_debug(l2, offset + 2, "Value: %02x", third);
    }
    RETURN_IF_FAILED(read_grid_flags(
        b, l2, offset + 3, "Going to read the fourth flags byte", fourth_flag_bits, 0xF8, 0x00,
        "Grid section fourth flag byte has unknown bits (ignored)", grid));
    uint32_t at = offset + 4;
    RETURN_IF_FAILED(read_grid_longs(b, l2, &at, visible_area, grid));
    RETURN_IF_FAILED(read_default_and_sizes(b, l2, &at, "Going to read the default row height",
                                            "Default row height",
                                            "Going to read the row heights list",
                                            &grid->default_row_height, &grid->row_heights));
    RETURN_IF_FAILED(read_default_and_sizes(
        b, l2, &at, "Going to read the default column height",  // sic
        "Default column width", "Going to read the column heights list",
        &grid->default_column_width, &grid->column_widths));
    report_progress(l2, at, "Going to read an unknown word (%04x expected)", 0);
    uint16_t word = read_word(b, l2, at, &status);
    RETURN_IF_FAILED(status);
    if (word != 0) {
        report_warning(l2, at, "Grid section unknown word has unknown value (ignored)");
        report_debug(l2, at, "Value: %04x", word);
    }
    at += 2;
    uint32_t length = 0;
    report_progress(l2, at, "Going to read the row breaks list");
    RETURN_IF_FAILED(read_sheet_grid_break_list(b, l2, at, &length, &grid->row_breaks));
    at += length;
    report_progress(l2, at, "Going to read the column breaks list");
    RETURN_IF_FAILED(read_sheet_grid_break_list(b, l2, at, &length, &grid->column_breaks));
    at += length;
    RETURN_IF_FAILED(check_unknown_bytes(b, l2, &at, 22, 0x00));
    // The frozen block's presence depends on flags read at the start; if it is skipped, at moves
    // straight on to the 0xFF bytes.
    if (grid->freeze_rows || grid->freeze_columns)
        RETURN_IF_FAILED(read_grid_longs(b, l2, &at, frozen_area, grid));
    RETURN_IF_FAILED(check_unknown_bytes(b, l2, &at, 3, 0xFF));
    *consumed = at - offset;
    report_progress(level + 1, at - 1, "End of sheet grid section (total length: %08x)", *consumed);
    return STATUS_OK;
}

// The line number is followed by the size. The size's own length is not read back (nullptr), and
// the record is always counted as 8 bytes.
status_code read_grid_size_parts(const buffer *b, int level, uint32_t offset,
                                 sheet_grid_size *size, uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read the row or column number");
    size->line = read_long(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Line number: %d\n", static_cast<int>(size->line));
    report_progress(level + 2, offset + 4, "Going to read the row or column height");
    size->size = read_length(b, level + 2, offset + 4, nullptr, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 4, "Size: %f\n", size->size);
    *consumed = 8;
    report_progress(level + 1, offset + 7, "End of sheet grid size(total length: %08x)", 8);  // sic
    return STATUS_OK;
}

// The count of a grid list and the progress lines around it.
status_code read_grid_list_count(const buffer *b, int level, uint32_t offset, uint32_t *count,
                                 uint32_t *indicator) {
    // indicator receives the number of bytes the count itself took, which is where the first
    // element starts.
    RETURN_IF_FAILED(read_list_count(b, level + 2, offset, "Going to read the number of elements",
                                     "Number of elements", count, indicator));
    report_progress(level + 2, offset + *indicator, "Going to read all elements");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_grid_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_grid_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet grid section",
                           read_grid_parts, free_sheet_grid_section,
                           "Reading of Sheet Grid Section failed", length, result);
}

status_code read_sheet_grid_size(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 sheet_grid_size **result) {
    return read_sheet_record(b, level, offset, "Going to read a sheet grid size",
                           read_grid_size_parts, free_sheet_grid_size,
                           "Reading of Sheet Grid Size failed", length, result);
}

// Starts at offset plus the count's byte size and reads one grid size record per element,
// advancing by each record's length. With a one-byte count of 2, the elements start at offset+1
// and offset+9, and the list takes 17 bytes.
status_code read_sheet_grid_size_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, list **result) {
    return read_new_list(
        b, level, offset, "Going to read a sheet grid size list", sizeof(sheet_grid_size),
        free_sheet_grid_size_list, "Reading of Sheet Grid Size List failed", length, result,
        [&](list *sizes, uint32_t *consumed) -> status_code {
            uint32_t count = 0, at = 0;
            RETURN_IF_FAILED(read_grid_list_count(b, level, offset, &count, &at));
            at += offset;
            for (uint32_t i = 0; i < count; i++) {
                report_progress(level + 2, at, "Going to read element %d", static_cast<int>(i));
                sheet_grid_size *size = nullptr;
                uint32_t size_length = 0;
                RETURN_IF_FAILED(read_sheet_grid_size(b, level + 2, at, &size_length, &size));
                // The record is handed to the list together with its free function, so a failure
                // here leaves the record to move_record_into_list.
                RETURN_IF_FAILED(move_record_into_list(sizes, size, free_sheet_grid_size));
                at += size_length;
            }
            *consumed = at - offset;
            report_progress(level + 1, at - 1, "End of sheet grid size list (total length: %08x)",
                            *consumed);
            return STATUS_OK;
        });
}

// Each element is a four-byte line number appended to the list. The list takes the count's size
// plus 4 per element: a one-byte count of 3 gives 13 bytes.
status_code read_sheet_grid_break_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, list **result) {
    return read_new_list(
        b, level, offset, "Going to read a sheet grid break list", sizeof(uint32_t),
        free_sheet_grid_break_list, "Reading of Sheet Grid break List failed", length, result,
        [&](list *breaks, uint32_t *consumed) -> status_code {
            status_code status;
            uint32_t count = 0, at = 0;
            RETURN_IF_FAILED(read_grid_list_count(b, level, offset, &count, &at));
            at += offset;
            for (uint32_t i = 0; i < count; i++, at += 4) {
                report_progress(level + 2, at, "Going to read element %d", static_cast<int>(i));
                uint32_t line = read_long(b, level + 2, at, &status);
                RETURN_IF_FAILED(status);
                // Any failure to append is reported as no memory, whatever status add_list_element
                // returned.
                if (add_list_element(breaks, &line) != STATUS_OK) return STATUS_NO_MEMORY;
            }
            *consumed = at - offset;
            report_progress(level + 1, at - 1,
                            "End of sheet grid break list (total length: %08x)", *consumed);
            return STATUS_OK;
        });
}

// Releases the two break lists and the two size lists held by the section, then the section
// itself.
void free_sheet_grid_section(sheet_grid_section *grid) {
    if (!grid) return;
    free_sheet_grid_break_list(grid->column_breaks);
    free_sheet_grid_break_list(grid->row_breaks);
    free_sheet_grid_size_list(grid->column_widths);
    free_sheet_grid_size_list(grid->row_heights);
    delete grid;
}

void free_sheet_grid_size(sheet_grid_size *size) {
    delete size;
}

void free_sheet_grid_size_list(list *sizes) {
    free_list(sizes);
}

void free_sheet_grid_break_list(list *breaks) {
    free_list(breaks);
}
