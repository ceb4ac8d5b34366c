// The Sheet Grid Section of a worksheet: how the grid is shown, frozen rows
// and columns, the visible area, default row height and column width with
// the rows and columns that differ, and the manual breaks; and its readers.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"

struct sheet_grid_section {
    uint8_t show_column_titles;
    uint8_t show_row_titles;
    uint8_t show_vertical_grid;
    uint8_t show_horizontal_grid;
    uint8_t freeze_rows;
    uint8_t freeze_columns;
    uint32_t frozen_rows;  // the four frozen fields are 0 when nothing is frozen
    uint32_t frozen_columns;
    uint32_t first_unfrozen_row;
    uint32_t first_unfrozen_column;
    uint8_t show_page_breaks;
    uint32_t first_visible_row;
    uint32_t first_visible_column;
    uint32_t last_visible_row;
    uint32_t last_visible_column;
    float default_row_height;    // centimetres
    float default_column_width;  // centimetres
    list *row_heights;           // of sheet_grid_size
    list *column_widths;         // of sheet_grid_size
    list *row_breaks;            // of u32
    list *column_breaks;         // of u32
};

struct sheet_grid_size {
    uint32_t line;  // row or column number
    float size;     // centimetres
};

// 55 bytes plus the four lists, 16 more when rows or columns are frozen.
status_code read_sheet_grid_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_grid_section **result);
status_code read_sheet_grid_size_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, list **result);
status_code read_sheet_grid_size(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 sheet_grid_size **result);
status_code read_sheet_grid_break_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, list **result);

void free_sheet_grid_section(sheet_grid_section *grid);
void free_sheet_grid_size(sheet_grid_size *size);
void free_sheet_grid_size_list(list *sizes);
void free_sheet_grid_break_list(list *breaks);
