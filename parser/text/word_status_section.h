// The Word Status section: the display settings stored with a Word document
// (hidden characters shown, pictures and graphs in full, toolbars, fitting
// lines to the screen, cursor position and display size); and its reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct word_status_section {
    uint8_t show_tabs;
    uint8_t show_spaces;
    uint8_t show_paragraph_ends;
    uint8_t show_line_breaks;
    uint8_t show_hard_minus;
    uint8_t show_hard_space;
    uint8_t show_full_pictures;
    uint8_t show_full_graphs;
    uint8_t show_top_toolbar;
    uint8_t show_side_toolbar;
    uint8_t fit_lines_to_screen;
    uint32_t cursor_position;
    uint32_t display_size;
};

// 14 bytes on success.
status_code read_word_status_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_status_section **result);

word_status_section *new_empty_word_status_section();
void free_word_status_section(word_status_section *section);
