// The Sheet file: its document record and its reader, which finds the
// Status, Application ID, Page Layout and Sheet Workbook sections through the
// section table and reads them in that order.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"
#include "sheet/sheet_status_section.h"
#include "sheet/sheet_workbook_section.h"
#include "text/page_layout_section.h"

struct sheet_file {
    page_layout_section *page_layout;
    sheet_status_section *status;
    sheet_workbook_section *workbook;
};

// offset: where the u32 that locates the section table lies (16).
status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result);

sheet_file *new_empty_sheet_file();
void free_sheet_file(sheet_file *file);
