// The command history the prompt recalls with the cursor keys: the last 32
// non-empty command lines, oldest first.
#pragma once

constexpr int HISTORY_ENTRIES = 32;
constexpr int HISTORY_ENTRY_SIZE = 256;

// Stores a non-empty line as the newest entry (the oldest drops out when all
// 32 are in use); the current index becomes one past the newest.
void add_to_history(const char *line);

// Editor callback of the prompt: Up, Down, PgUp and PgDn replace the text with
// an entry; other keys leave it. Always 1.
int recall_history(int key, int position, char *text);

// Entry i (0 the oldest) and the number stored; for tests and diagnostics.
const char *get_history_entry(int index);
int get_history_count();
void clear_history();
