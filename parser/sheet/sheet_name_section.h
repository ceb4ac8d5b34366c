// The Sheet Name Section: the name a workbook may carry; and its reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct sheet_name_section {
    char *name;  // owned, NUL-terminated raw bytes
};

status_code read_sheet_name_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_name_section **result);
void free_sheet_name_section(sheet_name_section *section);
