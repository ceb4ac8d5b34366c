// Default, copy, release and comparison of character layouts. A layout is
// made in one block with its two colours, which codes change in place; its
// font is a record of its own, which the copy of a layout that codes are
// about to change shares (copy_character_layout_for_change), so that such a
// copy costs one record of 56 bytes instead of five. Blocks and fonts are
// records (common/record_arena.h): a parse's come from its arena.
#include "text/character_layout.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/record_arena.h"

namespace {

struct character_block {
    character_layout layout;  // first: the layout's address is the block's
    color text_color;
    color background_color;
};

character_block *block_of(const character_layout *layout) {
    return reinterpret_cast<character_block *>(const_cast<character_layout *>(layout));
}

bool lies_in_block(const character_layout *layout, const void *part) {
    return lies_in_part_block(layout, sizeof(character_block), part);
}

// A layout of the scalars of fields, with copies of its colours and the font
// given (taken over); none when memory is exhausted, the font then left to
// the caller.
character_layout *new_block(const character_layout &fields, font *f) {
    void *memory = allocate_record(sizeof(character_block));
    if (!memory) return nullptr;
    character_block *b =
        new (memory) character_block{fields, *fields.color, *fields.background_color};
    b->layout.color = &b->text_color;
    b->layout.background_color = &b->background_color;
    b->layout.font = f;
    b->layout.shares = 0;
    return &b->layout;
}

character_layout *new_block_or_release(const character_layout &fields, font *f) {
    if (!f) return nullptr;
    character_layout *layout = new_block(fields, f);
    if (!layout) free_font(f);
    return layout;
}

}  // namespace

void set_layout_font(character_layout *layout, font *f) {
    free_font(layout->font);
    layout->font = f;
}

character_layout *new_default_character_layout() {
    color black{0, 0, 0}, white{255, 255, 255};
    character_layout fields{};
    fields.color = &black;
    fields.background_color = &white;
    fields.font_size = 10.0f;
    return new_block_or_release(fields, new_font("Times New Roman", SCREEN_FONT_SERIF));
}

character_layout *clone_character_layout(const character_layout *layout) {
    return new_block_or_release(*layout, clone_font(layout->font));
}

character_layout *copy_character_layout_for_change(const character_layout *layout) {
    return new_block_or_release(*layout, share_font(layout->font));
}

// The count of owners is no part of the layout's value: sharing changes
// nothing that an owner reads, and no owner changes a shared layout.
character_layout *share_character_layout(const character_layout *layout) {
    layout->shares++;
    return const_cast<character_layout *>(layout);
}

void free_character_layout(character_layout *layout) {
    if (!layout) return;
    if (layout->shares) {
        layout->shares--;
        return;
    }
    if (!lies_in_block(layout, layout->color)) free_color(layout->color);
    if (!lies_in_block(layout, layout->background_color)) free_color(layout->background_color);
    free_font(layout->font);
    release_record(block_of(layout), sizeof(character_block));
}

int compare_character_layout(const character_layout *a, const character_layout *b) {
    if (!a || !b) return 1;
    if (a == b) return 0;
    return a->font_size != b->font_size || a->italic != b->italic || a->bold != b->bold ||
           a->super_sub != b->super_sub || a->underline != b->underline ||
           a->strikethrough != b->strikethrough || compare_color(a->color, b->color) ||
           compare_color(a->background_color, b->background_color) ||
           compare_font(a->font, b->font);
}
