// The cell list reader and the Sheet Cell Structure: packed position, type
// byte, the value of each type, the starting layout with the cell's own
// codes, and the formula reference of a calculated cell.
#include "sheet/sheet_cell.h"

#include <cstdlib>
#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_line.h"
#include "sheet/sheet_reading.h"

namespace {

constexpr uint32_t row_count = 1u << 14;    // rows are 14 bits of the position
constexpr uint32_t column_count = 1u << 8;  // columns 8 bits
// Up to this many lines a cell's starting layout is found by walking them.
constexpr uint32_t lines_walked_per_cell = 32;

// Where each cell's layout starts: the same answers as
// find_default_cell_layout, looked up in a table made once per cell list,
// so that a list of many cells under many lines stays linear.
struct starting_layouts {
    const list *row_defaults;
    const list *column_defaults;
    sheet_cell_layout *worksheet_default;
    sheet_cell_layout **rows = nullptr;     // row_count entries, or none
    sheet_cell_layout **columns = nullptr;  // column_count entries, or none

    // The earliest line of each number wins, as in the walk of the lists.
    static void fill(sheet_cell_layout **table, uint32_t size, const list *lines) {
        for (uint32_t i = get_list_length(lines); i-- > 0;) {
            const sheet_line *line = list_at<sheet_line>(lines, i);
            if (line->line < size) table[line->line] = line->layout;
        }
    }
    bool make_tables() {
        rows = new (std::nothrow) sheet_cell_layout *[row_count]();
        columns = new (std::nothrow) sheet_cell_layout *[column_count]();
        if (!rows || !columns) return false;
        fill(rows, row_count, row_defaults);
        fill(columns, column_count, column_defaults);
        return true;
    }
    ~starting_layouts() {
        delete[] rows;
        delete[] columns;
    }
    sheet_cell_layout *find(uint32_t row, uint32_t column) const {
        if (!rows || !columns)
            return find_default_cell_layout(row_defaults, column_defaults, worksheet_default, row,
                                            column);
        if (rows[row]) return rows[row];
        if (columns[column]) return columns[column];
        return worksheet_default;
    }
};

status_code read_cell_position(reader_cursor &c, sheet_cell *cell) {
    cursor_progress(c, "Going to read the cell position");
    status_code status = STATUS_OK;
    const uint8_t *bytes = read_bytes(c.b, c.level, c.position, 3, &status);
    if (!bytes) return c.status = status;
    skip_bytes(c, 3);
    uint32_t p = bytes[0] | (bytes[1] << 8) | (static_cast<uint32_t>(bytes[2]) << 16);
    cell->column = (p >> 2) & 0xFF;
    cell->row = (p >> 10) & 0x3FFF;
    cursor_debug(c, "Cell position is col:%02x row:%04x", cell->column, cell->row);
    if (p & 0x03) {
        cursor_warning(c, "Unknown flags in cell position (ignored)");
        cursor_debug(c, "Flags: %02x", p & 0x03);
    }
    return STATUS_OK;
}

// The value of the cell's type.
status_code read_cell_value(reader_cursor &c, sheet_cell *cell) {
    switch (cell->type) {
    case CELL_TYPE_BLANK:
        report_debug(c.level, c.position, "Cell type is blank: no value given.");
        return STATUS_OK;
    case CELL_TYPE_INTEGER:
        cursor_progress(c, "Going to read an integer");
        RETURN_IF_FAILED(next_long(c, &cell->value.integer));
        cursor_debug(c, "Cell contents: %d", cell->value.integer);
        return STATUS_OK;
    case CELL_TYPE_BOOL:
        cursor_progress(c, "Going to read a boolean");
        RETURN_IF_FAILED(next_bool(c, &cell->value.boolean));
        cursor_debug(c, "Cell contents: %01x", cell->value.boolean);
        return STATUS_OK;
    case CELL_TYPE_ERROR: {
        cursor_progress(c, "Going to read the error code");
        uint16_t code = 0;
        RETURN_IF_FAILED(next_word(c, &code));
        if (code > 7) {
            cursor_warning(c, "Unknown error code (default assumed)");
            cursor_debug(c, "Error code: %04x", code);
            code = 0;
        }
        cell->value.error = static_cast<uint8_t>(code);
        cursor_debug(c, "Cell contents: %04x", cell->value.error);
        return STATUS_OK;
    }
    case CELL_TYPE_FLOAT:
        cursor_progress(c, "Going to read a float");
        RETURN_IF_FAILED(next_value(c, read_float, &cell->value.number));
        cursor_debug(c, "Cell contents: %f", cell->value.number);
        return STATUS_OK;
    case CELL_TYPE_STRING:
        cursor_progress(c, "Going to read a string");
        RETURN_IF_FAILED(next_string(c, &cell->value.string));
        cursor_debug(c, "Cell contents: `%s'", cell->value.string);
        return STATUS_OK;
    default:
        report_warning(c.level, c.position, "Unknown Sheet Cell type: %02x", cell->type);
        return STATUS_BAD_DATA;
    }
}

status_code read_cell_parts(int level, const starting_layouts &starts, sheet_cell *cell,
                            reader_cursor &c) {
    RETURN_IF_FAILED(read_cell_position(c, cell));
    cursor_progress(c, "Going to read the cell type");
    uint8_t type_byte = 0;
    RETURN_IF_FAILED(next_byte(c, &type_byte));
    cell->calculated = (type_byte >> 3) & 1;
    bool own_layout = (type_byte >> 4) & 1;
    cursor_progress(c, "Going to read the cell value");
    // The type is the cell's once its value is there (a string's, once the
    // read was tried: it holds none or the text), so that a cell that fails
    // early releases nothing it does not hold.
    sheet_cell value{};
    value.type = type_byte >> 5;
    status_code status = read_cell_value(c, &value);
    cell->value = value.value;
    if (status == STATUS_OK || value.type == CELL_TYPE_STRING) cell->type = value.type;
    RETURN_IF_FAILED(status);
    sheet_cell_layout *start = starts.find(cell->row, cell->column);
    if (own_layout)
        RETURN_IF_FAILED(next_part(c, read_derived_sheet_cell_layout, start, &cell->layout));
    else
        cell->layout = share_sheet_cell_layout(start);
    if (cell->calculated) {
        cursor_progress(c, "Going to read the cell formula reference");
        RETURN_IF_FAILED(next_x_length_indicator(c, &cell->formula_reference));
        cursor_debug(c, "Cell formula reference: %d", static_cast<int>(cell->formula_reference));
    }
    report_sheet_end(level, c, "sheet cell structure");
    return STATUS_OK;
}

status_code read_cell(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      sheet_cell **result, const starting_layouts &starts) {
    return read_sheet_record(b, level, offset, "Going to read a sheet cell structure",
                             free_sheet_cell, "Reading of Sheet Cell Structure failed", length,
                             result, [&](sheet_cell *cell, reader_cursor &c) {
                                 return read_cell_parts(level, starts, cell, c);
                             });
}

}  // namespace

