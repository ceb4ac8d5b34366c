// Default, copy, release and comparison of character layouts. A layout is
// made in one block with the parts it is made with: its two colours, its
// font and the font's name behind the block. A copy thus costs one
// allocation instead of five. Layout codes change the colours in place and
// give the layout a font of its own block (set_layout_font); the release
// frees the block and every part that does not lie in it.
#include "text/character_layout.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct character_block {
    character_layout layout;  // first: the layout's address is the block's
    color text_color;
    color background_color;
    struct font font;
    // The font's name follows the block.
};

character_block *block_of(const character_layout *layout) {
    return reinterpret_cast<character_block *>(const_cast<character_layout *>(layout));
}

// A layout of the scalars of fields with copies of the parts given, in one
// block; none when memory is exhausted.
character_layout *new_block(const character_layout &fields, const color &text_color,
                            const color &background_color, const font &f) {
    size_t name_size = strlen(f.name) + 1;
    void *memory = malloc(sizeof(character_block) + name_size);
    if (!memory) return nullptr;
    character_block *b = new (memory) character_block{fields, text_color, background_color, f};
    b->font.name = static_cast<char *>(memory) + sizeof(character_block);
    memcpy(b->font.name, f.name, name_size);
    b->layout.color = &b->text_color;
    b->layout.background_color = &b->background_color;
    b->layout.font = &b->font;
    b->layout.shares = 0;
    return &b->layout;
}

}  // namespace

bool lies_in_block(const character_layout *layout, const void *part) {
    return lies_in_part_block(layout, sizeof(character_block), part);
}

void set_layout_font(character_layout *layout, font *f) {
    if (!lies_in_block(layout, layout->font)) free_font(layout->font);
    layout->font = f;
}

character_layout *new_default_character_layout() {
    character_layout fields{};
    fields.font_size = 10.0f;
    char name[] = "Times New Roman";
    return new_block(fields, color{0, 0, 0}, color{255, 255, 255}, font{name, SCREEN_FONT_SERIF});
}

character_layout *clone_character_layout(const character_layout *layout) {
    return new_block(*layout, *layout->color, *layout->background_color, *layout->font);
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
    if (!lies_in_block(layout, layout->font)) free_font(layout->font);
    free(block_of(layout));
}

int compare_character_layout(const character_layout *a, const character_layout *b) {
    if (!a || !b) return 1;
    return a->font_size != b->font_size || a->italic != b->italic || a->bold != b->bold ||
           a->super_sub != b->super_sub || a->underline != b->underline ||
           a->strikethrough != b->strikethrough || compare_color(a->color, b->color) ||
           compare_color(a->background_color, b->background_color) ||
           compare_font(a->font, b->font);
}
