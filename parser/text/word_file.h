// The Word file: its document record and its reader, which finds the Word
// Status, Application ID, Page Layout, Word Styles, Text and (optional)
// Layout sections through the section table and reads them in that order.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "text/page_layout_section.h"
#include "common/status.h"
#include "text/word_status_section.h"
#include "text/word_styles_section.h"

struct word_file {
    page_layout_section *page_layout;
    list *paragraphs;  // a paragraph list
    word_status_section *status;
    word_styles_section *styles;
};

// offset: where the u32 that locates the section table lies (16).
status_code read_word_file(const buffer *b, int level, uint32_t offset, word_file **result);

word_file *new_empty_word_file();
void free_word_file(word_file *file);
