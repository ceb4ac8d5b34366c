// Row and column defaults of a worksheet: a line (the row or column number
// and its cell layout) and the list of lines, with their readers.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "sheet/sheet_cell_layout.h"
#include "common/status.h"

struct sheet_line {
    uint32_t line;              // row or column number
    sheet_cell_layout *layout;  // the worksheet default with the line's codes applied
};

// base: the worksheet's default cell layout, from which each line starts.
status_code read_sheet_line_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *base);
status_code read_sheet_line(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_line **result, sheet_cell_layout *base);

void free_sheet_line(sheet_line *line);
void free_sheet_line_contents(sheet_line *line);
void free_sheet_line_list(list *lines);
