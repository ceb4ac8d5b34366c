// The character layout: colours, size, attributes and font of a run of text.
// Every layout of the document model starts as the default below or as a
// copy of another; layout codes lists then change it one property at a time.
//
// Shared layouts. A layout that many records take unchanged (a style's, a
// paragraph type's, a run format that repeats) is kept once: each record
// holds a share (share_character_layout, share_paragraph_layout), and a
// codes list is applied through apply_character_layout_list or
// apply_paragraph_layout_list (layout_codes.h), which replaces the share by a
// copy of the record's own at the first code that changes something. So a
// record that takes a layout unchanged costs no copy, and a layout that codes
// change is never shared. Every holder releases its share with the usual
// release routine (free_character_layout, free_paragraph_layout); the last
// release frees the layout. Readers of new records that hold layouts (a
// sheet cell's layout, a row's or column's default) do the same:
//
//     cell->character = share_character_layout(base->character);
//     RETURN_IF_FAILED(next_part(c, apply_character_layout_list, &cell->character));
//
// Writers read layouts as before and make copies of their own with
// clone_character_layout, which shares nothing.
#pragma once

#include <cstdint>

#include "text/layout_parts.h"

enum super_sub : uint8_t {
    SUPER_SUB_NONE = 0,
    SUPER_SUB_SUPERSCRIPT = 1,
    SUPER_SUB_SUBSCRIPT = 2,
};

// The pointers first, then the 32-bit fields, then the bytes, which leaves
// the least padding: a text may hold one for nearly every run.
struct character_layout {
    struct color *color;  // text colour
    struct color *background_color;
    struct font *font;
    float font_size;  // points
    mutable uint32_t shares;  // owners beside the first (see share_character_layout)
    uint8_t italic;
    uint8_t bold;
    uint8_t super_sub;
    uint8_t underline;
    uint8_t strikethrough;
};

// Black Times New Roman (serif) of 10 points on white, no attributes.
character_layout *new_default_character_layout();
// A deep copy: a layout of the caller's own, sharing nothing.
character_layout *clone_character_layout(const character_layout *layout);
// The copy that a reader makes of a shared layout before layout codes change
// it: its own in everything but the font, which it shares until a font code
// replaces it (see share_font).
character_layout *copy_character_layout_for_change(const character_layout *layout);
// Another owner of the same layout. The readers give every paragraph and run
// that takes a layout unchanged a share of it instead of a copy, and copy a
// shared layout before layout codes change it, so that a layout that is
// shared is never changed. Each owner releases its share with
// free_character_layout; the last release frees the layout.
character_layout *share_character_layout(const character_layout *layout);
void free_character_layout(character_layout *layout);
void set_layout_font(character_layout *layout, font *f);
int compare_character_layout(const character_layout *a, const character_layout *b);
