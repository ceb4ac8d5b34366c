// The Sheet Status Section: the display settings stored with a workbook
// (cursor, graph shown, toolbars, scrollbars, display sizes); and its reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct sheet_status_section {
    uint8_t show_graph;
    uint32_t cursor_row;
    uint32_t cursor_column;
    uint8_t show_top_sheet_toolbar;
    uint8_t show_side_sheet_toolbar;
    uint8_t show_top_graph_toolbar;
    uint8_t show_side_graph_toolbar;
    uint32_t sheet_display_size;
    uint32_t graph_display_size;
    uint8_t horizontal_scrollbar;  // 0, 1 or 2
    uint8_t vertical_scrollbar;    // 0, 1 or 2
};

// 21 bytes.
status_code read_sheet_status_section(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, sheet_status_section **result);

sheet_status_section *new_empty_sheet_status_section();
void free_sheet_status_section(sheet_status_section *section);
