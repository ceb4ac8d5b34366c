// The paragraph layout: indents, justification, spacing, keep flags, bullet,
// borders and tabs of a paragraph, with its default, copy, release and
// comparison.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "text/layout_parts.h"

enum horizontal_justify : uint8_t {
    JUSTIFY_LEFT = 0,
    JUSTIFY_CENTER = 1,
    JUSTIFY_RIGHT = 2,
    JUSTIFY_FULL = 3,
};

// The pointers first, then the floats, then the bytes: a document whose
// paragraphs each have layout codes of their own holds one of these for
// nearly every paragraph, and this order leaves no padding.
struct paragraph_layout {
    struct color *background_color;
    struct bullet *bullet;
    struct border *left_border;
    struct border *right_border;
    struct border *top_border;
    struct border *bottom_border;
    tab_settings *tabs;
    float indent_left;        // centimetres
    float indent_right;       // centimetres
    float indent_first_line;  // centimetres
    float linespacing;        // points
    float top_space;          // points
    float bottom_space;       // points
    float border_distance;    // centimetres
    mutable uint32_t shares;  // owners beside the first (see share_paragraph_layout)
    uint8_t horizontal_justify;
    uint8_t vertical_justify;  // 0, 1 or 2; nothing interprets it
    uint8_t linespacing_exact;
    uint8_t on_one_page;
    uint8_t together_with;
    uint8_t on_next_page;
    uint8_t no_widow_protection;
    uint8_t wrap_to_fit_cell_limits;
};

// Left-justified, 10-point spacing, no bullet shown, no borders, standard
// tabs every 0.64 cm and no extra tabs (an empty list of its own).
paragraph_layout *new_default_paragraph_layout();
// A deep copy: a layout of the caller's own, sharing nothing.
paragraph_layout *clone_paragraph_layout(const paragraph_layout *layout);
// The copy that a reader makes of a shared layout before layout codes change
// it: its own in everything but the bullet, the borders and the tab
// settings, which it shares until a code changes them (see own_bullet,
// own_border and share_tab_settings).
paragraph_layout *copy_paragraph_layout_for_change(const paragraph_layout *layout);
// A layout of the value of fields for a reader that worked it out from base
// (a layout made by these routines): it shares base's bullet and each side
// of its frame where the flags say that they are base's unchanged and holds
// copies of those of fields otherwise (own_sides: one bit a side, left,
// right, top and bottom from the lowest), and takes the tab settings over
// (released when no layout can be had). None when memory is exhausted.
paragraph_layout *new_paragraph_layout_from(const paragraph_layout &fields,
                                            const paragraph_layout *base, bool own_bullet,
                                            unsigned own_sides, tab_settings *tabs);
// Another owner of the same layout, as share_character_layout.
paragraph_layout *share_paragraph_layout(const paragraph_layout *layout);
void free_paragraph_layout(paragraph_layout *layout);
// The bullet and a side of the frame (a border member of the layout) of a
// layout of the caller's own made its own too before a code changes them:
// the copy that a reader makes of a shared layout shares them with the
// layout it copies. STATUS_NO_MEMORY when the copy cannot be had, the
// layout unchanged.
status_code own_bullet(paragraph_layout *layout);
status_code own_border(border *&side);
void set_bullet_font(paragraph_layout *layout, font *f);
// linespacing_exact and wrap_to_fit_cell_limits take no part.
int compare_paragraph_layout(const paragraph_layout *a, const paragraph_layout *b);
