// Writing text through a writer's character table, in chunks.
#include "character_table.h"

#include <cstring>

namespace {

// Collects output in a block and writes it when full.
struct output_chunk {
    FILE *out;
    char data[4096];
    size_t used = 0;

    void put(const char *bytes, size_t n) {
        if (used + n > sizeof data) {
            fwrite(data, 1, used, out);
            used = 0;
        }
        if (n > sizeof data) {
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

// The text loop: bytes that pass unchanged are copied a run at a time. With
// a blank text, a blank that follows a blank is written as that text.
void write_through(FILE *out, const character_table &table, const char *bytes, size_t count,
                   int *blank_state, const char *blank_text) {
    output_chunk chunk{out, {}, 0};
    const size_t blank_length = blank_text != nullptr ? strlen(blank_text) : 0;
    bool after_blank = blank_text != nullptr && *blank_state != 0;
    size_t i = 0;
    while (i < count) {
        size_t end = i;
        if (blank_text == nullptr) {
            while (end < count && table.unchanged[static_cast<uint8_t>(bytes[end])]) end++;
        } else {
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
