// Storage and recall of the command history.
#include "command_history.h"

#include <cstring>

#include "line_editor.h"

namespace {

// Row 0 holds the oldest entry and row history_count - 1 the newest; rows from history_count on
// are not entries, whatever text they still hold.
char command_history[HISTORY_ENTRIES][HISTORY_ENTRY_SIZE];
int history_count;
int history_index;

}  // namespace

void add_to_history(const char *line) {
    if (line[0] == '\0')
        return;
    if (history_count == HISTORY_ENTRIES) {
        // With all 32 rows in use, rows 1 to 31 (31 × 256 bytes) move down one row, which drops
        // row 0 and frees the last row for the new line.
        memmove(command_history[0], command_history[1], sizeof command_history - HISTORY_ENTRY_SIZE);
        --history_count;
    }
    // A line of 255 characters or more is cut to 255, so every row keeps its terminating zero.
    size_t length = strnlen(line, HISTORY_ENTRY_SIZE - 1);
    memcpy(command_history[history_count], line, length);
    command_history[history_count][length] = '\0';
    ++history_count;
    // One past the newest, so the first Up after a command recalls the newest entry.
    history_index = history_count;
}

int recall_history(int key, int position, char *text) {
    (void)position;
    // Only extended keys, which carry their code in the high byte, can recall; plain characters
    // and an empty history leave the text unchanged, and the result is 1 either way.
    if (key < 256 || history_count == 0)
        return 1;
    switch (key >> 8) {
    case KEY_UP:
        if (history_index > 0)
            --history_index;
        break;
    case KEY_DOWN:
        // Right after a command the index stands one past the newest entry,
        // which is not stored: Down then stays on the newest.
        history_index = history_index < history_count - 1 ? history_index + 1 : history_count - 1;
        break;
    case KEY_PAGE_UP:
        history_index = 0;
        break;
    case KEY_PAGE_DOWN:
        history_index = history_count - 1;
        break;
    default:
        return 1;
    }
    strcpy(text, command_history[history_index]);
    return 1;
}

const char *get_history_entry(int index) {
    return index >= 0 && index < history_count ? command_history[index] : nullptr;
}

int get_history_count() {
    return history_count;
}

// Only the counters are reset: the old rows keep their text, but get_history_entry no longer
// returns them.
void clear_history() {
    history_count = 0;
    history_index = 0;
}
