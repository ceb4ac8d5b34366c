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

// The four borders of a layout (left, right, top, bottom) with their
// colours, in one block that layouts share until a code changes a border.
struct borders_part {
    uint32_t shares;  // owners beside the first
    border borders[4];
    color colors[4];
};

// A layout and its background colour, which codes change in place, in one
// block; it holds shares of a bullet part and a borders part, which its
// bullet and border members point into: the copy of a layout that codes are
// about to change costs one record of 104 bytes instead of fourteen, and
// one more for the bullet or the borders only when codes change them. The
// tab settings are shared or copied on their own.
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
borders_part *borders_part_of(const paragraph_layout *layout) {
    return reinterpret_cast<borders_part *>(reinterpret_cast<char *>(layout->left_border) -
                                            offsetof(borders_part, borders));
}

border *paragraph_layout::*const border_members[4] = {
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

// A borders part holding copies of the layout's borders; none when memory
// is exhausted.
borders_part *new_borders_part(const paragraph_layout &layout) {
    borders_part *part = static_cast<borders_part *>(allocate_record(sizeof(borders_part)));
    if (!part) return nullptr;
    part->shares = 0;
    for (int i = 0; i < 4; i++) {
        const border *from = layout.*border_members[i];
        part->colors[i] = *from->color;
        part->borders[i] = border{from->kind, from->thickness, &part->colors[i]};
    }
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

void release_borders_part(borders_part *part) {
    if (!part) return;
    if (part->shares) {
        part->shares--;
        return;
    }
    release_record(part, sizeof(borders_part));
}

bullet_part *share(bullet_part *part) {
    part->shares++;
    return part;
}
borders_part *share(borders_part *part) {
    part->shares++;
    return part;
}

void point_at(paragraph_block *b, bullet_part *part) {
    b->layout.bullet = &part->bullet;
}
void point_at(paragraph_block *b, borders_part *part) {
    for (int i = 0; i < 4; i++) b->layout.*border_members[i] = &part->borders[i];
}

// A layout of the scalars of fields with the parts given (taken over); none
// when memory is exhausted or a part is none, the parts then released.
paragraph_layout *new_block(const paragraph_layout &fields, bullet_part *bullet,
                            borders_part *borders, tab_settings *tabs) {
    paragraph_block *b = static_cast<paragraph_block *>(allocate_record(sizeof(paragraph_block)));
    if (!b || !bullet || !borders || !tabs) {
        release_record(b, sizeof(paragraph_block));
        release_bullet_part(bullet);
        release_borders_part(borders);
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

status_code own_borders(paragraph_layout *layout) {
    paragraph_block *b = block_of(layout);
    borders_part *part = borders_part_of(layout);
    if (part->shares == 0) return STATUS_OK;
    borders_part *copy = new_borders_part(*layout);
    if (!copy) return STATUS_NO_MEMORY;
    release_borders_part(part);
    point_at(b, copy);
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
    return new_block(fields, new_bullet_part(default_bullet), new_borders_part(fields),
                     new_default_tab_settings());
}

paragraph_layout *clone_paragraph_layout(const paragraph_layout *layout) {
    return new_block(*layout, new_bullet_part(*layout->bullet), new_borders_part(*layout),
                     clone_tab_settings(layout->tabs));
}

paragraph_layout *copy_paragraph_layout_for_change(const paragraph_layout *layout) {
    return new_block(*layout, share(bullet_part_of(layout)), share(borders_part_of(layout)),
                     share_tab_settings(layout->tabs));
}

paragraph_layout *new_paragraph_layout_from(const paragraph_layout &fields,
                                            const paragraph_layout *base, bool own_bullet,
                                            bool own_borders, tab_settings *tabs) {
    bullet_part *bullet = nullptr;
    if (!own_bullet) {
        bullet = share(bullet_part_of(base));
    } else if ((bullet = new_bullet_part(*fields.bullet))) {
        // The bullet's font is the one the codes named, shared as a reader's.
        bullet->bullet.font = share_font(fields.bullet->font);
    }
    return new_block(fields, bullet,
                     own_borders ? new_borders_part(fields) : share(borders_part_of(base)), tabs);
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
    release_borders_part(borders_part_of(layout));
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
