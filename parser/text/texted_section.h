// The TextEd section: a self-contained block of text (the body of a TextEd
// file, or the text of a page header or footer): a small jumptable, the Text
// section right behind it, and optionally a styleless Layout section
// elsewhere in the file, built on two base layouts that the caller gives.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "common/list.h"
#include "text/paragraph_layout.h"
#include "common/section_id.h"
#include "common/status.h"

struct texted_section {
    list *paragraphs;  // a paragraph list
};

// The consumed length covers the jumptable and the Text section, not the
// Layout section. The base layouts stay the caller's.
status_code read_texted_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                texted_section **result, const character_layout *base_character,
                                const paragraph_layout *base_paragraph);

texted_section *new_empty_texted_section();
void free_texted_section(texted_section *section);
