// The byte buffer: the input file as one list of bytes addressed by absolute
// offset, plus labelled targets and four-byte references that let a writer
// build an image with forward offsets and patch them at the end.
#include "common/buffer.h"

namespace {

uint32_t next_unique_id = 1;

status_code add_mark(list *marks, uint32_t offset, uint32_t id) {
    buffer_mark mark{offset, id};
    return add_list_element(marks, &mark);
}

// Shifts every mark of the list by delta and appends it to the destination.
status_code append_shifted_marks(list *destination, list *marks, uint32_t delta) {
    for (uint32_t i = 0; i < get_list_length(marks); i++) {
        buffer_mark *mark = list_at<buffer_mark>(marks, i);
        mark->offset += delta;
        status_code status = add_list_element(destination, mark);
        if (status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

}  // namespace

buffer *new_buffer() {
    buffer *b = new (std::nothrow) buffer{};
    if (b == nullptr) {
        return nullptr;
    }
    b->data = new_list(1);
    b->targets = new_list(sizeof(buffer_mark));
    b->references = new_list(sizeof(buffer_mark));
    if (b->data == nullptr || b->targets == nullptr || b->references == nullptr) {
        free_buffer(b);
        return nullptr;
    }
    return b;
}

void free_buffer(buffer *b) {
    if (b == nullptr) {
        return;
    }
    free_list(b->references);
    free_list(b->targets);
    free_list(b->data);
    delete b;
}

status_code read_buffer_from_file(buffer *b, FILE *stream) {
    return read_list_from_file(b->data, stream);
}

uint32_t read_buffer_bytes_from_file(buffer *b, uint32_t n, FILE *stream) {
    return read_list_elements_from_file(b->data, n, stream);
}

status_code write_buffer_to_file(const buffer *b, FILE *stream) {
    return write_list_to_file(b->data, stream);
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

uint32_t new_unique_id() {
    return next_unique_id++;
}

status_code add_buffer_target(buffer *b, uint32_t id) {
    return add_mark(b->targets, get_buffer_length(b), id);
}

status_code add_buffer_reference(buffer *b, uint32_t id) {
    status_code status = add_mark(b->references, get_buffer_length(b), id);
    for (int i = 0; i < 4 && status == STATUS_OK; i++) {
        status = add_buffer_byte(b, 0);
    }
    return status;
}

status_code resolve_buffer_references(buffer *b) {
    for (uint32_t i = 0; i < get_list_length(b->references); i++) {
        const buffer_mark *reference = list_at<buffer_mark>(b->references, i);
        const buffer_mark *target = nullptr;
        for (uint32_t j = 0; j < get_list_length(b->targets) && target == nullptr; j++) {
            const buffer_mark *candidate = list_at<buffer_mark>(b->targets, j);
            if (candidate->id == reference->id) {
                target = candidate;
            }
        }
        if (target == nullptr) {
            return STATUS_FAILED;
        }
        for (uint32_t k = 0; k < 4; k++) {
            uint8_t byte = static_cast<uint8_t>(target->offset >> (8 * k));
            uint32_t position = reference->offset + k;
            // A position that wraps round the u32 range is out of range too.
            if (position < reference->offset ||
                replace_list_element(b->data, position, &byte) != STATUS_OK) {
                return STATUS_FAILED;
            }
        }
    }
    empty_list(b->references);
    empty_list(b->targets);
    return STATUS_OK;
}

status_code concat_buffers(buffer *b, buffer *other) {
    if (b == other) {
        return STATUS_FAILED;  // a buffer cannot consume itself
    }
    uint32_t length = get_buffer_length(b);
    status_code status = append_shifted_marks(b->targets, other->targets, length);
    if (status == STATUS_OK) {
        status = append_shifted_marks(b->references, other->references, length);
    }
    if (status == STATUS_OK) {
        status = concat_lists(b->data, other->data);
    }
    return status;
}
