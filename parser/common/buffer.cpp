// The byte buffer: the input file as one list of bytes addressed by absolute
// offset.
#include "common/buffer.h"

#include <cstdint>
#include <sys/stat.h>

#include "common/large_blocks.h"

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
    free_list(b->data);
    delete b;
}

status_code read_buffer_from_file(buffer *b, FILE *stream) {
    // A regular file's size is known: room for all of it is made at once, with
    // its pages ready, so that it is read in one block and never moved.
    struct stat status {};
    if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<uint64_t>(status.st_size) < UINT32_MAX - 1 - b->data->count &&
        resize_list(b->data, b->data->count + static_cast<uint32_t>(status.st_size) + 1) == STATUS_OK) {
        prepare_large_block(static_cast<uint8_t *>(b->data->data) + b->data->count,
                            static_cast<size_t>(status.st_size));
    }
    return read_list_from_file(b->data, stream);
}

uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream) {
    return read_list_elements_from_file(b->data, n, stream);
}

const uint8_t *get_buffer_byte(const buffer *b, uint32_t offset) {
    return static_cast<const uint8_t *>(get_list_element(b->data, offset));
}

uint32_t get_buffer_length(const buffer *b) {
    return get_list_length(b->data);
}

status_code add_buffer_byte(buffer *b, uint8_t value) {
    return add_list_element(b->data, &value);
}
