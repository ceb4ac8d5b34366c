// The Section Table Section: the index of a Word, TextEd, Sheet or Sketch
// file's sections, as {id, absolute offset} entries in file order.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/section_id.h"
#include "common/status.h"

struct section_table_entry {
    uint32_t id;      // a section_id
    uint32_t offset;  // absolute file offset of the section
};

// A list of section_table_entry.
using section_table_section = list;

status_code read_section_table_section(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, section_table_section **result);
void free_section_table_section(section_table_section *table);
