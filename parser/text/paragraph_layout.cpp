// Default, copy, release and comparison of paragraph layouts.
#include "text/paragraph_layout.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

border *new_default_border() {
    border *b = new (std::nothrow) border{BORDER_NONE, 1.0f, nullptr};
    if (!b) return nullptr;
    b->color = new (std::nothrow) color{0, 0, 0};
    if (!b->color) {
        delete b;
        return nullptr;
    }
    return b;
}

bullet *new_default_bullet() {
    bullet *b = new (std::nothrow) bullet{0, 10.0f, 0x95, 1, nullptr, nullptr};
    if (!b) return nullptr;
    b->color = new (std::nothrow) color{0, 0, 0};
    b->font = new (std::nothrow) font{strdup("Times New Roman"), SCREEN_FONT_MONOSPACE};
    if (!b->color || !b->font || !b->font->name) {
        free_bullet(b);
        return nullptr;
    }
    return b;
}

tab_settings *new_default_tab_settings() {
    tab_settings *t = new (std::nothrow) tab_settings{0.64f, new_list(sizeof(tab)), 0};
    if (t && !t->extras) {
        delete t;
        return nullptr;
    }
    return t;
}

}  // namespace

paragraph_layout *new_default_paragraph_layout() {
    paragraph_layout *layout = new (std::nothrow) paragraph_layout{};
    if (!layout) return nullptr;
    layout->vertical_justify = 1;
    layout->linespacing = 10.0f;
    if (!(layout->background_color = new (std::nothrow) color{255, 255, 255}) ||
        !(layout->bullet = new_default_bullet()) || !(layout->left_border = new_default_border()) ||
        !(layout->right_border = new_default_border()) ||
        !(layout->top_border = new_default_border()) ||
        !(layout->bottom_border = new_default_border()) ||
        !(layout->tabs = new_default_tab_settings())) {
        free_paragraph_layout(layout);
        return nullptr;
    }
    return layout;
}

namespace {

// A copy of the layout whose tab settings are copied, or shared when
// share_tabs is set.
paragraph_layout *copy_paragraph_layout(const paragraph_layout *layout, bool share_tabs) {
    paragraph_layout *copy = new (std::nothrow) paragraph_layout{*layout};
    if (!copy) return nullptr;
    copy->background_color = nullptr;
    copy->bullet = nullptr;
    copy->left_border = copy->right_border = copy->top_border = copy->bottom_border = nullptr;
    copy->tabs = nullptr;
    copy->shares = 0;
    if (!(copy->background_color = clone_color(layout->background_color)) ||
        !(copy->bullet = clone_bullet(layout->bullet)) ||
        !(copy->left_border = clone_border(layout->left_border)) ||
        !(copy->right_border = clone_border(layout->right_border)) ||
        !(copy->top_border = clone_border(layout->top_border)) ||
        !(copy->bottom_border = clone_border(layout->bottom_border)) ||
        !(copy->tabs = share_tabs ? share_tab_settings(layout->tabs)
                                  : clone_tab_settings(layout->tabs))) {
        free_paragraph_layout(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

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
    free_color(layout->background_color);
    free_bullet(layout->bullet);
    free_border(layout->left_border);
    free_border(layout->right_border);
    free_border(layout->top_border);
    free_border(layout->bottom_border);
    free_tab_settings(layout->tabs);
    delete layout;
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