status_code read_sheet_cell(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_cell **result, sheet_cell_layout *worksheet_default,
                            const list *row_defaults, const list *column_defaults) {
    starting_layouts starts{row_defaults, column_defaults, worksheet_default};
    return read_cell(b, level, offset, length, result, starts);
}

status_code read_sheet_cell_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *worksheet_default,
                                 const list *row_defaults, const list *column_defaults) {
    return read_new_list(
        b, level, offset, "Going to read the sheet cell list", sizeof(sheet_cell),
        free_sheet_cell_list, "Reading of Sheet Cells List failed", length, result,
        [&](list *cells, reader_cursor &c) -> status_code {
            const char *warning = "Sheet cell list initial byte unknown value (ignored)";
            RETURN_IF_FAILED(read_expected_byte(c, 2, "byte", warning));
            RETURN_IF_FAILED(read_expected_byte(c, 0, "byte", warning));
            uint32_t count = 0;
            RETURN_IF_FAILED(read_list_count(c, "Going to read the number of defined cells",
                                             "Number of defined cells", &count));
            cursor_progress(c, "Going to read all cells");
            starting_layouts starts{row_defaults, column_defaults, worksheet_default};
            if (count > 0 &&
                get_list_length(row_defaults) + get_list_length(column_defaults) >
                    lines_walked_per_cell &&
                !starts.make_tables())
                return STATUS_NO_MEMORY;
            c.level = level + 3;  // the cells, one level deeper
            for (uint32_t i = 0; i < count; i++) {
                cursor_progress(c, "Going to read cell %d", static_cast<int>(i));
                sheet_cell *cell = nullptr;
                uint32_t cell_length = 0;
                status_code status = read_cell(c.b, c.level, c.position, &cell_length, &cell, starts);
                if (status != STATUS_OK) return c.status = status;
                skip_bytes(c, cell_length);
                RETURN_IF_FAILED(move_record_into_list(cells, cell, free_sheet_cell));
            }
            report_sheet_end(level, c, "sheet cell list");
            return STATUS_OK;
        });
}

void free_sheet_cell_contents(sheet_cell *cell) {
    if (!cell) return;
    free_sheet_cell_layout(cell->layout);
    if (cell->type == CELL_TYPE_STRING) free(cell->value.string);
    *cell = sheet_cell{};
}

void free_sheet_cell(sheet_cell *cell) {
    free_sheet_cell_contents(cell);
    delete cell;
}

void free_sheet_cell_list(list *cells) {
    free_list_and_elements(
        cells, [](void *cell) { free_sheet_cell_contents(static_cast<sheet_cell *>(cell)); });
}
