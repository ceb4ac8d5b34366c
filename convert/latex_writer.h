// The LaTeX writer, output type "LaTeX": a Word or TextEd document as an
// article, one block per paragraph, bulleted paragraphs as items of an
// itemize environment, Word paragraphs of an outlined style as sectioning
// commands, paragraphs of a listed style inside their environment, and
// italic, bold and underline as \emph, \textbf and \tavunderline groups (the
// last a breakable underline of the preamble's own); a TextEd document as
// preformatted lines in a fixed-width font.
#pragma once

#include <cstddef>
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

// The character attributes that become groups: italic, bold, underline.
constexpr int LATEX_ATTRIBUTE_COUNT = 3;

// Between the text and the layout changes of the paragraph being written:
// the state of the character-run walk.
struct latex_paragraph_state {
    int open[LATEX_ATTRIBUTE_COUNT];  // attribute groups, in the order opened
    int open_count;
    bool heading;        // a sectioning command's argument is open
    bool horizontal;     // a line has begun since the paragraph or the last break
    int joint;           // what the next string written must not run into
    size_t line_length;  // characters since the last line end written
};

// What the writer keeps while it writes one document.
struct latex_state {
    bool in_itemize = false;  // an itemize environment is open in the output
    latex_paragraph_state paragraph{};
};

status_code register_latex_format(list *formats);
int write_latex(const char *output_name, const psion_file *file, const char *type_name);

void write_latex_word(FILE *out, const word_file *file);
void write_latex_texted(FILE *out, const texted_file *file);
// file: the Word file whose styles the paragraph names; none for TextEd.
// state: the document's, from paragraph to paragraph.
void write_latex_paragraph(FILE *out, const paragraph *p, const character_layout *base,
                           const word_file *file, latex_state *state);
// state: the paragraph's latex_paragraph_state.
void write_latex_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state);

// The environment of the first listed style of that name (case counts), or none.
const char *find_latex_environment(const char *style_name);

// White on black, 13 points, the font given, no attributes; the caller
// releases it with free_character_layout.
character_layout *make_latex_base_layout(const font *f, const color *text_color,
                                         const color *background_color);
