// Layout codes lists: a byte count and elements of one id byte and the data
// of one property each. Applying a list to a layout changes the properties
// it names; every other property keeps its value. Used for paragraph types,
// paragraphs, styles, page headers and sheet cells.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "character_layout.h"
#include "paragraph_layout.h"
#include "status.h"

// On success the consumed length is the list's byte count plus 4. On failure
// the layout keeps what the elements before the failure changed.
status_code read_character_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, character_layout *layout);
// The layout's tabs must hold an extras list.
status_code read_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, paragraph_layout *layout);
