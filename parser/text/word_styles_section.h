// The style sheet of a Word file: the normal style (number 0) and the named
// styles (numbers 255 down to 1, in file order), each with a hotkey, a
// built-in mark, an outline level and its two layouts; and its reader.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "common/list.h"
#include "text/paragraph_layout.h"
#include "common/status.h"

enum word_style_id : uint32_t {
    STYLE_ID_BUILT_IN = 0x1000004C,
    STYLE_ID_REMOVABLE = 0x1000004F,
};

struct word_style {
    character_layout *character;
    paragraph_layout *paragraph;
    uint8_t hotkey;  // 0 for none
    char *name;      // none for the normal style
    uint8_t built_in;
    int32_t outline_level;
};

struct word_styles_section {
    word_style *normal;
    list *styles;  // of word_style
};

// The style that the number names, or none.
word_style *find_word_style(const word_styles_section *sheet, int number);

status_code read_word_styles_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_styles_section **result);

// Only the normal style, with default layouts and hotkey N.
word_styles_section *new_empty_word_styles_section();

void free_word_style_contents(void *style);
void free_word_style(word_style *style);
void free_word_styles_section(word_styles_section *sheet);
