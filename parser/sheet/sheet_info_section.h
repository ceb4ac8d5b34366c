// The Sheet Info Section of a workbook: whether it recalculates
// automatically; and its reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct sheet_info_section {
    uint8_t auto_recalculation;
};

status_code read_sheet_info_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_info_section **result);
void free_sheet_info_section(sheet_info_section *section);
