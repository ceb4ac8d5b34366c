// The command table: every command word with its handler, and which of its
// words name handheld files (only those may be case-converted). The
// dispatcher in the command loop is the only place that looks words up.
#pragma once

#include <cstdint>

using command_handler = int (*)(int count, char **words);

struct command_entry {
    char word[16];             // lower case, zero-terminated
    command_handler handler;
    uint16_t handheld_words;   // bit i set: word i names a handheld file or directory
};

// The handheld_words bit of the word at index (1 is the first argument), so
// that a row marks any of its arguments: put's second, backup's first,
// restore's second, for instance handheld_word(1) | handheld_word(2).
constexpr uint16_t handheld_word(int index) {
    return static_cast<uint16_t>(1u << index);
}

// Counts the entries (up to the one with the empty word) and sorts them by
// word in byte order. Called once at start-up before any look-up.
void sort_command_table();

// The entry for word (matched exactly, byte-wise), or none.
const command_entry *find_command(const char *word);

// Number of entries, as counted by sort_command_table.
int get_command_count();

// Upper-cases the words of a command that name handheld files; PC paths and
// plain texts are left as they stand.
void convert_handheld_words(const command_entry *entry, int count, char **words);
