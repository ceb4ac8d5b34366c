// Default, copy, release and comparison of paragraph layouts, each made in
// a block with its background colour and holding shares of its bullet and
// borders. The blocks and parts are records (common/record_arena.h): a
// parse's come from its arena.
#include "text/paragraph_layout.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/record_arena.h"

namespace {

// The bullet of a layout with its colour and font, the font's name behind
// the block, in one block that layouts share until a code changes the
// bullet.
struct bullet_part {
    uint32_t shares;  // owners beside the first
    struct bullet bullet;
    struct color color;
    struct font font;
    // The font's name follows the block.
};

// One side of a layout's frame with its colour, in a block that layouts
// share until a code changes that side: a code changes one side at a time.
struct border_part {
    uint32_t shares;  // owners beside the first
    border side;
    color side_color;
};

// The sides of a layout's frame, in the order of border_members.
constexpr int SIDES = 4;
struct border_parts {
    border_part *sides[SIDES];
};

// A layout and its background colour, which codes change in place, in one
// block; it holds shares of a bullet part and four border parts, which its
// bullet and border members point into: the copy of a layout that codes are
// about to change costs one record of 104 bytes instead of fourteen, and
// one more for the bullet or a side only when codes change them. The tab
// settings are shared or copied on their own.
struct paragraph_block {
    paragraph_layout layout;  // first: the layout's address is the block's
    color background_color;
};

paragraph_block *block_of(const paragraph_layout *layout) {
    return reinterpret_cast<paragraph_block *>(const_cast<paragraph_layout *>(layout));
}

// The parts that the layout's members point into.
bullet_part *bullet_part_of(const paragraph_layout *layout) {
    return reinterpret_cast<bullet_part *>(reinterpret_cast<char *>(layout->bullet) -
                                           offsetof(bullet_part, bullet));
}
border_part *border_part_of(const border *side) {
    return reinterpret_cast<border_part *>(reinterpret_cast<char *>(const_cast<border *>(side)) -
                                           offsetof(border_part, side));
}

border *paragraph_layout::*const border_members[SIDES] = {
    &paragraph_layout::left_border, &paragraph_layout::right_border, &paragraph_layout::top_border,
    &paragraph_layout::bottom_border};

// A bullet part holding a copy of b; none when memory is exhausted.
bullet_part *new_bullet_part(const bullet &b) {
    size_t name_size = strlen(b.font->name) + 1;
    void *memory = allocate_record(sizeof(bullet_part) + name_size);
    if (!memory) return nullptr;
    bullet_part *part = new (memory) bullet_part{0, b, *b.color, *b.font};
    part->font.name = static_cast<char *>(memory) + sizeof(bullet_part);
    memcpy(part->font.name, b.font->name, name_size);
    part->font.shares = 0;
    part->bullet.color = &part->color;
    part->bullet.font = &part->font;
    return part;
}

border_part *share(border_part *part);

// A border part holding a copy of the side; none when memory is exhausted.
border_part *new_border_part(const border &from) {
    border_part *part = static_cast<border_part *>(allocate_record(sizeof(border_part)));
    if (!part) return nullptr;
    part->shares = 0;
    part->side_color = *from.color;
    part->side = border{from.kind, from.thickness, &part->side_color};
    return part;
}

void release_bullet_part(bullet_part *part) {
    if (!part) return;
    if (part->shares) {
        part->shares--;
        return;
    }
    if (part->bullet.font != &part->font) free_font(part->bullet.font);
    release_record(part, sizeof(bullet_part) + strlen(part->font.name) + 1);
}

void release_border_part(border_part *part) {
    if (!part) return;
    if (part->shares) {
        part->shares--;
        return;
    }
    release_record(part, sizeof(border_part));
}

void release_border_parts(const border_parts &parts) {
    for (border_part *part : parts.sides) release_border_part(part);
}

// The sides of the layout's frame: copies of those that own names (one bit
// a side, in the order of border_members), shares of base's for the rest;
// a side that cannot be had is none.
border_parts border_parts_of(const paragraph_layout &layout, const paragraph_layout *base,
                             unsigned own) {
    border_parts parts{};
    if (own == 0) {
        // The usual case: codes that leave the frame as it was.
        parts.sides[0] = share(border_part_of(base->left_border));
        parts.sides[1] = share(border_part_of(base->right_border));
        parts.sides[2] = share(border_part_of(base->top_border));
        parts.sides[3] = share(border_part_of(base->bottom_border));
        return parts;
    }
    for (int i = 0; i < SIDES; i++) {
        const border *side = layout.*border_members[i];
        parts.sides[i] = own & (1u << i) ? new_border_part(*side)
                                         : share(border_part_of(base->*border_members[i]));
    }
    return parts;
}

bullet_part *share(bullet_part *part) {
    part->shares++;
    return part;
}
border_part *share(border_part *part) {
    part->shares++;
    return part;
}

void point_at(paragraph_block *b, bullet_part *part) {
    b->layout.bullet = &part->bullet;
}
void point_at(paragraph_block *b, const border_parts &parts) {
    b->layout.left_border = &parts.sides[0]->side;
    b->layout.right_border = &parts.sides[1]->side;
    b->layout.top_border = &parts.sides[2]->side;
    b->layout.bottom_border = &parts.sides[3]->side;
}

// A layout of the scalars of fields with the parts given (taken over); none
// when memory is exhausted or a part is none, the parts then released.
paragraph_layout *new_block(const paragraph_layout &fields, bullet_part *bullet,
                            const border_parts &borders, tab_settings *tabs) {
    paragraph_block *b = static_cast<paragraph_block *>(allocate_record(sizeof(paragraph_block)));
    const bool sides = borders.sides[0] && borders.sides[1] && borders.sides[2] && borders.sides[3];
    if (!b || !bullet || !sides || !tabs) {
        release_record(b, sizeof(paragraph_block));
        release_bullet_part(bullet);
        release_border_parts(borders);
        free_tab_settings(tabs);
        return nullptr;
    }
    new (b) paragraph_block{fields, *fields.background_color};
    b->layout.background_color = &b->background_color;
    point_at(b, bullet);
    point_at(b, borders);
    b->layout.tabs = tabs;
    b->layout.shares = 0;
    return &b->layout;
}

tab_settings *new_default_tab_settings() {
    return new_tab_settings(0.64f, new_list(sizeof(tab)));
}

}  // namespace

