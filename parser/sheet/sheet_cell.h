// Cells of a worksheet: the cell record with its value by type, its layout
// and formula reference, and the readers of the cell list and of one Sheet
// Cell Structure.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "sheet/sheet_cell_layout.h"
#include "common/status.h"

enum sheet_cell_type : uint8_t {
    CELL_TYPE_BLANK = 0,
    CELL_TYPE_INTEGER = 1,
    CELL_TYPE_BOOL = 2,
    CELL_TYPE_ERROR = 3,
    CELL_TYPE_FLOAT = 4,
    CELL_TYPE_STRING = 5,
};

struct sheet_cell {
    uint16_t column;  // 0 to 255
    uint16_t row;     // 0 to 16383
    uint8_t type;     // a sheet_cell_type
    union {
        int32_t integer;
        uint8_t boolean;  // 0 or 1
        uint8_t error;    // 0 to 7
        double number;
        char *string;  // owned, NUL-terminated raw bytes
    } value;
    sheet_cell_layout *layout;
    uint8_t calculated;          // 1 when the cell has a formula
    uint32_t formula_reference;  // its number in the formula list; 0 when not calculated
};

// The further arguments: the worksheet's default layout and its row and
// column defaults (lists of sheet_line), from which each cell's layout starts.
status_code read_sheet_cell_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *worksheet_default,
                                 const list *row_defaults, const list *column_defaults);
status_code read_sheet_cell(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_cell **result, sheet_cell_layout *worksheet_default,
                            const list *row_defaults, const list *column_defaults);

void free_sheet_cell(sheet_cell *cell);
void free_sheet_cell_contents(sheet_cell *cell);
void free_sheet_cell_list(list *cells);
