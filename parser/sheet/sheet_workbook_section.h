// The Sheet Workbook Section: the workbook's formulas, worksheets and
// variables, its info section and (optionally) its name section; and its
// reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"
#include "sheet/sheet_info_section.h"
#include "sheet/sheet_name_section.h"

struct sheet_workbook_section {
    list *formulas;    // a formula_list
    list *worksheets;  // of sheet_worksheet
    list *variables;   // of sheet_variable
    sheet_info_section *info;
    sheet_name_section *name;  // none unless the workbook's initial byte is 0x04
};

// 17 bytes, 21 with a name section.
status_code read_sheet_workbook_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_workbook_section **result);

sheet_workbook_section *new_empty_sheet_workbook_section();
void free_sheet_workbook_section(sheet_workbook_section *section);
