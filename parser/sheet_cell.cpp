// The cell list reader and the Sheet Cell Structure: packed position, type
// byte, the value of each type, the starting layout with the cell's own
// codes, and the formula reference of a calculated cell.
#include "sheet_cell.h"

#include <cstdlib>
#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"
#include "sheet_line.h"
#include "sheet_reading.h"

namespace {

// 1 << 14 = 16384 row entries and 1 << 8 = 256 column entries. Positions masked to 14 and 8 bits
// always index inside these tables.
constexpr uint32_t row_count = 1u << 14;    // rows are 14 bits of the position
constexpr uint32_t column_count = 1u << 8;  // columns 8 bits
// Up to this many lines a cell's starting layout is found by walking them.
constexpr uint32_t lines_walked_per_cell = 32;

// Where each cell's layout starts: the same answers as
// find_default_cell_layout, looked up in a table made once per cell list,
// so that a list of many cells under many lines stays linear.
struct starting_layouts {
    // The lines and the worksheet default are only looked at, not released, by this struct.
    const list *row_defaults;
    const list *column_defaults;
    sheet_cell_layout *worksheet_default;
    // Both tables stay null unless make_tables succeeds. find then walks the lists instead.
    sheet_cell_layout **rows = nullptr;     // row_count entries, or none
    sheet_cell_layout **columns = nullptr;  // column_count entries, or none

