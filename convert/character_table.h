// Character tables of the text writers: each writer maps every byte of the
// document text (the handheld's character set, unconverted) to an output
// string through a constant table of 256 strings of its own; an empty string
// drops the byte. A table is built at compile time from the writer's entry
// routine, with the length of every string and its first eight bytes, so
// that the text loop stores each byte's eight and steps by its length,
// without a branch on what the byte is, straight into the stream's buffer.
//
// Use:
//     constexpr const char *my_entry(int byte) { ... return unchanged_byte(byte); }
//     constexpr character_table my_table = make_character_table(my_entry);
//     write_table_text(out, my_table, text, count);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "output_bytes.h"

// A test of sixteen bytes at once for whether a table passes them all
// unchanged: four blocks of bytes (block_lengths bytes from block_starts; a
// length may be 0) hold every byte that the table changes. A block may hold
// bytes that pass unchanged too (the tab between the control bytes, "=" between
// "<" and ">"), whose sixteen then go the slower way, one by one; it never
// holds a blank or a letter, so that prose passes sixteen bytes at a time.
// Tables that cannot be told so (described false) are looked up byte by
// byte only.
struct unchanged_byte_set {
    bool described;
    uint8_t block_starts[4];
    uint8_t block_lengths[4];
};

struct character_table {
    const char *texts[256];
    uint8_t lengths[256];  // the string length of each text
    bool unchanged[256];   // whether the text is the byte itself
    unchanged_byte_set unchanged_set;
    // The first eight bytes of each text, zeros after its end.
    char slots[256][8];
    uint8_t longest;  // the length of the longest text (at least 1)
    // The blocks of unchanged_set as the text loop tests them, thirty-two
    // lanes each: the first byte of each block and its length less one; a
    // block of length 0 repeats the first. block_count is 0 for a table
    // that is not described.
    alignas(32) uint8_t block_firsts[4][32];
    alignas(32) uint8_t block_lasts[4][32];
    uint8_t block_count;

    const char *operator[](int byte) const { return texts[static_cast<uint8_t>(byte)]; }
};

// Every byte as a string of its own, for the entries that pass a byte unchanged.
struct single_byte_texts {
    char text[256][2];
    constexpr single_byte_texts() : text{} {
        for (int i = 0; i < 256; i++) text[i][0] = static_cast<char>(i);
    }
};
inline constexpr single_byte_texts single_bytes;

// The byte itself, as a table entry.
constexpr const char *unchanged_byte(int byte) {
    return single_bytes.text[static_cast<uint8_t>(byte)];
}

// The blocks of a table's changed bytes: its runs of changed bytes, of
// which the two with the fewest unchanged bytes between them (and no blank
// or letter) are joined while there are more than four.
constexpr unchanged_byte_set describe_unchanged_bytes(const bool (&unchanged)[256]) {
    int starts[128] = {};
    int ends[128] = {};  // one past the last byte
    int runs = 0;
    for (int byte = 0; byte < 256; byte++) {
        if (unchanged[byte]) continue;
        if (runs > 0 && ends[runs - 1] == byte) {
            ends[runs - 1] = byte + 1;
        } else {
            starts[runs] = byte;
            ends[runs++] = byte + 1;
        }
    }
    // The unchanged bytes between two runs, or more than any when they hold
    // a blank or a letter.
    const auto gap = [&starts, &ends](int k) {
        for (int byte = ends[k]; byte < starts[k + 1]; byte++) {
            const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            if (byte == ' ' || letter) return 256;
        }
        return starts[k + 1] - ends[k];
    };
    while (runs > 4) {
        int closest = 0;
        for (int k = 1; k + 1 < runs; k++)
            if (gap(k) < gap(closest)) closest = k;
        ends[closest] = ends[closest + 1];
        for (int k = closest + 1; k + 1 < runs; k++) {
            starts[k] = starts[k + 1];
            ends[k] = ends[k + 1];
        }
        runs--;
    }
    // A table that changes no byte has nothing to test against.
    unchanged_byte_set set{};
    if (runs == 0) return set;
    for (int k = 0; k < runs; k++) {
        for (int byte = starts[k]; byte < ends[k]; byte++) {
            const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            if (byte == ' ' || letter) return unchanged_byte_set{};
        }
        set.block_starts[k] = static_cast<uint8_t>(starts[k]);
        set.block_lengths[k] = static_cast<uint8_t>(ends[k] - starts[k]);
    }
    set.described = true;
    return set;
}

