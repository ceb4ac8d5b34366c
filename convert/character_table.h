// Character tables of the text writers: each writer maps every byte of the
// document text (the handheld's character set, unconverted) to an output
// string through a constant table of 256 strings of its own; an empty string
// drops the byte. A table is built at compile time from the writer's entry
// routine, with the length of every string, so that the text loop copies
// bytes instead of calling the stream for each character.
//
// Use:
//     constexpr const char *my_entry(int byte) { ... return unchanged_byte(byte); }
//     constexpr character_table my_table = make_character_table(my_entry);
//     write_table_text(out, my_table, text, count);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct character_table {
    const char *texts[256];
    uint8_t lengths[256];  // the string length of each text
    bool unchanged[256];   // whether the text is the byte itself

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
    }
    return table;
}

// Writes count bytes of text, each as the table's string for it.
void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count);

// The same, but a blank (32) that follows a blank is written as blank_text.
// blank_state is 1 when the last character written before was a blank, and
// is left so for the next piece of text.
void write_table_text_with_blanks(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, int *blank_state, const char *blank_text);
