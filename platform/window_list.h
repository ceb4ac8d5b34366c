// The window-list entry of the program: on Linux the title of the terminal the
// program runs in. The layer remembers the title it last wrote (a terminal's
// title cannot be read back), starting from the task title.
#pragma once

#include <cstddef>

constexpr size_t WINDOW_TITLE_SIZE = 64;

struct switch_entry {
    char title[WINDOW_TITLE_SIZE];
};

// The program's own task title (its name), at most size - 1 characters.
int query_task_title(char *title, size_t size);
// Reads the entry of the active window; nonzero when there is none (no terminal).
int query_switch_entry(switch_entry *entry);
// Writes the entry's title to the terminal; 0 or nonzero when there is none.
int change_switch_entry(const switch_entry *entry);
