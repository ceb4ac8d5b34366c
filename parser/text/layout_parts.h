// The parts that character and paragraph layouts are made of: colours, fonts,
// borders, bullets and tab stops, with their deep copies, release routines
// and comparators. Every part owns its members outright; of the parts, only
// fonts and tab settings are shared between layouts (see share_font and
// share_tab_settings).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"

enum screen_font : uint8_t {
    SCREEN_FONT_SANS_SERIF = 1,
    SCREEN_FONT_MONOSPACE = 2,
    SCREEN_FONT_SERIF = 3,
};

// Kinds 5 and 6 exist in files but have no names of their own.
enum border_kind : uint8_t {
    BORDER_NONE = 0,
    BORDER_SOLID = 1,
    BORDER_DOUBLE = 2,
    BORDER_DOTTED = 3,
    BORDER_DASHED = 4,
};

// Kinds 1 and 2 are the file's tab codes 2 and 3, which have no names.
enum tab_kind : uint8_t {
    TAB_LEFT = 0,
};

struct color {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct font {
    char *name;           // raw bytes of the handheld's character set
    uint8_t screen_font;  // a screen_font, or whatever the file held
    mutable uint32_t shares = 0;  // owners beside the first (see share_font)
};

// One side of a paragraph's frame.
struct border {
    uint8_t kind;  // a border_kind, or 5 or 6
    float thickness;  // points
    struct color *color;
};

struct bullet {
    uint8_t on;
    float font_size;    // points
    uint8_t character;  // raw byte of the document's character set
    uint8_t indent;
    struct color *color;
    struct font *font;
};

// One extra tab stop.
struct tab {
    float location;  // centimetres
    uint8_t kind;    // a tab_kind, or 1 or 2
};

struct tab_settings {
    float standard;  // centimetres between the standard tab stops
    list *extras;    // of tab, in file order
    mutable uint32_t shares;  // owners beside the first (see share_tab_settings)
};

// A font of the name (copied) and screen font; with a name of none, a font
// without one, for a reader to fill with a name from malloc. None when
// memory is exhausted.
font *new_font(const char *name, uint8_t screen_font);
// Tab settings holding the extras list given (taken over, and released
// when no settings can be had); none then, or when the list is none.
tab_settings *new_tab_settings(float standard, list *extras);
color *clone_color(const color *c);
font *clone_font(const font *f);
border *clone_border(const border *b);
bullet *clone_bullet(const bullet *b);
tab_settings *clone_tab_settings(const tab_settings *t);
// Another owner of the same font: the copy of a character layout that codes
// are about to change takes its font unchanged (see
// copy_character_layout_for_change). Each owner releases its share with
// free_font; the last release frees the font.
font *share_font(const font *f);
// Another owner of the same tab settings: the readers let the layouts that
// take a style's tabs unchanged share them (a style may hold very many), and
// copy them only before a change. Each owner releases its share with
// free_tab_settings; the last release frees them.
tab_settings *share_tab_settings(const tab_settings *t);

// The font of a code just read, during a parse: a share of an equal font
// (same name and screen font) read earlier in the parse, the one read being
// released, or else the one read, kept for the codes that follow. A
// document's codes name a few fonts again and again, and each would
// otherwise be a font of its own. Outside a parse (no record arena current)
// the font read is taken as it is.
font *keep_font(font *read);
// Releases the fonts kept so far: the parse entry's call at the end of a
// parse, before the document is handed out or released.
void forget_kept_fonts();

void free_color(color *c);
void free_font(font *f);
void free_border(border *b);
void free_bullet(bullet *b);
void free_tab(tab *t);
void free_tab_settings(tab_settings *t);

// Whether part lies in the size bytes at block, where a layout keeps the
// parts it was made with, or starts at their end, where the name of a font
// of the block starts.
bool lies_in_part_block(const void *block, size_t size, const void *part);

// 0 when equal, 1 otherwise (and whenever either side is none).
int compare_color(const color *a, const color *b);
int compare_font(const font *a, const font *b);
int compare_tab(const tab *a, const tab *b);
int compare_border(const border *a, const border *b);
int compare_bullet(const bullet *a, const bullet *b);
int compare_tab_settings(const tab_settings *a, const tab_settings *b);
