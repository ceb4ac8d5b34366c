// The plain text writer, output type "ASCII": the text of a Word or TextEd
// document as plain lines, page header before and footer after the body, a
// bullet character before bulleted paragraphs, every byte mapped through
// the writer's character table. Other layout is left out.
#pragma once

#include <cstddef>
#include <cstdio>

#include "character_table.h"
#include "common/list.h"
#include "text/paragraph.h"
#include "psion_file.h"
#include "common/status.h"
#include "text/texted_file.h"
#include "text/word_file.h"

// The output string of every text byte; an empty string drops the byte:
// the writer kit's plain-text table, which the RTF writer uses too.
extern const character_table &ascii_character_table;

status_code register_ascii_format(list *formats);
int write_ascii(const char *output_name, const psion_file *file, const char *type_name);

void write_ascii_word(FILE *out, const word_file *file);
void write_ascii_texted(FILE *out, const texted_file *file);
// word: the paragraph is followed by a blank line.
void write_ascii_paragraph(FILE *out, const paragraph *p, bool word);
void write_ascii_text(FILE *out, const char *bytes, size_t count);
