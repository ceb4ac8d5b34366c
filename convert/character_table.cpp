// Writing text through a writer's character table: the text loop
// (text_loop.h), the widest this processor has, and its output, straight
// into the stream's buffer, which must have room for the longest entry of
// every byte and thirty-two more: a piece of text that the room cannot take
// goes after a flush, or, for a stream that keeps no room, through a block
// of the loop's own.
#include "character_table.h"

#include <cstdint>
#include <cstring>

#include "output_bytes.h"
#include "text_loop.h"

namespace {

// The widest loop for a table, with or without blanks: entries of more
// than eight bytes (of the table or the blank text) take the loop that
// copies them whole.
bytes_writer choose_writer(const character_table &table, bool blanks, bool long_texts) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && table.block_count > 0) {
        const bytes_writer wide = text_loop::avx2_bytes_writer(blanks, long_texts, table.block_count);
        if (wide != nullptr) return wide;
    }
#endif
    return bytes_writer_for(blanks, long_texts, table.block_count);
}

// The same, chosen once for the table and kind of loop last written
// through (on this thread): a writer's runs take one table again and again.
// The loop is chosen for the table's count of blocks, so a table made later
// where that one lay (on the stack) with another count takes its own.
bytes_writer writer_for(const character_table &table, bool blanks, size_t widest) {
    struct chosen {
        const character_table *table;
        uint8_t block_count;
        bool blanks;
        bool long_texts;
        bytes_writer writer;
    };
    static thread_local chosen last{nullptr, 0, false, false, nullptr};
    const bool long_texts = widest > 8;
    if (last.table != &table || last.block_count != table.block_count || last.blanks != blanks ||
        last.long_texts != long_texts)
        last = {&table, table.block_count, blanks, long_texts,
                choose_writer(table, blanks, long_texts)};
    return last.writer;
}

// The blank entry for a blank text, made once for the text last given.
const blank_entry &blank_entry_for(const char *text, size_t length) {
    static thread_local blank_entry made{{}, 0, nullptr};
    if (made.text != text || made.length != length) {
        made = {{}, length, text};
        for (size_t k = 0; k < length && k < 8; k++) made.slot[k] = text[k];
    }
    return made;
}

// A piece is not cut shorter than this for the room left in the stream's
// buffer: the buffer is flushed first.
constexpr size_t SHORTEST_PIECE = 256;
// The loop's own block, for a stream that keeps no room.
constexpr size_t OWN_BLOCK = 4096;

// The bytes from i on that a room of size bytes takes: as many as their
// longest entries fit, with the thirty-two bytes that the loop stores at once.
size_t piece_for(size_t room, size_t widest, size_t left) {
    const size_t fits = room > 32 ? (room - 32) / widest : 0;
    return fits < left ? fits : left;
}

// Text that the room left in the stream's buffer cannot take: a piece at a
// time, after a flush, or through a block of the loop's own.
__attribute__((noinline)) void write_in_pieces(FILE *out, const character_table &table,
                                               const uint8_t *at, size_t count, bool &after_blank,
                                               const blank_entry &blank, size_t widest,
                                               bytes_writer write) {
    for (size_t i = 0; i < count;) {
        const size_t left = count - i;
        const size_t shortest = left < SHORTEST_PIECE ? left : SHORTEST_PIECE;
        size_t room = 0;
        char *o = output_room(out, &room);
        size_t piece = piece_for(room, widest, left);
        if (piece < shortest) {
            fflush(out);
            o = output_room(out, &room);
            piece = piece_for(room, widest, left);
        }
        if (piece >= shortest) {
            take_output_room(out, write(o, table, at + i, piece, after_blank, blank));
        } else {
            char own[OWN_BLOCK];
            piece = piece_for(sizeof own, widest, left);
            const char *end = write(own, table, at + i, piece, after_blank, blank);
            put_bytes(out, own, static_cast<size_t>(end - own));
        }
        i += piece;
    }
}

void write_through(FILE *out, const character_table &table, const char *bytes, size_t count,
                   int *blank_state, const char *blank_text, size_t blank_length) {
    if (count == 0) return;  // the blank state stays as it is
    const bool blanks = blank_text != nullptr;
    bool after_blank = blanks && *blank_state != 0;
    static constexpr blank_entry no_blank{{}, 0, nullptr};
    const blank_entry &blank = blanks ? blank_entry_for(blank_text, blank_length) : no_blank;
    const size_t widest = table.longest > blank.length ? table.longest : blank.length;
    const bytes_writer write = writer_for(table, blanks, widest);
    const uint8_t *at = reinterpret_cast<const uint8_t *>(bytes);
    size_t room = 0;
    char *o = output_room(out, &room);
    if (count * widest + 32 <= room)  // the room takes the whole text: the common case
        take_output_room(out, write(o, table, at, count, after_blank, blank));
    else
        write_in_pieces(out, table, at, count, after_blank, blank, widest, write);
    if (blanks) *blank_state = after_blank ? 1 : 0;
}

}  // namespace

table_text_loop choose_table_text_loop(const character_table &table) {
    return {&table, writer_for(table, false, table.longest), table.longest, {{}, 0, nullptr}};
}

table_text_loop choose_table_text_loop_with_blanks(const character_table &table,
                                                   const char *blank_text) {
    const blank_entry blank = blank_entry_for(blank_text, strlen(blank_text));
    const size_t widest = table.longest > blank.length ? table.longest : blank.length;
    return {&table, writer_for(table, true, widest), widest, blank};
}

void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count) {
    write_through(out, table, bytes, count, nullptr, nullptr, 0);
}

void write_table_text_with_blanks(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, int *blank_state, const char *blank_text,
                                  size_t blank_length) {
    write_through(out, table, bytes, count, blank_state, blank_text, blank_length);
}
