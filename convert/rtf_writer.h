// The Rich Text Format writer for Word and TextEd documents, output type
// "RTF": a font table and a colour table of what the document uses, then
// the paragraphs with their paragraph-format and character-format control
// words.
#pragma once

#include <cstdio>
#include <vector>

#include "text/character_layout.h"
#include "character_table.h"
#include "text/layout_parts.h"
#include "common/list.h"
#include "text/page_layout_section.h"
#include "text/paragraph.h"
#include "text/paragraph_layout.h"
#include "psion_file.h"
#include "common/status.h"
#include "text/texted_file.h"
#include "text/word_file.h"
#include "text/word_styles_section.h"

// The output string of every text byte, before RTF's own escapes: the
// writer kit's plain-text table, but code page 1252's characters of 128 to
// 159 as themselves.
extern const character_table &rtf_character_table;

// The distinct colours and fonts a document uses, in the order first met;
// a colour's or font's number in RTF is its place, from 0. They point into
// the document, which keeps its records.
using rtf_color_list = std::vector<const color *>;
using rtf_font_list = std::vector<const font *>;

struct rtf_tables {
    rtf_color_list colors;
    rtf_font_list fonts;
};

status_code register_rtf_format(list *formats);
int write_rtf(const char *output_name, const psion_file *file, const char *type_name);

void write_rtf_word(FILE *out, const word_file *file);
void write_rtf_texted(FILE *out, const texted_file *file);

// Each adds to the tables what its record uses; an absent record adds nothing.
void collect_word_fonts_and_colors(rtf_tables *tables, const word_file *file);
void collect_texted_fonts_and_colors(rtf_tables *tables, const texted_file *file);
void collect_page_layout_fonts_and_colors(rtf_tables *tables, const page_layout_section *page);
void collect_page_header_fonts_and_colors(rtf_tables *tables, const page_header *header);
void collect_paragraph_list_fonts_and_colors(rtf_tables *tables, const list *paragraphs);
void collect_paragraph_fonts_and_colors(rtf_tables *tables, const paragraph *p);
void collect_in_line_fonts_and_colors(rtf_tables *tables, const in_line_layout *run);
void collect_style_fonts_and_colors(rtf_tables *tables, const word_style *style);
void collect_character_layout_fonts_and_colors(rtf_tables *tables, const character_layout *layout);
void collect_paragraph_layout_fonts_and_colors(rtf_tables *tables, const paragraph_layout *layout);
void collect_bullet_fonts_and_colors(rtf_tables *tables, const bullet *b);
void collect_border_color(rtf_tables *tables, const border *b);

void add_rtf_color(rtf_color_list *colors, const color *c);
void add_rtf_font(rtf_font_list *fonts, const font *f);
// The number of the colour or font, or -1 when the list lacks it.
int find_rtf_color(const rtf_color_list &colors, const color *c);
int find_rtf_font(const rtf_font_list &fonts, const font *f);

void write_rtf_font_table(FILE *out, const rtf_font_list &fonts);
void write_rtf_color_table(FILE *out, const rtf_color_list &colors);
// The body paragraphs.
void write_rtf_section(FILE *out, const list *paragraphs, const rtf_tables &tables);
void write_rtf_paragraph(FILE *out, const paragraph *p, const rtf_tables &tables);
void write_rtf_paragraph_layout(FILE *out, const paragraph_layout *layout);
// state: the rtf_tables of the document being written, for the numbers of
// fonts and colours.
void write_rtf_layout_change(FILE *out, const character_layout *from, const character_layout *to,
                             int *flags, void *state);

// White on black, 13 points, no attributes, a font with an empty name and
// screen font 255; released with free_character_layout.
character_layout *make_rtf_base_layout();

// Centimetres in twips (1440 to the inch), truncated toward zero.
int convert_cm_to_twips(float centimetres);