    // The earliest line of each number wins, as in the walk of the lists.
    static void fill(sheet_cell_layout **table, uint32_t size, const list *lines) {
        // Walking back to front lets an earlier line overwrite a later one. For lines at indices 0
        // and 1 that both number row 5, index 1 is written first and index 0 replaces it.
        for (uint32_t i = get_list_length(lines); i-- > 0;) {
            const sheet_line *line = list_at<sheet_line>(lines, i);
            // Lines numbered at or beyond the table size are left out of the table.
            if (line->line < size) table[line->line] = line->layout;
        }
    }
    bool make_tables() {
        // The () zeroes every entry, so a row or column with no line reads as null.
        rows = new (std::nothrow) sheet_cell_layout *[row_count]();
        columns = new (std::nothrow) sheet_cell_layout *[column_count]();
        // If one allocation fails, the destructor still deletes whichever table was made.
        if (!rows || !columns) return false;
        fill(rows, row_count, row_defaults);
        fill(columns, column_count, column_defaults);
        return true;
    }
    ~starting_layouts() {
        delete[] rows;
        delete[] columns;
    }
    // A row's line takes precedence over a column's line, which takes precedence over the
    // worksheet default.
    sheet_cell_layout *find(uint32_t row, uint32_t column) const {
        if (!rows || !columns)
            return find_default_cell_layout(row_defaults, column_defaults, worksheet_default, row,
                                            column);
        // row and column come from read_cell_position's masks, so both stay below the table sizes.
        if (rows[row]) return rows[row];
        if (columns[column]) return columns[column];
        return worksheet_default;
    }
};

// The position is three little-endian bytes: bits 0–1 are flags, 2–9 the column, 10–23 the row.
// For example, bytes 14 0C 00 give p = 0x0C14, column 0x05 and row 3.
status_code read_cell_position(const buffer *b, int level, uint32_t offset, sheet_cell *cell) {
    status_code status;
    report_progress(level, offset, "Going to read the cell position");
    uint32_t p = 0;
    for (uint32_t i = 0; i < 3; i++) {
        p |= static_cast<uint32_t>(read_byte(b, level, offset + i, &status)) << (8 * i);
        RETURN_IF_FAILED(status);
    }
    cell->column = (p >> 2) & 0xFF;
    cell->row = (p >> 10) & 0x3FFF;
    report_debug(level, offset, "Cell position is col:%02x row:%04x", cell->column, cell->row);
    // Set flag bits only draw a warning.
    if (p & 0x03) {
        report_warning(level, offset, "Unknown flags in cell position (ignored)");
        report_debug(level, offset, "Flags: %02x", p & 0x03);
    }
    return STATUS_OK;
}

// The value of the cell's type at offset; its length is added to *at.
status_code read_cell_value(const buffer *b, int level, uint32_t offset, sheet_cell *cell,
                            uint32_t *length) {
    status_code status = STATUS_OK;
    switch (cell->type) {
    case CELL_TYPE_BLANK:
        report_debug(level, offset, "Cell type is blank: no value given.");
        *length = 0;
        return STATUS_OK;
    case CELL_TYPE_INTEGER:
        report_progress(level, offset, "Going to read an integer");
        cell->value.integer = static_cast<int32_t>(read_long(b, level, offset, &status));
        RETURN_IF_FAILED(status);
        report_debug(level, offset, "Cell contents: %d", cell->value.integer);
        *length = 4;
        return STATUS_OK;
    case CELL_TYPE_BOOL:
        report_progress(level, offset, "Going to read a boolean");
        // read_bool sets *length itself; so do the float and string readers below.
        RETURN_IF_FAILED(read_bool(b, level, offset, length, &cell->value.boolean));
        report_debug(level, offset, "Cell contents: %01x", cell->value.boolean);
        return STATUS_OK;
    case CELL_TYPE_ERROR: {
        report_progress(level, offset, "Going to read the error code");
        uint16_t code = read_word(b, level, offset, &status);
        RETURN_IF_FAILED(status);
        // Codes above 7 are replaced by 0.
        if (code > 7) {
            report_warning(level, offset, "Unknown error code (default assumed)");
            report_debug(level, offset, "Error code: %04x", code);
            code = 0;
        }
        cell->value.error = static_cast<uint8_t>(code);
        report_debug(level, offset, "Cell contents: %04x", cell->value.error);
        *length = 2;
        return STATUS_OK;
    }
    case CELL_TYPE_FLOAT:
        report_progress(level, offset, "Going to read a float");
        cell->value.number = read_float(b, level, offset, length, &status);
        RETURN_IF_FAILED(status);
        report_debug(level, offset, "Cell contents: %f", cell->value.number);
        return STATUS_OK;
    case CELL_TYPE_STRING:
        report_progress(level, offset, "Going to read a string");
        cell->value.string = read_string(b, level, offset, length, &status);
        RETURN_IF_FAILED(status);
        report_debug(level, offset, "Cell contents: `%s'", cell->value.string);
        return STATUS_OK;
    default:
        // The type has 3 bits, and any value without a case fails the cell.
        report_warning(level, offset, "Unknown Sheet Cell type: %02x", cell->type);
        return STATUS_BAD_DATA;
    }
}

status_code read_cell_parts(const buffer *b, int level, uint32_t offset,
                            const starting_layouts &starts, sheet_cell *cell, uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    RETURN_IF_FAILED(read_cell_position(b, l2, offset, cell));
    report_progress(l2, offset + 3, "Going to read the cell type");
    // In the type byte, bits 5–7 are the type, bit 4 marks an own layout, and bit 3 a calculated
    // cell. For example, 0x58 is a type 2 cell with its own layout and a formula reference.
    uint8_t type_byte = read_byte(b, l2, offset + 3, &status);
    RETURN_IF_FAILED(status);
    // The type stays blank until its value is read, so that a cell that
    // fails early releases no string it does not hold.
    uint8_t type = type_byte >> 5;
    cell->calculated = (type_byte >> 3) & 1;
    bool own_layout = (type_byte >> 4) & 1;
    report_progress(l2, offset + 4, "Going to read the cell value");
    // The value is read into a temporary carrying the type, then copied into the cell.
    sheet_cell probe{};
    probe.type = type;
    uint32_t value_length = 0;
    status = read_cell_value(b, l2, offset + 4, &probe, &value_length);
    cell->value = probe.value;
    // A string type is set even on failure, so free_sheet_cell_contents releases whatever
    // read_string left in value.string.
    if (status == STATUS_OK || type == CELL_TYPE_STRING) cell->type = type;
    RETURN_IF_FAILED(status);
    // at tracks the absolute offset of the next unread byte.
    uint32_t at = offset + 4 + value_length;
    // The starting layout depends on the position, which is already read.
    sheet_cell_layout *start = starts.find(cell->row, cell->column);
    if (own_layout) {
        uint32_t layout_length = 0;
        RETURN_IF_FAILED(
            read_derived_sheet_cell_layout(b, l2, at, &layout_length, start, &cell->layout));
        at += layout_length;
    } else {
        // Without an own layout, the cell shares the starting layout and consumes no bytes for it.
        cell->layout = share_sheet_cell_layout(start);
    }
    if (cell->calculated) {
        uint32_t indicator = 0;
        report_progress(l2, at, "Going to read the cell formula reference");
        // The formula reference has a variable length; indicator receives its byte count.
        cell->formula_reference = read_x_length_indicator(b, l2, at, &indicator, &status);
        RETURN_IF_FAILED(status);
        report_debug(l2, at, "Cell formula reference: %d",
                     static_cast<int>(cell->formula_reference));
        at += indicator;
    }
    *consumed = at - offset;
    // at - 1 is the cell's last byte.
    report_progress(level, at - 1, "End of sheet cell structure (total length: %08x)", *consumed);
    return STATUS_OK;
}

status_code read_cell(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      sheet_cell **result, const starting_layouts &starts) {
    return read_sheet_record(b, level, offset, "Going to read a sheet cell structure", free_sheet_cell,
                           "Reading of Sheet Cell Structure failed", length, result,
                           [&](sheet_cell *cell, uint32_t *consumed) -> status_code {
                               return read_cell_parts(b, level, offset, starts, cell, consumed);
                           });
}

}  // namespace

