// What the text writers share besides the frame and the character-run walk:
// the plain-text character table (the plain text writer's, and the RTF
// writer's before its own escapes) and the white-on-black base layout from
// which the HTML 3.2, LaTeX and RTF paragraphs start.
#pragma once

#include "text/character_layout.h"
#include "character_table.h"
#include "text/layout_parts.h"

// Bytes 6 to 8 as line ends, 9 a tab, 16 a blank, the typographic bytes of
// 130 to 159 in plain letters ("..." for 133, "(TM)" for 153), the printable
// bytes as they are, everything else dropped.
extern const character_table plain_text_character_table;

// A base layout of 13 points in the font and colours given (the writers give
// white on black), no attributes; with copies of its own of font and colours
// (none when memory runs out). The caller releases it with
// free_character_layout.
character_layout *make_writer_base_layout(const font *f, const color *text_color,
                                          const color *background_color);
