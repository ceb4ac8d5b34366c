// Copies, releases and comparators of the layout parts: colour, font,
// border, bullet, tab and tab settings. Fonts, their names and tab settings
// are records (common/record_arena.h): a parse's come from its arena.
#include "text/layout_parts.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "common/record_arena.h"

namespace {

char *copy_name(const char *name) {
    size_t size = strlen(name) + 1;
    char *copy = static_cast<char *>(allocate_record(size));
    if (copy) memcpy(copy, name, size);
    return copy;
}

// A name of the arena is one that copy_name made, whole; any other (a
// reader's, from malloc) may be unfinished when its reading failed, and
// its length is not asked.
void release_name(char *name) {
    if (!name) return;
    if (arena_holds(name)) {
        release_record(name, strlen(name) + 1);
    } else {
        free(name);
    }
}

}  // namespace

font *new_font(const char *name, uint8_t screen_font) {
    void *memory = allocate_record(sizeof(font));
    if (!memory) return nullptr;
    font *f = new (memory) font{nullptr, screen_font, 0};
    if (name && !(f->name = copy_name(name))) {
        release_record(f, sizeof(font));
        return nullptr;
    }
    return f;
}

tab_settings *new_tab_settings(float standard, list *extras) {
    if (!extras) return nullptr;
    void *memory = allocate_record(sizeof(tab_settings));
    if (!memory) {
        free_list(extras);
        return nullptr;
    }
    return new (memory) tab_settings{standard, extras, 0};
}

color *clone_color(const color *c) {
    return new (std::nothrow) color{*c};
}

font *clone_font(const font *f) {
    return new_font(f->name, f->screen_font);
}

border *clone_border(const border *b) {
    border *copy = new (std::nothrow) border{b->kind, b->thickness, nullptr};
    if (!copy) return nullptr;
    copy->color = clone_color(b->color);
    if (!copy->color) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bullet *clone_bullet(const bullet *b) {
    bullet *copy = new (std::nothrow) bullet{*b};
    if (!copy) return nullptr;
    copy->color = clone_color(b->color);
    copy->font = copy->color ? clone_font(b->font) : nullptr;
    if (!copy->font) {
        free_color(copy->color);
        delete copy;
        return nullptr;
    }
    return copy;
}

tab_settings *clone_tab_settings(const tab_settings *t) {
    // Tabs own nothing, so a copy of the list's block copies them all.
    return new_tab_settings(t->standard, clone_list(t->extras));
}

void free_color(color *c) {
    delete c;
}

void free_font(font *f) {
    if (!f) return;
    if (f->shares) {
        f->shares--;
        return;
    }
    release_name(f->name);
    release_record(f, sizeof(font));
}

void free_border(border *b) {
    if (!b) return;
    free_color(b->color);
    delete b;
}

void free_bullet(bullet *b) {
    if (!b) return;
    free_color(b->color);
    free_font(b->font);
    delete b;
}

void free_tab(tab *t) {
    delete t;
}

// The counts of owners are no part of the parts' values: sharing changes
// nothing that an owner reads, and no owner changes a shared part.
font *share_font(const font *f) {
    f->shares++;
    return const_cast<font *>(f);
}

namespace {

// The fonts kept during the parse, each by a share, in the place of its
// name's and screen font's hash.
thread_local font *kept_fonts[64];

}  // namespace

font *keep_font(font *read) {
    if (!read || !record_arena_in_use()) return read;
    size_t hash = read->screen_font;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(read->name); *c; c++)
        hash = hash * 31 + *c;
    font *&kept = kept_fonts[hash % std::size(kept_fonts)];
    if (kept && kept->screen_font == read->screen_font && strcmp(kept->name, read->name) == 0) {
        free_font(read);
        return share_font(kept);
    }
    free_font(kept);
    kept = share_font(read);
    return read;
}

void forget_kept_fonts() {
    for (font *&kept : kept_fonts) {
        free_font(kept);
        kept = nullptr;
    }
}

tab_settings *share_tab_settings(const tab_settings *t) {
    t->shares++;
    return const_cast<tab_settings *>(t);
}

void free_tab_settings(tab_settings *t) {
    if (!t) return;
    if (t->shares) {
        t->shares--;
        return;
    }
    free_list(t->extras);
    release_record(t, sizeof(tab_settings));
}

bool lies_in_part_block(const void *block, size_t size, const void *part) {
    const char *start = static_cast<const char *>(block);
    const char *at = static_cast<const char *>(part);
    return at >= start && at <= start + size;
}

int compare_color(const color *a, const color *b) {
    if (!a || !b) return 1;
    return a->red != b->red || a->green != b->green || a->blue != b->blue;
}

int compare_font(const font *a, const font *b) {
    if (!a || !b || !a->name || !b->name) return 1;
    // Codes that name a font again share the one read first (keep_font).
    if (a == b) return 0;
    return a->screen_font != b->screen_font || strcmp(a->name, b->name) != 0;
}

int compare_tab(const tab *a, const tab *b) {
    if (!a || !b) return 1;
    return a->location != b->location || a->kind != b->kind;
}

int compare_border(const border *a, const border *b) {
    if (!a || !b) return 1;
    return a->kind != b->kind || a->thickness != b->thickness || compare_color(a->color, b->color);
}

int compare_bullet(const bullet *a, const bullet *b) {
    if (!a || !b) return 1;
    return a->on != b->on || a->font_size != b->font_size || a->character != b->character ||
           a->indent != b->indent || compare_color(a->color, b->color) ||
           compare_font(a->font, b->font);
}

int compare_tab_settings(const tab_settings *a, const tab_settings *b) {
    if (!a || !b || !a->extras || !b->extras) return 1;
    if (a->standard != b->standard) return 1;
    uint32_t count = get_list_length(a->extras);
    if (count != get_list_length(b->extras)) return 1;
    for (uint32_t i = 0; i < count; i++) {
        if (compare_tab(list_at<tab>(a->extras, i), list_at<tab>(b->extras, i))) return 1;
    }
    return 0;
}
