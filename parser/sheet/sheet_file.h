// The Sheet file: its document record, the Sheet Status Section, the Sheet
// Workbook Section with its info and name sections, and their readers. The
// file reader finds the Status, Application ID, Page Layout and Sheet
// Workbook sections through the section table and reads them in that order.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "text/page_layout_section.h"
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

struct sheet_info_section {
    uint8_t auto_recalculation;
};

struct sheet_name_section {
    char *name;  // owned, NUL-terminated raw bytes
};

struct sheet_workbook_section {
    list *formulas;    // a formula_list
    list *worksheets;  // of sheet_worksheet
    list *variables;   // of sheet_variable
    sheet_info_section *info;
    sheet_name_section *name;  // none unless the workbook's initial byte is 0x04
};

struct sheet_file {
    page_layout_section *page_layout;
    sheet_status_section *status;
    sheet_workbook_section *workbook;
};

// offset: where the u32 that locates the section table lies (16).
status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result);
// 21 bytes.
status_code read_sheet_status_section(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, sheet_status_section **result);
// 17 bytes, 21 with a name section.
status_code read_sheet_workbook_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_workbook_section **result);
status_code read_sheet_info_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_info_section **result);
status_code read_sheet_name_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_name_section **result);

sheet_file *new_empty_sheet_file();
sheet_status_section *new_empty_sheet_status_section();
sheet_workbook_section *new_empty_sheet_workbook_section();

void free_sheet_file(sheet_file *file);
void free_sheet_status_section(sheet_status_section *section);
void free_sheet_workbook_section(sheet_workbook_section *section);
void free_sheet_info_section(sheet_info_section *section);
void free_sheet_name_section(sheet_name_section *section);
