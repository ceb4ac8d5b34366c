// Reader of the Layout section, which says how the paragraphs of a text look:
// paragraph types, one paragraph element per paragraph (a type, or a style
// and layout codes of its own) and the character runs of each paragraph.
// It changes a paragraph list that the Text section reader made. The styled
// form (Word files) names styles of the style sheet; the styleless form
// (TextEd sections) is read against a sheet built from two base layouts.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "common/list.h"
#include "text/paragraph_layout.h"
#include "common/status.h"
#include "text/word_styles_section.h"

enum layout_section_type : uint16_t {
    LAYOUT_SECTION_STYLELESS = 0,
    LAYOUT_SECTION_STYLED = 1,
};

enum inline_element_type : uint8_t {
    INLINE_ELEMENT_PLAIN = 0,
    INLINE_ELEMENT_OBJECT = 1,  // followed by 16 bytes of object data, skipped
};

// A paragraph type: lives only while a Layout section is read.
struct paragraph_type {
    uint32_t id;
    int16_t base_style;
    character_layout *character;
    paragraph_layout *paragraph;
};

// On failure the changes already made to the paragraphs stay; callers
// release the list.
status_code read_layout_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                list *paragraphs, const word_styles_section *styles, int styled);
status_code read_styled_layout_section(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, list *paragraphs,
                                       const word_styles_section *styles);
// The base layouts stay the caller's.
status_code read_styleless_layout_section(const buffer *b, int level, uint32_t offset,
                                          uint32_t *length, list *paragraphs,
                                          const character_layout *base_character,
                                          const paragraph_layout *base_paragraph);

void free_paragraph_type_contents(void *type);
