// The character-run walk of the layout-aware text writers.
#include "character_run_walk.h"

#include <cstring>

void write_through_table(FILE *out, const char *const (&table)[256], const char *bytes,
                         size_t count) {
    for (size_t i = 0; i < count; i++) fputs(table[static_cast<unsigned char>(bytes[i])], out);
}

void walk_character_runs(FILE *out, const paragraph *p, const character_layout *start,
                         const character_layout *writer_base, const char *const (&table)[256],
                         layout_change_routine change, bool close) {
    int flags = 0;
    const character_layout *current = start;
    if (get_list_length(p->in_lines) == 0) {
        change(out, current, p->base_character, &flags);
        current = p->base_character;
    }
    // The runs may reach the text's terminating zero byte, never past it.
    size_t length = strlen(p->text);
    size_t position = 0;
    for (uint32_t i = 0; i < get_list_length(p->in_lines); i++) {
        const in_line_layout *run = list_at<in_line_layout>(p->in_lines, i);
        change(out, current, run->layout, &flags);
        current = run->layout;
        size_t count = run->length;
        if (position > length) count = 0;
        else if (count > length + 1 - position) count = length + 1 - position;
        write_through_table(out, table, p->text + position, count);
        position += count;
    }
    if (position < length) {
        change(out, current, p->base_character, &flags);
        current = p->base_character;
        write_through_table(out, table, p->text + position, length - position);
    }
    if (close) {
        flags |= RUN_FLAG_CLOSING;
        change(out, current, writer_base, &flags);
    }
}
