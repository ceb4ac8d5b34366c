// The byte buffer: the input file as one list of bytes addressed by absolute
// offset, mapped when it is a regular file.
#include "common/buffer.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

#include "common/large_blocks.h"

namespace {

// Maps the rest of the regular file behind stream, of the status given,
// into the empty buffer and consumes it from the stream. False when it
// cannot be mapped: the caller then reads it.
bool map_rest_of_file(buffer *b, FILE *stream, const struct stat &status) {
    if (b->data->count != 0 || b->mapping != nullptr ||
        static_cast<uint64_t>(status.st_size) >= UINT32_MAX - 1)
        return false;
    // The position counts what the stream has buffered: the rest starts there.
    off_t position = ftello(stream);
    if (position < 0 || position >= status.st_size) return false;
    size_t size = static_cast<size_t>(status.st_size);
    void *mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(stream), 0);
    if (mapping == MAP_FAILED) return false;
    if (fseeko(stream, status.st_size, SEEK_SET) != 0) {
        munmap(mapping, size);
        return false;
    }
    b->mapping = mapping;
    b->mapping_size = size;
    b->data->data = static_cast<uint8_t *>(mapping) + position;
    b->data->count = static_cast<uint32_t>(size - static_cast<size_t>(position));
    b->data->capacity = 0;
    return true;
}

// Drops the mapping of a mapped buffer (the view goes with it).
void unmap(buffer *b) {
    b->data->data = nullptr;
    b->data->count = 0;
    munmap(b->mapping, b->mapping_size);
    b->mapping = nullptr;
    b->mapping_size = 0;
}

// Gives a mapped buffer a block of its own with the same bytes, so that it
// can grow; nothing for a buffer that has one.
status_code own_bytes(buffer *b) {
    if (b->mapping == nullptr) return STATUS_OK;
    const void *bytes = b->data->data;
    uint32_t count = b->data->count;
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
    if (b->mapping != nullptr) unmap(b);
    free_list(b->data);
    delete b;
}

status_code read_buffer_from_file(buffer *b, FILE *stream) {
    struct stat status {};
    const bool regular = fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) &&
                         status.st_size > 0;
    if (regular && map_rest_of_file(b, stream, status)) return STATUS_OK;
    if (b->mapping != nullptr) {
        // Only bytes that the stream still has make a mapped buffer copy itself.
        int next = getc(stream);
        if (next == EOF) return feof(stream) ? STATUS_OK : STATUS_NO_MEMORY;
        ungetc(next, stream);
        RETURN_IF_FAILED(own_bytes(b));
    }
    // A regular file's size is known: room for all of it is made at once, with
    // its pages ready, so that it is read in one block and never moved.
    if (regular && static_cast<uint64_t>(status.st_size) < UINT32_MAX - 1 - b->data->count &&
        resize_list(b->data, b->data->count + static_cast<uint32_t>(status.st_size) + 1) == STATUS_OK) {
        prepare_large_block(static_cast<uint8_t *>(b->data->data) + b->data->count,
                            static_cast<size_t>(status.st_size));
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
    if (b->mapping == nullptr || count == 0 || static_cast<uint64_t>(offset) + count > b->data->count)
        return;
    give_back_pages(get_buffer_byte(b, offset), count);
}