status_code own_bullet(paragraph_layout *layout) {
    paragraph_block *b = block_of(layout);
    bullet_part *part = bullet_part_of(layout);
    if (part->shares == 0) return STATUS_OK;
    bullet_part *copy = new_bullet_part(*layout->bullet);
    if (!copy) return STATUS_NO_MEMORY;
    release_bullet_part(part);
    point_at(b, copy);
    return STATUS_OK;
}

status_code own_border(border *&side) {
    border_part *part = border_part_of(side);
    if (part->shares == 0) return STATUS_OK;
    border_part *copy = new_border_part(*side);
    if (!copy) return STATUS_NO_MEMORY;
    release_border_part(part);
    side = &copy->side;
    return STATUS_OK;
}

void set_bullet_font(paragraph_layout *layout, font *f) {
    bullet_part *part = bullet_part_of(layout);
    if (part->bullet.font != &part->font) free_font(part->bullet.font);
    part->bullet.font = f;
}

paragraph_layout *new_default_paragraph_layout() {
    color black{0, 0, 0}, white{255, 255, 255};
    char name[] = "Times New Roman";
    font bullet_font{name, SCREEN_FONT_MONOSPACE, 0};
    bullet default_bullet{0, 10.0f, 0x95, 1, &black, &bullet_font};
    border none{BORDER_NONE, 1.0f, &black};
    paragraph_layout fields{};
    fields.background_color = &white;
    fields.vertical_justify = 1;
    fields.linespacing = 10.0f;
    fields.bullet = &default_bullet;
    fields.left_border = fields.right_border = fields.top_border = fields.bottom_border = &none;
    return new_block(fields, new_bullet_part(default_bullet), border_parts_of(fields, nullptr, 0xF),
                     new_default_tab_settings());
}

paragraph_layout *clone_paragraph_layout(const paragraph_layout *layout) {
    return new_block(*layout, new_bullet_part(*layout->bullet), border_parts_of(*layout, nullptr, 0xF),
                     clone_tab_settings(layout->tabs));
}

paragraph_layout *copy_paragraph_layout_for_change(const paragraph_layout *layout) {
    return new_block(*layout, share(bullet_part_of(layout)), border_parts_of(*layout, layout, 0),
                     share_tab_settings(layout->tabs));
}

paragraph_layout *new_paragraph_layout_from(const paragraph_layout &fields,
                                            const paragraph_layout *base, bool own_bullet,
                                            unsigned own_sides, tab_settings *tabs) {
    bullet_part *bullet = nullptr;
    if (!own_bullet) {
        bullet = share(bullet_part_of(base));
    } else if ((bullet = new_bullet_part(*fields.bullet))) {
        // The bullet's font is the one the codes named, shared as a reader's.
        bullet->bullet.font = share_font(fields.bullet->font);
    }
    return new_block(fields, bullet, border_parts_of(fields, base, own_sides), tabs);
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
    paragraph_block *b = block_of(layout);
    if (!lies_in_part_block(b, sizeof(paragraph_block), layout->background_color))
        free_color(layout->background_color);
    release_bullet_part(bullet_part_of(layout));
    for (border *paragraph_layout::*member : border_members)
        release_border_part(border_part_of(layout->*member));
    free_tab_settings(layout->tabs);
    release_record(b, sizeof(paragraph_block));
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
