// Worksheets of a Sheet workbook: the worksheet record (default cell
// layout, cells, row and column defaults, grid) and the reader of the
// worksheet list, whose elements point at Sheet Worksheet Sections.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "sheet/sheet_cell_layout.h"
#include "sheet/sheet_grid_section.h"
#include "common/status.h"

struct sheet_worksheet {
    sheet_cell_layout *default_layout;
    list *cells;  // of sheet_cell, in file order
    uint8_t flags;          // bit 0 of the stored flags byte
    list *row_defaults;     // of sheet_line
    list *column_defaults;  // of sheet_line
    sheet_grid_section *grid;
};

status_code read_sheet_worksheet_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, list **result);

void free_sheet_worksheet(sheet_worksheet *worksheet);
void free_sheet_worksheet_contents(sheet_worksheet *worksheet);
void free_sheet_worksheet_list(list *worksheets);
