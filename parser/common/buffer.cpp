// The byte buffer: the input file as one list of bytes addressed by absolute
// offset, mapped when it is a regular file, read into reserved room when it
// is a pipe or a device; and the window through which a mapped file is read
// again without faulting its pages in.
#include "common/buffer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/large_blocks.h"
#include "common/stream_read.h"

namespace {

// The most bytes a buffer holds: its length and every offset are 32 bits,
// as a Psion file's offsets are.
constexpr uint64_t LARGEST_BUFFER = UINT32_MAX;

// The window's block: at least this size, in whole large pages; for a file
// of at most SMALL_WINDOW bytes, a block of the heap of the file's size (a
// large page costs the zeroing of 2 MB at its first write, more than the
// reading of such a file).
constexpr size_t WINDOW_SIZE = LARGE_PAGE_SIZE;
constexpr size_t SMALL_WINDOW = 64 * 1024;

}  // namespace

namespace {

file_stamp stamp_of(const struct stat &status) {
    return {static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
            static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

// Reads count bytes of the mapped file at offset in the buffer into
// destination with pread; the bytes read, fewer where the file ends
// sooner or a read fails.
uint32_t read_file_bytes(const buffer *b, uint32_t offset, uint32_t count, uint8_t *destination) {
    uint32_t done = 0;
    while (b->file >= 0 && done < count) {
        ssize_t got = pread(b->file, destination + done, count - done,
                            static_cast<off_t>(b->file_offset + offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

void release_window_block(buffer_window *w) {
    if (w->block == nullptr) return;
    if (w->in_large_pages) {
        munmap(w->block, w->size);
    } else {
        free(w->block);
    }
    w->block = nullptr;
}

void free_window(buffer_window *w) {
    if (w == nullptr) return;
    release_window_block(w);
    delete w;
}

// The window with a block of at least count bytes; none when no block can
// be had.
buffer_window *window_for(const buffer *b, uint32_t count) {
    buffer_window *w = b->window;
    if (w == nullptr) {
        w = b->window = new (std::nothrow) buffer_window{};
        if (w == nullptr) return nullptr;
    }
    if (w->block != nullptr && w->size >= count) return w;
    const size_t length = get_buffer_length(b);
    const size_t wanted = count > WINDOW_SIZE ? count : length < WINDOW_SIZE ? length : WINDOW_SIZE;
    const bool large = wanted > SMALL_WINDOW;
    const size_t size =
        large ? (wanted + LARGE_PAGE_SIZE - 1) / LARGE_PAGE_SIZE * LARGE_PAGE_SIZE : wanted;
    void *block = large ? map_large_page_block(size) : malloc(size);
    if (block == nullptr) return nullptr;
    release_window_block(w);
    w->block = static_cast<uint8_t *>(block);
    w->size = size;
    w->in_large_pages = large;
    w->start = w->count = 0;
    return w;
}

// The bytes of the regular file behind stream, of the status given, from
// where the stream stands (the position counts what the stream has
// buffered) to its end; none when the position is unknown.
bool rest_of_file(FILE *stream, const struct stat &status, off_t *position, uint64_t *rest) {
    *position = ftello(stream);
    if (*position < 0 || *position > status.st_size) return false;
    *rest = static_cast<uint64_t>(status.st_size - *position);
    return true;
}

// Maps the rest of the regular file behind stream, from position on, into
// the empty buffer and consumes it from the stream. False when it cannot be
// mapped: the caller then reads it. The pages are not made ready now: a
// reader may use a small part of a large file, and each page it does read
// comes in with its neighbours.
bool map_rest_of_file(buffer *b, FILE *stream, const struct stat &status, off_t position) {
    if (b->data->count != 0 || b->mapping != nullptr || position >= status.st_size) return false;
    size_t size = static_cast<size_t>(status.st_size);
    void *mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(stream), 0);
    if (mapping == MAP_FAILED) return false;
    if (fseeko(stream, status.st_size, SEEK_SET) != 0) {
        munmap(mapping, size);
        return false;
    }
    b->mapping = mapping;
    b->mapping_size = size;
    b->stamp = stamp_of(status);
    b->file = fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0);
    b->file_offset = static_cast<size_t>(position);
    b->data->data = static_cast<uint8_t *>(mapping) + position;
    b->data->count = static_cast<uint32_t>(size - static_cast<size_t>(position));
    b->data->capacity = 0;
    return true;
}

// Reads a stream of unknown length (a pipe, a device) whole into room for
// one byte more than the largest buffer, reserved at once for the empty
// buffer: room that is never written costs no memory (blocks of zeros are
// not written), the pages that are come in large where the kernel offers
// them, and the bytes never move as the stream brings them. A read fills the room it is given unless the
// stream ends or fails, so a stream that fills it is too large. False when
// there is no such room: the caller then reads into the list.
bool read_into_room(buffer *b, FILE *stream, status_code *status) {
    if (b->data->count != 0 || b->mapping != nullptr || b->room != nullptr) return false;
    const size_t size = LARGEST_BUFFER + 1;
    void *room = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    advise_large_block(room, size);
    const size_t got = read_stream_into_room(room, size, stream);
    b->room = room;
    b->room_size = size;
    b->data->data = room;
    b->data->count = static_cast<uint32_t>(got > LARGEST_BUFFER ? LARGEST_BUFFER : got);
    b->data->capacity = 0;
    *status = got > LARGEST_BUFFER || ferror(stream) ? STATUS_NO_MEMORY : STATUS_OK;
    if (got > LARGEST_BUFFER) errno = EFBIG;
    return true;
}

// Whether the bytes are a view into the mapped file or the room.
bool is_view(const buffer *b) {
    return b->mapping != nullptr || b->room != nullptr;
}

// Drops the mapping and the room of a buffer that is a view (the view goes
// with them).
void unmap(buffer *b) {
    free_window(b->window);
    b->window = nullptr;
    b->data->data = nullptr;
    b->data->count = 0;
    if (b->mapping != nullptr) munmap(b->mapping, b->mapping_size);
    if (b->file >= 0) close(b->file);
    b->file = -1;
    if (b->room != nullptr) munmap(b->room, b->room_size);
    b->mapping = b->room = nullptr;
    b->mapping_size = b->room_size = 0;
}

// Gives a buffer that is a view a block of its own with the same bytes, so
// that it can grow; nothing for a buffer that has one.
status_code own_bytes(buffer *b) {
    if (!is_view(b)) return STATUS_OK;
    const void *bytes = b->data->data;
    uint32_t count = b->data->count;
    if (count == LARGEST_BUFFER) {
        errno = EFBIG;
        return STATUS_NO_MEMORY;
    }
    list block{0, 0, 1, nullptr};
    RETURN_IF_FAILED(resize_list(&block, count + 1));
    memcpy(block.data, bytes, count);
    block.count = count;
    unmap(b);
    *b->data = block;
    return STATUS_OK;
}

}  // namespace

buffer *new_buffer() {
    buffer *b = new (std::nothrow) buffer{};
    if (b == nullptr) {
        return nullptr;
    }
    b->data = new_list(1);
    if (b->data == nullptr) {
        free_buffer(b);
        return nullptr;
    }
    return b;
}

void free_buffer(buffer *b) {
    if (b == nullptr) {
        return;
    }
    if (is_view(b)) unmap(b);
    free_list(b->data);
    delete b;
}

status_code read_buffer_from_file(buffer *b, FILE *stream) {
    struct stat status {};
    off_t position = 0;
    uint64_t rest = 0;
    const bool regular = fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) &&
                         status.st_size > 0 && rest_of_file(stream, status, &position, &rest);
    // A regular file's size is known before anything is read.
    if (regular && rest > LARGEST_BUFFER - b->data->count) {
        errno = EFBIG;
        return STATUS_NO_MEMORY;
    }
    if (regular && map_rest_of_file(b, stream, status, position)) return STATUS_OK;
    status_code read = STATUS_OK;
    if (!regular && read_into_room(b, stream, &read)) return read;
    if (is_view(b)) {
        // Only bytes that the stream still has make a view copy itself.
        int next = getc(stream);
        if (next == EOF) return feof(stream) ? STATUS_OK : STATUS_NO_MEMORY;
        ungetc(next, stream);
        RETURN_IF_FAILED(own_bytes(b));
    }
    // A regular file's size is known: room for all of it is made at once, with
    // its pages ready, so that it is read in one block and never moved.
    if (regular && rest < LARGEST_BUFFER - b->data->count &&
        resize_list(b->data, b->data->count + static_cast<uint32_t>(rest) + 1) == STATUS_OK) {
        prepare_large_block(static_cast<uint8_t *>(b->data->data) + b->data->count,
                            static_cast<size_t>(rest));
    }
    return read_list_from_file(b->data, stream);
}

uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream) {
    if (own_bytes(b) != STATUS_OK) return 0;
    return read_list_elements_from_file(b->data, n, stream);
}

const uint8_t *get_buffer_byte(const buffer *b, uint32_t offset) {
    return static_cast<const uint8_t *>(get_list_element(b->data, offset));
}

uint32_t get_buffer_length(const buffer *b) {
    return get_list_length(b->data);
}

status_code add_buffer_byte(buffer *b, uint8_t value) {
    RETURN_IF_FAILED(own_bytes(b));
    return add_list_element(b->data, &value);
}

void release_buffer_pages(const buffer *b, uint32_t offset, uint32_t count) {
    // Only a mapped file's pages come back when read again: the room's are
    // its only copy.
    if (b->mapping == nullptr || count == 0 || static_cast<uint64_t>(offset) + count > b->data->count)
        return;
    give_back_pages(get_buffer_byte(b, offset), count);
}

void copy_buffer_bytes(const buffer *b, uint32_t offset, uint32_t count, void *destination) {
    uint8_t *to = static_cast<uint8_t *>(destination);
    uint32_t done = read_file_bytes(b, offset, count, to);
    if (done < count) memcpy(to + done, get_buffer_byte(b, offset + done), count - done);
}

bool buffer_bytes_in_memory(const buffer *b) {
    return b->mapping == nullptr || b->file < 0;
}

const uint8_t *read_buffer_window(const buffer *b, uint32_t offset, uint32_t count) {
    const uint32_t length = get_buffer_length(b);
    if (offset > length || count > length - offset) return nullptr;
    if (buffer_bytes_in_memory(b)) return get_buffer_byte(b, offset);
    buffer_window *w = window_for(b, count);
    if (w == nullptr) return get_buffer_byte(b, offset);
    const uint32_t wanted =
        length - offset < w->size ? length - offset : static_cast<uint32_t>(w->size);
    const uint32_t got = read_file_bytes(b, offset, wanted, w->block);
    if (got < wanted) {
        // What the file no longer gives is not made up from anything stale.
        memset(w->block + got, 0, wanted - got);
        w->fault = true;
    }
    w->start = offset;
    w->count = wanted;
    return w->block;
}

buffer_input_state check_buffer_input(const buffer *b) {
    if (b->mapping == nullptr || b->file < 0) return BUFFER_INPUT_SOUND;
    if (b->window != nullptr && b->window->fault) return BUFFER_INPUT_GONE;
    struct stat status {};
    if (fstat(b->file, &status) != 0) return BUFFER_INPUT_GONE;
    const file_stamp now = stamp_of(status);
    if (now.size < b->stamp.size) return BUFFER_INPUT_GONE;
    if (now.size != b->stamp.size || now.modified_seconds != b->stamp.modified_seconds ||
        now.modified_nanoseconds != b->stamp.modified_nanoseconds)
        return BUFFER_INPUT_CHANGED;
    return BUFFER_INPUT_SOUND;
}
