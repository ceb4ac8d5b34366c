// The LaTeX writer, output type "LaTeX": a Word or TextEd document as an
// article, one block per paragraph, bulleted paragraphs as items of an
// itemize environment, Word paragraphs of an outlined style as sectioning
// commands, paragraphs of a listed style inside their environment, and
// italic, bold and underline as \emph, \textbf and \underline groups.
#pragma once

#include <cstdio>

#include "text/character_layout.h"
#include "character_table.h"
#include "text/layout_parts.h"
#include "common/list.h"
#include "text/paragraph.h"
#include "psion_file.h"
#include "common/status.h"
#include "text/texted_file.h"
#include "text/word_file.h"

// The output string of every text byte; an empty string drops the byte.
extern const character_table latex_character_table;

// Set while an itemize environment is open in the output.
extern bool latex_in_itemize;

status_code register_latex_format(list *formats);
int write_latex(const char *output_name, const psion_file *file, const char *type_name);

void write_latex_word(FILE *out, const word_file *file);
void write_latex_texted(FILE *out, const texted_file *file);
// file: the Word file whose styles the paragraph names; none for TextEd.
void write_latex_paragraph(FILE *out, const paragraph *p, const character_layout *base,
                           const word_file *file);
void write_latex_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags);

// The environment of the first listed style of that name (case counts), or none.
const char *find_latex_environment(const char *style_name);

// White on black, 13 points, the font given, no attributes; the caller
// releases it with free_character_layout.
character_layout *make_latex_base_layout(const font *f, const color *text_color,
                                         const color *background_color);
