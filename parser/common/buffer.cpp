// The byte buffer: the input file as one list of bytes addressed by absolute
// offset.
#include "common/buffer.h"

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
