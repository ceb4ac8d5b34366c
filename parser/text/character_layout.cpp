// Default, copy, release and comparison of character layouts.
#include "text/character_layout.h"

#include <cstdlib>
#include <cstring>
#include <new>

character_layout *new_default_character_layout() {
    character_layout *layout = new (std::nothrow) character_layout{};
    if (!layout) return nullptr;
    layout->font_size = 10.0f;
    layout->color = new (std::nothrow) color{0, 0, 0};
    layout->background_color = new (std::nothrow) color{255, 255, 255};
    layout->font = new (std::nothrow) font{strdup("Times New Roman"), SCREEN_FONT_SERIF};
    if (!layout->color || !layout->background_color || !layout->font || !layout->font->name) {
        free_character_layout(layout);
        return nullptr;
    }
    return layout;
}

character_layout *clone_character_layout(const character_layout *layout) {
    character_layout *copy = new (std::nothrow) character_layout{*layout};
    if (!copy) return nullptr;
    copy->color = nullptr;
    copy->background_color = nullptr;
    copy->font = nullptr;
    copy->shares = 0;
    if (!(copy->color = clone_color(layout->color)) ||
        !(copy->background_color = clone_color(layout->background_color)) ||
        !(copy->font = clone_font(layout->font))) {
        free_character_layout(copy);
        return nullptr;
    }
    return copy;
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
    free_color(layout->color);
    free_color(layout->background_color);
    free_font(layout->font);
    delete layout;
}

int compare_character_layout(const character_layout *a, const character_layout *b) {
    if (!a || !b) return 1;
    return a->font_size != b->font_size || a->italic != b->italic || a->bold != b->bold ||
           a->super_sub != b->super_sub || a->underline != b->underline ||
           a->strikethrough != b->strikethrough || compare_color(a->color, b->color) ||
           compare_color(a->background_color, b->background_color) ||
           compare_font(a->font, b->font);
}
