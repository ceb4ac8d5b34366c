// Default, copy, release and comparison of paragraph layouts, each made in
// one block with its parts.
#include "text/paragraph_layout.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A layout and the parts it is made with, in one block: its background
// colour, its bullet with the bullet's colour and font, its four borders with
// their colours, and the bullet font's name behind the block. A copy thus
// costs one allocation instead of fourteen; the tab settings are shared or
// copied on their own. Layout codes change the colours, borders and bullet
// in place and give the bullet a font of its own block (set_bullet_font);
// the release frees the block and every part that does not lie in it.
struct paragraph_block {
    paragraph_layout layout;  // first: the layout's address is the block's
    color background_color;
    struct bullet bullet;
    color bullet_color;
    font bullet_font;
    border borders[4];  // left, right, top, bottom
    color border_colors[4];
    // The bullet font's name follows the block.
};

paragraph_block *block_of(const paragraph_layout *layout) {
    return reinterpret_cast<paragraph_block *>(const_cast<paragraph_layout *>(layout));
}

border *paragraph_layout::*const border_members[4] = {
    &paragraph_layout::left_border, &paragraph_layout::right_border, &paragraph_layout::top_border,
    &paragraph_layout::bottom_border};

// A layout of the scalars of fields with copies of the parts that fields
// points to, and the tab settings given (taken over), in one block; none
// when memory is exhausted, tabs then left to the caller.
paragraph_layout *new_block(const paragraph_layout &fields, tab_settings *tabs) {
    const font &bullet_font = *fields.bullet->font;
    size_t name_size = strlen(bullet_font.name) + 1;
    void *memory = malloc(sizeof(paragraph_block) + name_size);
    if (!memory) return nullptr;
    paragraph_block *b = new (memory) paragraph_block{fields, *fields.background_color,
                                                      *fields.bullet, *fields.bullet->color,
                                                      bullet_font, {}, {}};
    b->bullet_font.name = static_cast<char *>(memory) + sizeof(paragraph_block);
    memcpy(b->bullet_font.name, bullet_font.name, name_size);
    b->bullet.color = &b->bullet_color;
    b->bullet.font = &b->bullet_font;
    for (int i = 0; i < 4; i++) {
        const border *from = fields.*border_members[i];
        b->border_colors[i] = *from->color;
        b->borders[i] = border{from->kind, from->thickness, &b->border_colors[i]};
        b->layout.*border_members[i] = &b->borders[i];
    }
    b->layout.background_color = &b->background_color;
    b->layout.bullet = &b->bullet;
    b->layout.tabs = tabs;
    b->layout.shares = 0;
    return &b->layout;
}

tab_settings *new_default_tab_settings() {
    tab_settings *t = new (std::nothrow) tab_settings{0.64f, new_list(sizeof(tab)), 0};
    if (t && !t->extras) {
        delete t;
        return nullptr;
    }
    return t;
}

// A copy of the layout whose tab settings are copied, or shared when
// share_tabs is set.
paragraph_layout *copy_paragraph_layout(const paragraph_layout *layout, bool share_tabs) {
    tab_settings *tabs =
        share_tabs ? share_tab_settings(layout->tabs) : clone_tab_settings(layout->tabs);
    if (!tabs) return nullptr;
    paragraph_layout *copy = new_block(*layout, tabs);
    if (!copy) free_tab_settings(tabs);
    return copy;
}

}  // namespace

bool lies_in_block(const paragraph_layout *layout, const void *part) {
    return lies_in_part_block(layout, sizeof(paragraph_block), part);
}

void set_bullet_font(paragraph_layout *layout, font *f) {
    if (!lies_in_block(layout, layout->bullet->font)) free_font(layout->bullet->font);
    layout->bullet->font = f;
}

paragraph_layout *new_default_paragraph_layout() {
    color black{0, 0, 0}, white{255, 255, 255};
    char name[] = "Times New Roman";
    font bullet_font{name, SCREEN_FONT_MONOSPACE};
    bullet default_bullet{0, 10.0f, 0x95, 1, &black, &bullet_font};
    border none{BORDER_NONE, 1.0f, &black};
    paragraph_layout fields{};
    fields.background_color = &white;
    fields.vertical_justify = 1;
    fields.linespacing = 10.0f;
    fields.bullet = &default_bullet;
    fields.left_border = fields.right_border = fields.top_border = fields.bottom_border = &none;
    tab_settings *tabs = new_default_tab_settings();
    if (!tabs) return nullptr;
    paragraph_layout *layout = new_block(fields, tabs);
    if (!layout) free_tab_settings(tabs);
    return layout;
}

paragraph_layout *clone_paragraph_layout(const paragraph_layout *layout) {
    return copy_paragraph_layout(layout, false);
}

paragraph_layout *copy_paragraph_layout_for_change(const paragraph_layout *layout) {
    return copy_paragraph_layout(layout, true);
}

// The count of owners is no part of the layout's value: sharing changes
// nothing that an owner reads, and no owner changes a shared layout.
paragraph_layout *share_paragraph_layout(const paragraph_layout *layout) {
    layout->shares++;
    return const_cast<paragraph_layout *>(layout);
}

void free_paragraph_layout(paragraph_layout *layout) {
    if (!layout) return;
    if (layout->shares) {
        layout->shares--;
        return;
    }
    if (!lies_in_block(layout, layout->background_color)) free_color(layout->background_color);
    if (lies_in_block(layout, layout->bullet)) {
        if (!lies_in_block(layout, layout->bullet->color)) free_color(layout->bullet->color);
        if (!lies_in_block(layout, layout->bullet->font)) free_font(layout->bullet->font);
    } else {
        free_bullet(layout->bullet);
    }
    for (border *paragraph_layout::*member : border_members) {
        border *side = layout->*member;
        if (!lies_in_block(layout, side)) {
            free_border(side);
        } else if (!lies_in_block(layout, side->color)) {
            free_color(side->color);
        }
    }
    free_tab_settings(layout->tabs);
    free(block_of(layout));
}

int compare_paragraph_layout(const paragraph_layout *a, const paragraph_layout *b) {
    if (!a || !b) return 1;
    return a->indent_left != b->indent_left || a->indent_right != b->indent_right ||
           a->indent_first_line != b->indent_first_line ||
           a->horizontal_justify != b->horizontal_justify ||
           a->vertical_justify != b->vertical_justify || a->linespacing != b->linespacing ||
           a->top_space != b->top_space || a->bottom_space != b->bottom_space ||
           a->on_one_page != b->on_one_page || a->together_with != b->together_with ||
           a->on_next_page != b->on_next_page ||
           a->no_widow_protection != b->no_widow_protection ||
           a->border_distance != b->border_distance ||
           compare_color(a->background_color, b->background_color) ||
           compare_bullet(a->bullet, b->bullet) ||
           compare_border(a->left_border, b->left_border) ||
           compare_border(a->right_border, b->right_border) ||
           compare_border(a->top_border, b->top_border) ||
           compare_border(a->bottom_border, b->bottom_border) ||
           compare_tab_settings(a->tabs, b->tabs);
}
