// The layout codes lists that the codes list reader has applied in one
// reading of a Layout section (every list while a trace is shown, else the
// lists that the quick decoder of layout_decoder.h leaves to it), kept so
// that a list that repeats costs nothing of its own. Each entry is a
// list's bytes (in the input buffer), the layout it was applied to and the
// layout it gave, both held by a share. The same bytes applied to the same
// layout give the same layout, so a paragraph or run whose list repeats
// takes a share of the first result instead of a copy; and while neither
// progress nor debug lines are shown, the repeated list is not read again.
// Only a list whose reading succeeded, warned of nothing and copied no tab
// settings (whose copies draw on the parse's copy budget) is kept: its
// reading depends on nothing but its bytes and the layout.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "text/paragraph_layout.h"
#include "common/status.h"

struct applied_codes;

// None when memory is exhausted.
applied_codes *new_applied_codes();
// Releases the entries' shares; the layouts that records hold stay.
void free_applied_codes(applied_codes *memo);

// The end of the input bytes that the kept lists lie in: the lists are kept
// in reading order, and later look-ups read nothing before a list's own
// bytes but these.
uint32_t remembered_end(const applied_codes *memo);

// apply_character_layout_list and apply_paragraph_layout_list (layout_codes.h)
// through the memo, in the form of a nested reader (next_part).
status_code apply_remembered_character_layout_list(const buffer *b, int level, uint32_t offset,
                                                   uint32_t *length, character_layout **slot,
                                                   applied_codes *memo);
status_code apply_remembered_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                                   uint32_t *length, paragraph_layout **slot,
                                                   applied_codes *memo);
