// The list container: a growable block of fixed-size elements kept by value.
// Growth allocates room for about ten per cent more than needed, rounded up
// past the next multiple of 16, so that appending one element at a time costs
// a logarithmic number of reallocations. List records, and the exact blocks
// of lists that are done growing, are records (common/record_arena.h): a
// parse's come from its arena; blocks that grow are the heap's.
#include "common/list.h"

#include <cstdlib>
#include <cstring>

#include "common/record_arena.h"

void *(*list_block_allocator)(void *block, size_t size) = realloc;

namespace {

// Address of element i within the block (i may equal capacity: one past the end).
uint8_t *element_address(const list *l, uint32_t index) {
    return static_cast<uint8_t *>(l->data) + static_cast<size_t>(index) * l->element_size;
}

size_t block_size(const list *l) {
    return static_cast<size_t>(l->capacity) * l->element_size;
}

// A block for a list that is done growing: a record of the parse's arena
// while one is current, else the heap's.
void *exact_block(size_t size) {
    return record_arena_in_use() ? allocate_record(size) : list_block_allocator(nullptr, size);
}

// The capacity that the growth rule gives for needed elements.
uint64_t grown_capacity(uint32_t needed) {
    uint64_t capacity = static_cast<uint64_t>(needed * 1.1);
    return capacity + 16 - capacity % 16;
}

}  // namespace

list *new_list(uint32_t element_size) {
    void *memory = allocate_record(sizeof(list));
    if (memory == nullptr) {
        return nullptr;
    }
    list *l = new (memory) list{};
    l->element_size = element_size;
    return l;
}

void free_list(list *l) {
    if (l == nullptr) {
        return;
    }
    if (l->capacity != 0) {
        release_record(l->data, block_size(l));
    }
    release_record(l, sizeof(list));
}

void free_list_and_elements(list *l, element_routine release) {
    if (l == nullptr) {
        return;
    }
    apply_to_list_elements(l, release);
    free_list(l);
}

void apply_to_list_elements(list *l, element_routine routine) {
    if (l == nullptr || routine == nullptr) {
        return;
    }
    // The count is read afresh each time: the routine may change the list.
    for (uint32_t i = 0; i < l->count; i++) {
        routine(element_address(l, i));
    }
}

status_code resize_list(list *l, uint32_t needed) {
    if (l->capacity >= needed) {
        return STATUS_OK;
    }
    uint64_t capacity = grown_capacity(needed);
    if (capacity > UINT32_MAX) {
        return STATUS_NO_MEMORY;
    }
    void *block = nullptr;
    if (l->capacity != 0 && arena_holds(l->data)) {
        // An exact block of the arena grows into one of the heap.
        block = list_block_allocator(nullptr, capacity * l->element_size);
        if (block == nullptr) {
            return STATUS_NO_MEMORY;
        }
        memcpy(block, l->data, static_cast<size_t>(l->count) * l->element_size);
        release_record(l->data, block_size(l));
    } else if (l->capacity == 0 && l->count != 0) {
        // A view's elements lie in a block it does not own: they are copied.
        block = list_block_allocator(nullptr, capacity * l->element_size);
        if (block == nullptr) {
            return STATUS_NO_MEMORY;
        }
        memcpy(block, l->data, static_cast<size_t>(l->count) * l->element_size);
    } else {
        block = list_block_allocator(l->capacity != 0 ? l->data : nullptr,
                                     capacity * l->element_size);
    }
    if (block == nullptr) {
        return STATUS_NO_MEMORY;
    }
    l->data = block;
    l->capacity = static_cast<uint32_t>(capacity);
    return STATUS_OK;
}

status_code make_list_room(list *l, uint32_t needed) {
    if (l->capacity >= needed) {
        return STATUS_OK;
    }
    uint64_t capacity = grown_capacity(needed);
    if (capacity > UINT32_MAX) {
        return STATUS_NO_MEMORY;
    }
    void *block = allocate_large_record(capacity * l->element_size);
    if (block == nullptr) {
        return STATUS_NO_MEMORY;
    }
    if (l->count != 0) {
        memcpy(block, l->data, static_cast<size_t>(l->count) * l->element_size);
    }
    if (l->capacity != 0) {
        release_record(l->data, block_size(l));
    }
    l->data = block;
    l->capacity = static_cast<uint32_t>(capacity);
    return STATUS_OK;
}