// The table whose entry for each byte is entry(byte). An entry longer than
// 255 characters does not compile.
template <typename Entry>
constexpr character_table make_character_table(Entry entry) {
    character_table table{};
    for (int i = 0; i < 256; i++) {
        const char *text = entry(i);
        size_t n = 0;
        while (text[n] != '\0') n++;
        if (n > 255) throw "character table entry too long";
        table.texts[i] = text;
        table.lengths[i] = static_cast<uint8_t>(n);
        table.unchanged[i] = n == 1 && static_cast<uint8_t>(text[0]) == i;
        for (size_t k = 0; k < n && k < 8; k++) table.slots[i][k] = text[k];
        if (n > table.longest) table.longest = static_cast<uint8_t>(n);
    }
    if (table.longest == 0) table.longest = 1;
    const unchanged_byte_set set = describe_unchanged_bytes(table.unchanged);
    table.unchanged_set = set;
    int blocks = 0;
    while (set.described && blocks < 4 && set.block_lengths[blocks] > 0) blocks++;
    table.block_count = static_cast<uint8_t>(blocks);
    for (int k = 0; k < 4; k++) {
        const int block = k < blocks ? k : 0;
        for (int lane = 0; lane < 32; lane++) {
            table.block_firsts[k][lane] = set.block_starts[block];
            table.block_lasts[k][lane] = static_cast<uint8_t>(set.block_lengths[block] - 1);
        }
    }
    return table;
}

// Writes count bytes of text, each as the table's string for it.
void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count);

namespace text_loop {
// The text that a blank after a blank stands for, as a table entry.
struct blank_entry {
    char slot[8];  // its first eight bytes, zeros after its end
    size_t length;
    const char *text;  // none: no blank rule
};
// The text loop (text_loop.h).
using bytes_writer = char *(*)(char *o, const character_table &table, const uint8_t *at,
                               size_t count, bool &after_blank, const blank_entry &blank);
}  // namespace text_loop

// The text loop of a table chosen once, for a writer that writes many short
// texts through one table (a paragraph's runs): each text then costs the
// loop alone where the room left in the stream's buffer takes it.
struct table_text_loop {
    const character_table *table;
    text_loop::bytes_writer write;
    size_t widest;  // the longest entry, of the table or the blank text
    text_loop::blank_entry blank;
};

table_text_loop choose_table_text_loop(const character_table &table);
// The same for write_table_text_with_blanks and a blank text that stays as
// it is while the program runs (a literal).
table_text_loop choose_table_text_loop_with_blanks(const character_table &table,
                                                   const char *blank_text);

// The same, but a blank (32) that follows a blank is written as blank_text,
// a text that stays as it is while the program runs (a literal).
// blank_state is 1 when the last character written before was a blank, and
// is left so for the next piece of text.
void write_table_text_with_blanks(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, int *blank_state, const char *blank_text,
                                  size_t blank_length);
// The same, blank_text's length taken from it (when compiled, for a literal).
inline void write_table_text_with_blanks(FILE *out, const character_table &table,
                                         const char *bytes, size_t count, int *blank_state,
                                         const char *blank_text) {
    write_table_text_with_blanks(out, table, bytes, count, blank_state, blank_text,
                                 __builtin_strlen(blank_text));
}

// write_table_text through a loop chosen before; with the blank rule, the
// blank state as write_table_text_with_blanks keeps it.
inline void write_table_text(FILE *out, const table_text_loop &loop, const char *bytes, size_t count,
                             int *blank_state = nullptr) {
    size_t room = 0;
    char *o = output_room(out, &room);
    if (count != 0 && count * loop.widest + 32 <= room) {
        bool after_blank = blank_state != nullptr && *blank_state != 0;
        take_output_room(out, loop.write(o, *loop.table, reinterpret_cast<const uint8_t *>(bytes), count,
                                         after_blank, loop.blank));
        if (blank_state != nullptr) *blank_state = after_blank ? 1 : 0;
    } else if (loop.blank.text != nullptr) {
        write_table_text_with_blanks(out, *loop.table, bytes, count, blank_state, loop.blank.text,
                                     loop.blank.length);
    } else {
        write_table_text(out, *loop.table, bytes, count);
    }
}
