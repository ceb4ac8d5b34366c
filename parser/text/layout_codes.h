// Layout codes lists: a byte count and elements of one id byte and the data
// of one property each. Applying a list to a layout changes the properties
// it names; every other property keeps its value. Used for paragraph types,
// paragraphs, styles, page headers and sheet cells.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "text/paragraph_layout.h"
#include "common/status.h"

// On success the consumed length is the list's byte count plus 4. On failure
// the layout keeps what the elements before the failure changed.
status_code read_character_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, character_layout *layout);
// The layout's tabs must hold an extras list.
status_code read_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, paragraph_layout *layout);

// The same for a layout in *slot that may be shared (share_character_layout):
// before the first code that changes it, the slot's layout is replaced by a
// copy of the reader's own and its share released, so that a list of no
// such codes keeps the share and a shared layout is never changed. On
// failure the slot holds the layout as far as it got, for the caller to
// release.
status_code apply_character_layout_list(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, character_layout **slot);
status_code apply_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, paragraph_layout **slot);