status_code add_list_element(list *l, const void *value) {
    if (l->count == UINT32_MAX) {
        return STATUS_NO_MEMORY;
    }
    status_code status = resize_list(l, l->count + 1);
    if (status != STATUS_OK) {
        return status;
    }
    memcpy(element_address(l, l->count), value, l->element_size);
    l->count++;
    return STATUS_OK;
}

void *get_list_element_from_end(const list *l, uint32_t index) {
    if (index >= l->count) {
        return nullptr;
    }
    return element_address(l, l->count - 1 - index);
}

int is_list_empty(const list *l) {
    return l->count == 0 ? 1 : 0;
}

void empty_list(list *l) {
    l->count = 0;
}

status_code pop_list_element(list *l, void *destination) {
    if (l->count == 0) {
        return STATUS_FAILED;
    }
    l->count--;
    memcpy(destination, element_address(l, l->count), l->element_size);
    return STATUS_OK;
}

status_code replace_list_element(list *l, uint32_t index, const void *value) {
    if (index >= l->count) {
        return STATUS_FAILED;
    }
    memcpy(element_address(l, index), value, l->element_size);
    return STATUS_OK;
}

status_code concat_lists(list *l, const list *other) {
    if (l->element_size != other->element_size) {
        return STATUS_FAILED;
    }
    if (other->count > UINT32_MAX - l->count) {
        return STATUS_NO_MEMORY;
    }
    // Read the other count first: the other list may be this very list.
    uint32_t added = other->count;
    status_code status = resize_list(l, l->count + added);
    if (status != STATUS_OK) {
        return status;
    }
    if (added != 0) {
        memmove(element_address(l, l->count), other->data,
                static_cast<size_t>(added) * l->element_size);
    }
    l->count += added;
    return STATUS_OK;
}

status_code concat_lists_exactly(list *l, const list *other) {
    if (l->element_size != other->element_size) {
        return STATUS_FAILED;
    }
    if (l->capacity != 0 || l->count != 0 || other->count == 0) {
        return concat_lists(l, other);
    }
    size_t size = static_cast<size_t>(other->count) * l->element_size;
    void *block = exact_block(size);
    if (block == nullptr) {
        return STATUS_NO_MEMORY;
    }
    memcpy(block, other->data, size);
    l->data = block;
    l->capacity = l->count = other->count;
    return STATUS_OK;
}

void fit_list(list *l) {
    // A view owns no block to fit.
    if (l->capacity == l->count || l->capacity == 0) return;
    if (l->count == 0) {
        release_record(l->data, block_size(l));
        l->data = nullptr;
        l->capacity = 0;
        return;
    }
    const size_t size = static_cast<size_t>(l->count) * l->element_size;
    void *block = exact_block(size);
    if (block == nullptr) return;
    memcpy(block, l->data, size);
    release_record(l->data, block_size(l));
    l->data = block;
    l->capacity = l->count;
}

list *clone_list(const list *l) {
    list *copy = new_list(l->element_size);
    if (copy == nullptr) {
        return nullptr;
    }
    if (l->count == 0) {
        return copy;
    }
    if (resize_list(copy, l->count) != STATUS_OK) {
        free_list(copy);
        return nullptr;
    }
    memcpy(copy->data, l->data, static_cast<size_t>(l->count) * l->element_size);
    copy->count = l->count;
    return copy;
}

uint32_t read_list_elements_from_file(list *l, uint32_t n, FILE *stream) {
    if (n > UINT32_MAX - l->count || resize_list(l, l->count + n) != STATUS_OK) {
        return 0;
    }
    if (n == 0 || l->element_size == 0) {
        return 0;
    }
    size_t got = fread(element_address(l, l->count), l->element_size, n, stream);
    l->count += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

status_code read_list_from_file(list *l, FILE *stream) {
    for (;;) {
        // Fill the room the list already has, so that large inputs are read
        // in large blocks rather than through the stream's small buffer.
        uint32_t room = l->capacity - l->count;
        if (read_list_elements_from_file(l, room > 1024 ? room : 1024, stream) != 0) {
            continue;
        }
        return feof(stream) ? STATUS_OK : STATUS_NO_MEMORY;
    }
}

status_code write_list_to_file(const list *l, FILE *stream) {
    uint32_t written = 0;
    while (written < l->count) {
        size_t step = fwrite(element_address(l, written), l->element_size, l->count - written,
                             stream);
        if (step == 0) {
            return STATUS_FAILED;
        }
        written += static_cast<uint32_t>(step);
    }
    return STATUS_OK;
}
