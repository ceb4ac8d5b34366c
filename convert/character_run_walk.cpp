// The character-run walk of the layout-aware text writers.
#include "character_run_walk.h"

namespace {

void change_to(character_run_walk *walk, const character_layout *to) {
    walk->writer->change(walk->out, walk->current, to, &walk->flags, walk->state);
    walk->current = to;
}

void write_text(character_run_walk *walk, const char *bytes, size_t count) {
    const run_writer *writer = walk->writer;
    if (writer->text != nullptr)
        writer->text(walk->out, *writer->table, bytes, count, walk->state);
    else
        write_table_text(walk->out, walk->loop, bytes, count);
}

}  // namespace

size_t run_text_count(size_t length, size_t position, uint32_t run_length) {
    return run_length < length - position ? run_length : length - position;
}

namespace {

// write_character_runs for a writer that joins equal runs: the text of a
// run whose layout is the one before waits, and goes out with the text
// before it in one piece at the next change or at the end.
void write_joined_runs(character_run_walk *walk, const paragraph *p, const char *text,
                       size_t length) {
    const uint32_t runs = get_list_length(p->in_lines);
    size_t position = 0;
    size_t written = 0;  // the text from written to position is still to go
    const auto write_waiting = [&] {
        if (position > written) write_text(walk, text + written, position - written);
        written = position;
    };
    for (uint32_t i = 0; i < runs; i++) {
        const in_line_layout *run = list_at<in_line_layout>(p->in_lines, i);
        const size_t count = run_text_count(length, position, run->length);
        if (i == 0 || run->layout != walk->current) {
            write_waiting();
            if (count == 0) walk->flags |= RUN_FLAG_NO_TEXT;
            change_to(walk, run->layout);
            walk->flags &= ~RUN_FLAG_NO_TEXT;
        }
        position += count;
    }
    if (position < length && p->base_character != walk->current) {
        write_waiting();
        change_to(walk, p->base_character);
    }
    position = length;
    write_waiting();
}

}  // namespace

void write_character_runs(character_run_walk *walk, const paragraph *p) {
    const uint32_t runs = get_list_length(p->in_lines);
    if (runs == 0) change_to(walk, p->base_character);
    // The runs may reach one past the text (where a NUL would end it); a run
    // that states more stops at the text's length.
    const size_t length = p->length;
    const char *text = paragraph_text(p);
    if (walk->writer->joins_equal_runs) {
        write_joined_runs(walk, p, text, length);
        return;
    }
    size_t position = 0;
    for (uint32_t i = 0; i < runs; i++) {
        const in_line_layout *run = list_at<in_line_layout>(p->in_lines, i);
        const size_t count = run_text_count(length, position, run->length);
        if (count == 0) walk->flags |= RUN_FLAG_NO_TEXT;
        change_to(walk, run->layout);
        walk->flags &= ~RUN_FLAG_NO_TEXT;
        write_text(walk, text + position, count);
        position += count;
    }
    if (position < length) {
        change_to(walk, p->base_character);
        write_text(walk, text + position, length - position);
    }
}

void close_character_runs(character_run_walk *walk, const character_layout *base) {
    walk->flags |= RUN_FLAG_CLOSING;
    change_to(walk, base);
}
