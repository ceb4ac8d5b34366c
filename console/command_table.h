// The command table: every command word with its handler, which of its
// words name handheld files (only those may be case-converted) and its line
// of the help list. The dispatcher in the command loop is the only place
// that looks words up.
#pragma once

#include <cstdint>

using command_handler = int (*)(int count, char **words);

struct command_entry {
    char word[16];             // lower case, zero-terminated
    command_handler handler;
    uint16_t handheld_words;   // bit i set: word i names a handheld file or directory
    const char *help_line;     // the command's line of the help list (none for ls, rm, quit, ...)
    int help_place;            // that line's place in the help list, from 2 (line 1 is its heading)
};

// The handheld_words bit of the word at index (1 is the first argument), so
// that a row marks any of its arguments: put's second, backup's first,
// restore's second, for instance handheld_word(1) | handheld_word(2).
constexpr uint16_t handheld_word(int index) {
    return static_cast<uint16_t>(1u << index);
}

// The entry for word (matched exactly, byte-wise), or none.
const command_entry *find_command(const char *word);

// Number of entries, and the entry at index (none past the end), in the
// order of their words.
int get_command_count();
const command_entry *get_command_entry(int index);

// Upper-cases the words of a command that name handheld files; PC paths and
// plain texts are left as they stand.
void convert_handheld_words(const command_entry *entry, int count, char **words);
