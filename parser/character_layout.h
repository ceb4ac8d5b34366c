// The character layout: colours, size, attributes and font of a run of text.
// Every layout of the document model starts as the default below or as a
// copy of another; layout codes lists then change it one property at a time.
#pragma once

#include <cstdint>

#include "layout_parts.h"

enum super_sub : uint8_t {
    SUPER_SUB_NONE = 0,
    SUPER_SUB_SUPERSCRIPT = 1,
    SUPER_SUB_SUBSCRIPT = 2,
};

struct character_layout {
    struct color *color;  // text colour
    struct color *background_color;
    float font_size;  // points
    uint8_t italic;
    uint8_t bold;
    uint8_t super_sub;
    uint8_t underline;
    uint8_t strikethrough;
    struct font *font;
};

// Black Times New Roman (serif) of 10 points on white, no attributes.
character_layout *new_default_character_layout();
character_layout *clone_character_layout(const character_layout *layout);
void free_character_layout(character_layout *layout);
int compare_character_layout(const character_layout *a, const character_layout *b);
