// The TextEd file: its document record and its reader, which finds the
// Application ID, Page Layout and TextEd sections through the section table.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/page_layout_section.h"
#include "common/status.h"
#include "text/texted_section.h"

struct texted_file {
    page_layout_section *page_layout;
    texted_section *texted;
};

// offset: where the u32 that locates the section table lies (16).
status_code read_texted_file(const buffer *b, int level, uint32_t offset, texted_file **result);

texted_file *new_empty_texted_file();
void free_texted_file(texted_file *file);
