// The paragraph of a text, its character runs and the paragraph list that a
// Text section becomes; with their release routines. Paragraph texts are the
// raw bytes of the file; consumers take a paragraph's length as the string
// length of its text.
#pragma once

#include <cstdint>

#include "character_layout.h"
#include "list.h"
#include "paragraph_layout.h"
#include "status.h"

// One character run of a paragraph.
struct in_line_layout {
    character_layout *layout;
    uint32_t length;  // characters of the paragraph's text it covers
};

// Nothing fills replacements; the record has no fields of its own.
struct replacement {
    uint8_t unused;
};

struct paragraph {
    char *text;  // NUL-terminated, without the 0x06 that ended it
    character_layout *base_character;
    paragraph_layout *base_paragraph;
    int16_t base_style;  // 0 the normal style, 1 to 255 a named style
    list *in_lines;      // of in_line_layout, in text order
    list *replacements;  // of replacement, always empty
};

// Gives a paragraph holding only its text what every finished paragraph
// has: default layouts, style 0 and two empty lists.
status_code complete_paragraph(paragraph *p);

list *new_empty_paragraph_list();

void free_in_line_layout(in_line_layout *run);
void free_in_line_layout_contents(void *run);
void free_in_line_layout_list(list *runs);
void free_paragraph(paragraph *p);
void free_paragraph_contents(void *p);
void free_paragraph_list(list *paragraphs);