status_code read_sheet_cell(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_cell **result, sheet_cell_layout *worksheet_default,
                            const list *row_defaults, const list *column_defaults) {
    // A single cell builds no tables, so find walks the lists.
    starting_layouts starts{row_defaults, column_defaults, worksheet_default};
    return read_cell(b, level, offset, length, result, starts);
}

status_code read_sheet_cell_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *worksheet_default,
                                 const list *row_defaults, const list *column_defaults) {
    return read_new_list(
        b, level, offset, "Going to read the sheet cell list", sizeof(sheet_cell),
        free_sheet_cell_list, "Reading of Sheet Cells List failed", length, result,
        [&](list *cells, uint32_t *consumed) -> status_code {
            const char *warning = "Sheet cell list initial byte unknown value (ignored)";
            // The list starts with two bytes, expected to be 2 and 0.
            RETURN_IF_FAILED(read_expected_byte(b, level + 2, offset, 2, "byte", warning));
            RETURN_IF_FAILED(read_expected_byte(b, level + 2, offset + 1, 0, "byte", warning));
            uint32_t count = 0, indicator = 0;
            RETURN_IF_FAILED(read_list_count(b, level + 2, offset + 2,
                                             "Going to read the number of defined cells",
                                             "Number of defined cells", &count, &indicator));
            // The cells follow directly after the count indicator.
            uint32_t at = offset + 2 + indicator;
            report_progress(level + 2, at, "Going to read all cells");
            starting_layouts starts{row_defaults, column_defaults, worksheet_default};
            // Tables are built only when there are cells and more than 32 lines in total. For
            // example, 20 row lines and 20 column lines make 40, so the 16384 + 256 pointers are
            // filled once. With fewer lines, each cell walks the lists.
            if (count > 0 && get_list_length(row_defaults) + get_list_length(column_defaults) >
                                 lines_walked_per_cell &&
                !starts.make_tables())
                return STATUS_NO_MEMORY;
            for (uint32_t i = 0; i < count; i++) {
                report_progress(level + 3, at, "Going to read cell %d", static_cast<int>(i));
                sheet_cell *cell = nullptr;
                uint32_t cell_length = 0;
                // Cells lie back to back, so each cell's length moves at to the next one.
                RETURN_IF_FAILED(read_cell(b, level + 3, at, &cell_length, &cell, starts));
                RETURN_IF_FAILED(move_record_into_list(cells, cell, free_sheet_cell));
                // at already holds the offset of the next cell.
                at += cell_length;
            }
            *consumed = at - offset;
            report_progress(level, at - 1, "End of sheet cell list (total length: %08x)",
                            *consumed);
            return STATUS_OK;
        });
}

void free_sheet_cell_contents(sheet_cell *cell) {
    if (!cell) return;
    free_sheet_cell_layout(cell->layout);
    // Only a string-typed cell owns its value, which is why read_cell_parts sets the type only
    // once the value is read.
    if (cell->type == CELL_TYPE_STRING) free(cell->value.string);
    *cell = sheet_cell{};
}

void free_sheet_cell(sheet_cell *cell) {
    free_sheet_cell_contents(cell);
    delete cell;
}

void free_sheet_cell_list(list *cells) {
    // Only each cell's contents are released here; the records themselves are elements of the
    // list.
    free_list_and_elements(
        cells, [](void *cell) { free_sheet_cell_contents(static_cast<sheet_cell *>(cell)); });
}
