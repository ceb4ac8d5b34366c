// The Page Layout section of Word, TextEd and Sheet files: first page
// number, header and footer distances, margins, page header and footer,
// page size and orientation; and its readers.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "text/paragraph_layout.h"
#include "common/status.h"
#include "text/texted_section.h"

// A page header or footer.
struct page_header {
    uint8_t on_first_page;
    paragraph_layout *base_paragraph;
    character_layout *base_character;
    texted_section *text;  // none when the header has no content
};

struct page_layout_section {
    int32_t first_page_number;
    float header_distance;  // centimetres, like every length below
    float footer_distance;
    float left_margin;
    float right_margin;
    float top_margin;
    float bottom_margin;
    float page_width;
    float page_height;
    page_header *header;
    page_header *footer;
    uint8_t landscape;
};

status_code read_page_header(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             page_header **result);
status_code read_page_layout_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, page_layout_section **result);

page_header *new_empty_page_header();
page_layout_section *new_empty_page_layout_section();
void free_page_header(page_header *header);
void free_page_layout_section(page_layout_section *section);
