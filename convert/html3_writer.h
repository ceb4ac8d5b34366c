// The HTML 3.2 writer, output type "HTML3" and tavdoc's default: a Word
// document as one page of P elements, with alignment, a list item in a list
// of its own for a bulleted paragraph, and the character layouts of the text
// as FONT elements and I, B, U, STRIKE, SUP and SUB elements, which nest,
// written by the character-run walk; a TextEd document as the lines of one
// PRE element; a Sheet file as tables (sheet_table_writer.h). No style
// sheet, page header or footer. The HTML 4.0 writer hands every file but a
// Word or Sheet file to write_html3.
#pragma once

#include <cstdio>

#include "text/character_layout.h"
#include "character_table.h"
#include "common/list.h"
#include "text/paragraph.h"
#include "psion_file.h"
#include "common/status.h"
#include "text/texted_file.h"
#include "text/word_file.h"

extern const character_table html3_character_table;

status_code register_html3_format(list *formats);
int write_html3(const char *output_name, const psion_file *file, const char *type_name);

void write_html3_word(FILE *out, const word_file *file);
void write_html3_texted(FILE *out, const texted_file *file);
void write_html3_paragraph(FILE *out, const paragraph *p, const character_layout *base);
// The change routine of the walk; it keeps no state of its own.
void write_html3_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state);

// The Word base layout: white on black, 13 points, the font given, no
// attributes; with copies of its own of font and colours (none when memory
// runs out). The caller releases it with free_character_layout.
character_layout *make_html3_base_layout(const font *f, const color *text_color,
                                         const color *background_color);

// The FONT SIZE step of a font size in points: "1" to "7".
const char *html3_font_size(double points);
