// The style-sheet vocabulary of the HTML 4.0 writer: the CSS properties of a
// character layout, a paragraph layout and its borders, each written as the
// difference against a base layout (in full when there is no base), the
// comparators that decide whether two layouts differ in anything the CSS
// shows, and the generic families of font names and screen fonts. The
// properties follow one another without blanks, each ending in ";", ready
// for a rule of the style sheet or a STYLE attribute; document text in them
// (font names) is written so that it can end neither.
#pragma once

#include <cstdio>
#include <string>

#include "html_markup.h"
#include "text/character_layout.h"
#include "text/paragraph_layout.h"

const char *get_css_family_by_screen_font(int screen_font);
const char *get_css_family_by_font_name(const char *name);

// 0 when equal, 1 when they differ.
int compare_css_colors(const color *a, const color *b);
int compare_css_character_values(const character_layout *a, const character_layout *b);
// Runs of one format share one layout: the same record is told without a call.
inline int compare_css_character_layouts(const character_layout *a, const character_layout *b) {
    return a == b ? 0 : compare_css_character_values(a, b);
}
// An absent a always differs.
int compare_css_borders(const border *a, const border *b);
int compare_css_paragraph_layouts(const paragraph_layout *a, const paragraph_layout *b);

// base may be none. Font sizes are percentages of 12 points, a browser's
// own size for the page: for a P element's rule or STYLE attribute.
void write_character_layout_css(FILE *out, const character_layout *base,
                                const character_layout *layout);
// The same inside an element whose layout is enclosing (a SPAN inside a P or
// another SPAN): font sizes are percentages of the enclosing size, so that
// the text comes out in its own size and not in a product of percentages.
void write_character_css(FILE *out, const character_layout *base, const character_layout *layout,
                         const character_layout *enclosing);
// The same properties added to the end of text.
void append_character_css(markup_text &text, const character_layout *base,
                          const character_layout *layout, const character_layout *enclosing);
// The same properties made in a room of a fixed size, which the HTML 4.0
// writer's kept markup fills: a piece that does not fit is left out and
// the text marked overflowed, to be made again another way.
void append_character_css(room_text &text, const character_layout *base,
                          const character_layout *layout, const character_layout *enclosing);
// "font-size:" size as a percentage of the enclosing layout's size (of 12
// points when there is none or it has no size), never negative, "%;".
void write_css_font_size(FILE *out, float size, const character_layout *enclosing);
void write_paragraph_layout_css(FILE *out, const paragraph_layout *base,
                                const paragraph_layout *layout);
// The same properties added to the end of text.
void append_paragraph_layout_css(markup_text &text, const paragraph_layout *base,
                                 const paragraph_layout *layout);
void append_paragraph_layout_css(room_text &text, const paragraph_layout *base,
                                 const paragraph_layout *layout);
void write_border_css(FILE *out, const char *side, const border *base, const border *b);
// "text-align:" the alignment of a horizontal_justify value (0 to 3), ";".
void write_css_text_align(FILE *out, int horizontal_justify);

// "font-family:" the font's name, its family by name and by screen font, ";".
// A name that is no valid unquoted family name is written as a CSS string.
void write_css_font_family(FILE *out, const font *f);

// Whether a font name may stand unquoted in a font-family list: blank-
// separated identifiers, none of them a CSS keyword.
bool is_unquoted_css_family_name(const char *name);
