// Putting bytes on a text writer's output stream without a library call for
// every piece. A writer's markup is many pieces of a few bytes (a tag, a
// property, a colour), and a call of the stream's own writing routines costs
// more than the piece: so a piece that fits in the room left in the stream's
// buffer is copied there, as the C library's own putc does for one byte, and
// only a piece that does not fit goes through fwrite, which flushes. A stream
// that writes each line at once (a terminal's) leaves no room in its buffer,
// so every piece of it goes through fwrite. Like putc_unlocked, the pieces
// take no lock of the stream: a writer's stream is written by its thread
// alone.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

inline void put_bytes(FILE *out, const char *bytes, size_t count) {
    if (count == 0) return;
#if defined(__GLIBC__)
    // The room between the stream's write position and the end of its
    // buffer. A stream that writes each line at once keeps the end at the
    // start of its buffer, below the position, as one before its first
    // write keeps both unset: no room.
    char *const position = out->_IO_write_ptr;
    char *const end = out->_IO_write_end;
    if (position < end && count <= static_cast<size_t>(end - position)) {
        memcpy(position, bytes, count);
        out->_IO_write_ptr = position + count;
        return;
    }
#endif
    fwrite(bytes, 1, count, out);
}

// The room between the stream's write position and the end of its buffer,
// for a loop that writes there itself: its start, with its size in *size;
// none (size 0) for a stream that keeps no room (a terminal's, one not yet
// written to, a C library whose streams are not known here). The loop then
// moves the write position past what it wrote by take_output_room.
inline char *output_room(FILE *out, size_t *size) {
#if defined(__GLIBC__)
    char *const position = out->_IO_write_ptr;
    char *const end = out->_IO_write_end;
    if (position != nullptr && position < end) {
        *size = static_cast<size_t>(end - position);
        return position;
    }
#else
    (void)out;
#endif
    *size = 0;
    return nullptr;
}

// Makes end, which lies in the room that output_room gave, the stream's
// write position.
inline void take_output_room(FILE *out, char *end) {
#if defined(__GLIBC__)
    out->_IO_write_ptr = end;
#else
    (void)out;
    (void)end;
#endif
}

// A text without its terminating zero; the length of a literal is worked
// out at compile time.
inline void put_text(FILE *out, const char *text) {
    put_bytes(out, text, strlen(text));
}

inline void put_text(FILE *out, std::string_view text) {
    put_bytes(out, text.data(), text.size());
}

inline void put_char(FILE *out, char c) {
    putc_unlocked(c, out);
}

// The same pieces added to a text instead, for markup that a writer makes
// once and puts on the stream many times.
inline void put_bytes(std::string *out, const char *bytes, size_t count) {
    out->append(bytes, count);
}

inline void put_text(std::string *out, std::string_view text) {
    out->append(text);
}

inline void put_char(std::string *out, char c) {
    out->push_back(c);
}
