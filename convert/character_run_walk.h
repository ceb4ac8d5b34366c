// The character-run walk that the paragraph writers of HTML 3.2, HTML 4.0,
// LaTeX and RTF share. A writer brings its character table and its
// layout-change routine; the walk goes through a paragraph's runs in text
// order, lets the change routine write what takes the output from one
// character layout to the next, and writes the text between the changes
// through the table.
//
// Use, in a writer's paragraph routine:
//     constexpr run_writer my_runs = {&my_table, write_my_layout_change};
//     character_run_walk walk = start_character_runs(out, my_runs, start, &my_state);
//     walk.flags |= RUN_FLAG_WRITER;        // only a writer that opens something first
//     write_character_runs(&walk, p);
//     ...                                    // what goes before the close, if anything
//     close_character_runs(&walk, base);     // not in RTF, which has no closing change
//
// A writer whose text depends on what it has written before (LaTeX's groups
// and line starts, RTF's escapes, HTML 4.0's blanks) brings its own text
// routine as a third member; without one the text goes through the table as
// it stands. The state is the writer's own record of what it has written
// (its open groups or elements, the document's tables), which the walk hands
// to both routines untouched; a writer that needs none passes nothing.
//
// The change routine receives the walk's flags and may set RUN_FLAG_WRITER
// (an element or group it keeps open); RUN_FLAG_CLOSING is set only for the
// closing change, whose target is the writer's base layout, and
// RUN_FLAG_NO_TEXT only for the change to a run that covers no text.
#pragma once

#include <cstdio>

#include "text/character_layout.h"
#include "character_table.h"
#include "text/paragraph.h"

// Bits of the flags that the walk keeps per paragraph; they start at 0.
enum : int {
    RUN_FLAG_WRITER = 1,   // the writer's own: a FONT element or a heading group is open
    RUN_FLAG_CLOSING = 2,  // the paragraph is being closed
    RUN_FLAG_NO_TEXT = 4,  // the run changed to covers no text (length 0, or past the text)
};

// Writes what takes the output from one character layout to another.
using layout_change_routine = void (*)(FILE *out, const character_layout *from,
                                       const character_layout *to, int *flags, void *state);

// Writes count text bytes through the table.
using run_text_routine = void (*)(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, void *state);

// What a writer brings to the walk; no text routine: write_table_text.
// A writer whose change from a layout record to that same record writes
// nothing, and whose text comes out the same in one piece or in several,
// may let the walk join runs: a run whose layout is the one of the run
// before is then written with it, without a change and in one piece of
// text (the parse shares the layouts that differ only in fields that the
// writer does not read, parse_needs).
struct run_writer {
    const character_table *table;
    layout_change_routine change;
    run_text_routine text = nullptr;
    bool joins_equal_runs = false;
};

// The walk over one paragraph: its output, writer, current layout, flags and
// the writer's state. The layouts it points to belong to the document or to
// the writer, the state to the writer.
struct character_run_walk {
    FILE *out;
    const run_writer *writer;
    const character_layout *current;
    int flags;
    void *state;
    table_text_loop loop;  // the table's, for a writer without a text routine
};

// A walk whose current layout is start and whose flags are 0.
inline character_run_walk start_character_runs(FILE *out, const run_writer &writer,
                                               const character_layout *start, void *state = nullptr) {
    character_run_walk walk{out, &writer, start, 0, state, {writer.table, nullptr, 0, {{}, 0, nullptr}}};
    if (writer.text == nullptr) walk.loop = choose_table_text_loop(*writer.table);
    return walk;
}

// The text bytes that a run of run_length covers when the runs before it
// have covered position of the text's length bytes: its length, cut at the
// end of the text.
size_t run_text_count(size_t length, size_t position, uint32_t run_length);

// The paragraph's runs: a change to each run's layout before its text, then
// a change to the paragraph's base character layout before any text that no
// run covers (or before nothing, when the paragraph has no runs). Reads the
// text once, through paragraph_text, and never past its length, whatever
// lengths the runs state.
void write_character_runs(character_run_walk *walk, const paragraph *p);

// The closing change: sets RUN_FLAG_CLOSING and changes to the base layout.
void close_character_runs(character_run_walk *walk, const character_layout *base);
