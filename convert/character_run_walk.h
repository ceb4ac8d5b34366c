// The character-run walk that the layout-aware text writers share: it goes
// through a paragraph's runs in text order, lets the writer's layout-change
// routine write what takes the output from one character layout to the next,
// and writes the text bytes through the writer's character table.
#pragma once

#include <cstdio>

#include "character_layout.h"
#include "paragraph.h"

// Bits of the flags that the walk keeps per paragraph (starting at 0).
enum : int {
    RUN_FLAG_WRITER = 1,   // the writer's own (an element or group it has open)
    RUN_FLAG_CLOSING = 2,  // the paragraph is being closed
};

// Writes what takes the output from one character layout to another.
using layout_change_routine = void (*)(FILE *out, const character_layout *from,
                                       const character_layout *to, int *flags);

// Writes count text bytes, each as the table's string for it.
void write_through_table(FILE *out, const char *const (&table)[256], const char *bytes,
                         size_t count);

// Walks the paragraph's runs from the start layout. With close set, the walk
// ends by changing back to the writer's base layout with RUN_FLAG_CLOSING set.
void walk_character_runs(FILE *out, const paragraph *p, const character_layout *start,
                         const character_layout *writer_base, const char *const (&table)[256],
                         layout_change_routine change, bool close);
