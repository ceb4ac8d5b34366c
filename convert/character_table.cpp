// Writing text through a writer's character table, in chunks.
#include "character_table.h"

#include <bit>
#include <cstring>

namespace {

// Collects output in a block and writes it when full.
struct output_chunk {
    static constexpr size_t DIRECT = 512;
    FILE *out;
    char data[4096];  // not cleared: only the used bytes are written
    size_t used = 0;

    explicit output_chunk(FILE *stream) : out(stream) {}
    output_chunk(const output_chunk &) = delete;
    output_chunk &operator=(const output_chunk &) = delete;

    void put(const char *bytes, size_t n) {
        if (used + n > sizeof data || (n >= DIRECT && used > 0)) {
            fwrite(data, 1, used, out);
            used = 0;
        }
        if (n >= DIRECT) {
            // A long piece goes to the stream as it is, not copied twice.
            fwrite(bytes, 1, n, out);
        } else {
            memcpy(data + used, bytes, n);
            used += n;
        }
    }
    ~output_chunk() {
        if (used > 0) fwrite(data, 1, used, out);
    }
};

// The end of the bytes from i on that pass unchanged: eight are looked up
// at a time while they last, as prose passes whole.
size_t end_of_unchanged(const character_table &table, const char *bytes, size_t i, size_t count) {
    const uint8_t *at = reinterpret_cast<const uint8_t *>(bytes);
    const bool *unchanged = table.unchanged;
    while (count - i >= 8 && (unchanged[at[i]] & unchanged[at[i + 1]] & unchanged[at[i + 2]] &
                              unchanged[at[i + 3]] & unchanged[at[i + 4]] & unchanged[at[i + 5]] &
                              unchanged[at[i + 6]] & unchanged[at[i + 7]]))
        i += 8;
    while (i < count && unchanged[at[i]]) i++;
    return i;
}

// The end of the bytes from i on that pass unchanged and hold no blank that
// follows a blank (after_blank: the byte before i was one), eight at a time
// while they last; after_blank then tells whether the last byte passed is a
// blank. The bytes from the end on are looked at one by one.
size_t end_of_single_blanks(const character_table &table, const char *bytes, size_t i,
                            size_t count, bool &after_blank) {
    const uint8_t *at = reinterpret_cast<const uint8_t *>(bytes);
    const bool *unchanged = table.unchanged;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    while (count - i >= 8 && (unchanged[at[i]] & unchanged[at[i + 1]] & unchanged[at[i + 2]] &
                              unchanged[at[i + 3]] & unchanged[at[i + 4]] & unchanged[at[i + 5]] &
                              unchanged[at[i + 6]] & unchanged[at[i + 7]])) {
        // The eight bytes as a number whose lowest byte is the first.
        uint64_t word = 0;
        memcpy(&word, at + i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        // The top bit of each byte of blanks that is a blank, exactly.
        uint64_t spaces = word ^ 0x2020202020202020ull;
        uint64_t blanks = ~(((spaces & low7) + low7) | spaces | low7);
        if ((blanks & (blanks >> 8)) != 0 || (after_blank && (blanks & 0x80) != 0)) break;
        after_blank = (blanks >> 63) != 0;
        i += 8;
    }
    return i;
}

// The text loop: bytes that pass unchanged are copied a run at a time. With
// a blank text, a blank that follows a blank is written as that text.
void write_through(FILE *out, const character_table &table, const char *bytes, size_t count,
                   int *blank_state, const char *blank_text) {
    output_chunk chunk(out);
    const size_t blank_length = blank_text != nullptr ? strlen(blank_text) : 0;
    bool after_blank = blank_text != nullptr && *blank_state != 0;
    size_t i = 0;
    while (i < count) {
        size_t end = i;
        if (blank_text == nullptr) {
            end = end_of_unchanged(table, bytes, end, count);
        } else {
            end = end_of_single_blanks(table, bytes, end, count, after_blank);
            for (; end < count && table.unchanged[static_cast<uint8_t>(bytes[end])]; end++) {
                const bool blank = bytes[end] == ' ';
                if (blank && after_blank) break;
                after_blank = blank;
            }
        }
        chunk.put(bytes + i, end - i);
        if (end == count) break;
        const uint8_t byte = static_cast<uint8_t>(bytes[end]);
        if (blank_text != nullptr && byte == ' ' && after_blank) {
            chunk.put(blank_text, blank_length);
        } else {
            chunk.put(table.texts[byte], table.lengths[byte]);
            after_blank = byte == ' ';
        }
        i = end + 1;
    }
    if (blank_text != nullptr) *blank_state = after_blank ? 1 : 0;
}

}  // namespace

void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count) {
    write_through(out, table, bytes, count, nullptr, nullptr);
}

void write_table_text_with_blanks(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, int *blank_state, const char *blank_text) {
    write_through(out, table, bytes, count, blank_state, blank_text);
}
