// The byte buffer: a whole Psion file as bytes, addressed by absolute offset
// one byte at a time so that no read passes the end unnoticed.
//
// A regular file read into an empty buffer is mapped, not copied: its pages
// are the file's own in the page cache, so a file of tens of megabytes costs
// neither fresh memory nor a copy. Such a buffer is read-only until a byte is
// appended, which first copies the file into a block of the buffer's own.
// Being the file's pages, a mapped buffer is no snapshot: what another
// program writes into the file while it is parsed is what later reads see,
// as with a file read piece by piece; the readers check every read against
// the length taken at the start, so that only the bytes can differ. The pages
// of a mapped file that shrinks meanwhile are gone: the process receives
// SIGBUS at the next read of one (see tavdoc's main).
//
// A pipe or a device read into an empty buffer goes into room reserved at
// once for the longest input, of which only the pages it fills cost memory;
// the buffer is a view into that room, as into a mapped file.
//
// A mapped file can also be read again after the parse, through the buffer's
// window (window_buffer_bytes): a model that leaves its texts in the input
// reads them from there as they are written. What happened to the file in
// the meantime is told by check_buffer_input.
//
// A buffer holds at most 4 GiB - 1 bytes, as its length is 32 bits. A
// longer input is refused (STATUS_NO_MEMORY with errno EFBIG, "File too
// large") as soon as it is known to be longer: a regular file by its size,
// before anything is read; a pipe or a device when a byte follows the last
// that fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/list.h"

// The block a mapped file is read into (window_buffer_bytes), the bytes of
// the buffer that it holds, and whether a read into it fell short.
struct buffer_window {
    uint8_t *block;
    size_t size;
    bool in_large_pages;  // a mapping of its own, else a block of the heap
    uint32_t start;
    uint32_t count;
    bool fault;
};

// What a mapped file was when it was mapped: a later change of its size or
// modification time means its bytes may no longer be those the parse read.
struct file_stamp {
    int64_t size;
    int64_t modified_seconds;
    int64_t modified_nanoseconds;
};

struct buffer {
    list *data;  // of u8; for a mapped file or the room a view into it, with capacity 0
    void *mapping;        // the mapped file, none when the bytes are in a block of their own
    size_t mapping_size;  // bytes mapped
    void *room;           // the room a pipe or a device was read into, or none
    size_t room_size;     // bytes reserved
    int file = -1;        // for a mapped file, a descriptor of it (copy_buffer_bytes)
    size_t file_offset;   // where the bytes start in the file
    file_stamp stamp;     // of the mapped file, when it was mapped
    // The block that a mapped file is read into by window_buffer_bytes,
    // made at its first use; none before.
    mutable buffer_window *window = nullptr;
};

buffer *new_buffer();
void free_buffer(buffer *b);
status_code read_buffer_from_file(buffer *b, FILE *stream);
uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream);
const uint8_t *get_buffer_byte(const buffer *b, uint32_t offset);
uint32_t get_buffer_length(const buffer *b);
status_code add_buffer_byte(buffer *b, uint8_t value);
// A hint that the count bytes at offset are not read again soon (a text
// once copied out): a mapped buffer gives back the whole pages among them,
// which a later read maps again from the file, with the bytes the file then
// holds.
void release_buffer_pages(const buffer *b, uint32_t offset, uint32_t count);
// Copies the count bytes at offset, which the buffer holds, to destination.
// A mapped file's bytes are read from the file, so that its pages are not
// faulted in one by one for a copy (the bytes are the same: a mapping is no
// snapshot either); where that read falls short, they are copied from the
// mapping.
void copy_buffer_bytes(const buffer *b, uint32_t offset, uint32_t count, void *destination);

// The offset in the buffer of a byte that it holds, given by its address.
inline uint32_t get_buffer_offset(const buffer *b, const void *byte) {
    return static_cast<uint32_t>(static_cast<const uint8_t *>(byte) -
                                 static_cast<const uint8_t *>(b->data->data));
}

// The count bytes at offset, which the buffer holds; none when it does not
// hold them all. A buffer whose bytes are in memory (a block of its own, the
// room of a pipe) hands out its own. A mapped file's bytes are read with
// pread into the buffer's window, a block of 2 MB in large pages (or of the
// count, when that is more; of the file's size, from the heap, for a file of
// at most 64 KB), from offset on, so that none of the file's pages
// is faulted in; a later call for bytes that the window holds takes them from
// there, so that texts asked for in the order of the file cost one read for
// every 2 MB. The bytes stay valid until the next call. Where the file gives
// fewer bytes than it had when it was mapped (it shrank, or a read failed),
// the missing ones read as zeros and the buffer keeps the fault for
// check_buffer_input; where no window can be had, they are the mapping's own.
// (read_buffer_window is the call behind it, for bytes the window lacks.)
const uint8_t *read_buffer_window(const buffer *b, uint32_t offset, uint32_t count);
inline const uint8_t *window_buffer_bytes(const buffer *b, uint32_t offset, uint32_t count) {
    const buffer_window *w = b->window;
    if (w != nullptr && offset >= w->start && offset - w->start <= w->count &&
        count <= w->count - (offset - w->start))
        return w->block + (offset - w->start);
    return read_buffer_window(b, offset, count);
}

// Whether the buffer's bytes lie in memory of its own (a block, the room of
// a pipe), which pointers to them may be kept into, not in a mapped file.
bool buffer_bytes_in_memory(const buffer *b);

// Whether the input is still what the buffer was made from.
enum buffer_input_state {
    BUFFER_INPUT_SOUND,
    // A read through the window fell short or failed, or the file is now
    // shorter than it was mapped.
    BUFFER_INPUT_GONE,
    // The mapped file's size or modification time is no longer what it was.
    BUFFER_INPUT_CHANGED,
};
// Only a mapped file can be anything but sound: other buffers hold their
// bytes. A write that leaves both the size and the modification time as they
// were (one in the same tick of the file system's clock as the write before
// the mapping, or one that sets the time back) goes unseen.
buffer_input_state check_buffer_input(const buffer *b);
