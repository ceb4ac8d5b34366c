// The worksheet list and the Sheet Worksheet Section: initial and flags
// bytes, the default cell layout, the offsets of the row defaults, column
// defaults, cells, grid and a fifth subsection, then those parts in turn.
#include "sheet/sheet_worksheet.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_cell.h"
#include "sheet/sheet_line.h"
#include "sheet/sheet_reading.h"

namespace {

// The order of the five offsets as they are stored after the default cell layout. PART_COUNT sizes
// both the offset array and the progress messages.
enum worksheet_part { ROW_DEFAULTS, COLUMN_DEFAULTS, CELLS, GRID, FIFTH, PART_COUNT };

const char *const part_offset_progress[PART_COUNT] = {
    "Going to read the offset of the row defaults Section",
    "Going to read the offset of the column defaults Section",
    "Going to read the offset of the Cells List",
    "Going to read the offset of the Grid Section",
    "Going to read the offset of the 3rd ??? Section",
};

// data: the bytes of the file that the worksheet's parts occupy, for the
// check that worksheets do not read the same data more than once.
status_code read_worksheet_parts(int level, sheet_worksheet *worksheet, reader_cursor &c,
                                 uint64_t *data) {
    // The initial byte is expected to be 4.
    RETURN_IF_FAILED(read_expected_byte(c, 4, "bytes",
                                        "Worksheet section initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read the flags byte");
    uint8_t flags = 0;
    RETURN_IF_FAILED(next_byte(c, &flags));
    cursor_debug(c, "Flags byte: %02x", flags);
    // Only bit 0 of the flags is kept. Any of the other seven bits set only draws a warning.
    worksheet->flags = flags & 1;
    if (flags & 0xFE) cursor_warning(c, "Worksheet section flags byte unknown bits (ignored)");

    cursor_progress(c, "Going to read the default cell layout");
    // The default layout is created before it is read into. It then serves as the starting layout
    // for the row defaults, column defaults and cells read below.
    worksheet->default_layout = new_default_sheet_cell_layout();
    if (!worksheet->default_layout) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(next_part(c, read_sheet_cell_layout, worksheet->default_layout));

    uint32_t parts[PART_COUNT];
    for (int i = 0; i < PART_COUNT; i++) {
        cursor_progress(c, "%s", part_offset_progress[i]);
        RETURN_IF_FAILED(next_long(c, &parts[i]));
        cursor_debug(c, "Offset: %04x", parts[i]);
    }
    // The subsections lie at their offsets.
    const buffer *b = c.b;
    int l2 = c.level;
    status_code status;
    cursor_progress(c, "Going to read a long of the 3rd ??? Section (%08x expected)", 0);
    // The fifth subsection is only checked for a single long, expected to be 0. A non-zero value
    // is warned about and otherwise unused.
    uint32_t fifth = read_long(b, l2, parts[FIFTH], &status);
    RETURN_IF_FAILED(status);
    if (fifth != 0) {
        report_warning(l2, parts[FIFTH], "Unknown worksheet subsection has unknown contents (ignored)");
        report_debug(l2, parts[FIFTH], "Offset: %04x", fifth);
    }

    // One length variable is reused by each part reader. Each call overwrites it before it is
    // added to *data.
    uint32_t length = 0;
    *data = cursor_consumed(c) + 4;
    report_progress(l2, parts[ROW_DEFAULTS], "Going to read the row defaults");
    RETURN_IF_FAILED(read_sheet_line_list(b, l2, parts[ROW_DEFAULTS], &length,
                                          &worksheet->row_defaults, worksheet->default_layout));
    *data += length;
    report_progress(l2, parts[COLUMN_DEFAULTS], "Going to read the column defaults");
    RETURN_IF_FAILED(read_sheet_line_list(b, l2, parts[COLUMN_DEFAULTS], &length,
                                          &worksheet->column_defaults, worksheet->default_layout));
    *data += length;
    report_progress(l2, parts[CELLS], "Going to read the cells list");
    // Cells need the row and column defaults already read, so those two lists must come first.
    RETURN_IF_FAILED(read_sheet_cell_list(b, l2, parts[CELLS], &length, &worksheet->cells,
                                          worksheet->default_layout, worksheet->row_defaults,
                                          worksheet->column_defaults));
    *data += length;
    report_progress(l2, parts[GRID], "Going to read the grid section");
    RETURN_IF_FAILED(read_sheet_grid_section(b, l2, parts[GRID], &length, &worksheet->grid));
    *data += length;

    // The length counts four bytes behind the offsets, as though the fifth
    // subsection's long stood there.
    skip_bytes(c, 4);
    report_sheet_end(level, c, "sheet worksheet section");
    return STATUS_OK;
}

status_code read_worksheet(const buffer *b, int level, uint32_t offset, uint32_t *length,
                           sheet_worksheet **result, uint64_t *data) {
    // Delegates to read_sheet_record, with read_worksheet_parts doing the work and
    // free_sheet_worksheet releasing on failure.
    return read_sheet_record(b, level, offset, "Going to read the sheet worksheet section",
                             free_sheet_worksheet, "Reading of Sheet Worksheet Section failed",
                             length, result, [&](sheet_worksheet *worksheet, reader_cursor &c) {
                                 return read_worksheet_parts(level, worksheet, c, data);
                             });
}

// One element of the worksheet list: a byte 0, the worksheet's offset, the
// worksheet there.
status_code read_worksheet_element(reader_cursor &c, list *worksheets, uint64_t *data) {
    // An element is 5 bytes: a byte expected to be 0, then a long offset.
    RETURN_IF_FAILED(read_expected_byte(c, 0, "byte",
                                        "Sheet worksheet element initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read the worksheet offset");
    uint32_t offset = 0;
    RETURN_IF_FAILED(next_long(c, &offset));
    cursor_debug(c, "Offset: %08x", offset);
    sheet_worksheet *worksheet = nullptr;
    uint64_t worksheet_data = 0;
    // The worksheet is read at its own offset with a null length, so its bytes are counted only
    // through worksheet_data.
    RETURN_IF_FAILED(read_worksheet(c.b, c.level, offset, nullptr, &worksheet, &worksheet_data));
    // The worksheet is moved into the list before the sharing check, so a refused worksheet is
    // released together with the list.
    RETURN_IF_FAILED(move_record_into_list(worksheets, worksheet, free_sheet_worksheet));
    // The parts of sound worksheets lie apart: together they cannot hold more
    // bytes than the file. Worksheets that point at the same parts again
    // would multiply the document without bound, so they are refused.
    *data += worksheet_data;
    // For example, in a 1000-byte file, two worksheets pointing at the same 600 bytes of parts
    // total 1200. That exceeds the file and is refused.
    if (*data > get_buffer_length(c.b)) {
        // position - 5 points back at the element's initial byte, just before the 1-byte marker
        // and 4-byte offset.
        report_warning(c.level, c.position - 5, "Worksheets share their contents (refused)");
        return STATUS_BAD_DATA;
    }
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_worksheet_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, list **result) {
    return read_new_list(
        b, level, offset, "Going to read the worksheet list", sizeof(sheet_worksheet),
        free_sheet_worksheet_list, "Reading of worksheet list failed", length, result,
        [&](list *worksheets, reader_cursor &c) -> status_code {
            RETURN_IF_FAILED(read_expected_byte(
                c, 2, "bytes", "Sheet worksheet list initial byte unknown value (ignored)"));
            cursor_progress(c, "Going to read the list length");
            uint32_t count = 0;
            // The element count is a variable-length indicator.
            RETURN_IF_FAILED(next_x_length_indicator(c, &count));
            cursor_debug(c, "Length: %02x", count);
            cursor_progress(c, "Going to read the list");
            // One running total covers all elements of the list, so sharing across worksheets is
            // detected.
            uint64_t data = 0;
            for (uint32_t i = 0; i < count; i++) {
                // The per-element message sits at level + 3, and the element's own steps at level
                // + 4.
                c.level = level + 3;
                cursor_progress(c, "Going to read element %d", static_cast<int>(i));
                c.level = level + 4;  // the element's own steps, deeper still
                RETURN_IF_FAILED(read_worksheet_element(c, worksheets, &data));
            }
            report_sheet_end(level, c, "worksheet list");
            return STATUS_OK;
        });
}

// After release the record is reset so that none of its pointers remain set.
void free_sheet_worksheet_contents(sheet_worksheet *worksheet) {
    if (!worksheet) return;
    free_sheet_cell_list(worksheet->cells);
    free_sheet_line_list(worksheet->column_defaults);
    free_sheet_line_list(worksheet->row_defaults);
    free_sheet_cell_layout(worksheet->default_layout);
    free_sheet_grid_section(worksheet->grid);
    *worksheet = sheet_worksheet{};
}

void free_sheet_worksheet(sheet_worksheet *worksheet) {
    free_sheet_worksheet_contents(worksheet);
    delete worksheet;
}

void free_sheet_worksheet_list(list *worksheets) {
    // Only each worksheet's contents are released here; the records are elements of the list,
    // which was made with sizeof(sheet_worksheet).
    free_list_and_elements(worksheets, [](void *worksheet) {
        free_sheet_worksheet_contents(static_cast<sheet_worksheet *>(worksheet));
    });
}
