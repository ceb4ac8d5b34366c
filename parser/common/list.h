// The list: a growable array of fixed-size elements stored by value. Every
// collection of the document model, the input buffer's bytes and the output
// format registry are lists. A pointer to an element is valid only until the
// list next grows.
//
// Allocation convention of the model: records are made with
// `new (std::nothrow) T{}` and released by their release routine with
// `delete`, except the many small ones of layouts (their blocks and parts,
// fonts, tab settings) and lists, which are made with allocate_record and
// released with release_record (common/record_arena.h) so that a parse's
// come from its arena; texts are NUL-terminated `char *` from `malloc`,
// released with `free`; lists with `new_list` and `free_list`. Release
// routines accept none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>  // std::nothrow for the records of the model

#include "common/status.h"

struct list {
    uint32_t count;         // elements in use
    uint32_t capacity;      // elements the block can hold
    uint32_t element_size;  // bytes per element, fixed at creation
    // The block; none while capacity is 0, but in a view: count elements
    // that lie in memory the list does not own (never released by it, and
    // copied into a block of its own when the list grows).
    void *data;
};

// Routine applied to one element (release routines take this form).
using element_routine = void (*)(void *element);

list *new_list(uint32_t element_size);
void free_list(list *l);
void free_list_and_elements(list *l, element_routine release);
void apply_to_list_elements(list *l, element_routine routine);
status_code add_list_element(list *l, const void *value);
// Both are inline: the readers and writers ask for an element or a length
// for every paragraph and run.
inline void *get_list_element(const list *l, uint32_t index) {
    if (index >= l->count) return nullptr;
    return static_cast<uint8_t *>(l->data) + static_cast<size_t>(index) * l->element_size;
}
inline uint32_t get_list_length(const list *l) {
    return l->count;
}
void *get_list_element_from_end(const list *l, uint32_t index);
int is_list_empty(const list *l);
void empty_list(list *l);
status_code pop_list_element(list *l, void *destination);
status_code replace_list_element(list *l, uint32_t index, const void *value);
status_code concat_lists(list *l, const list *other);
// concat_lists for a list that is done growing: a list without a block gets
// one of exactly the elements' number instead of the growth rule's spare
// room (for the many small lists of the model, such as a paragraph's runs).
status_code concat_lists_exactly(list *l, const list *other);
// Gives a list that is done growing a block of exactly its elements' number
// in place of the growth rule's spare room, where that can be had (the
// list stays as it is where it cannot). A later growth follows the rule.
void fit_list(list *l);
list *clone_list(const list *l);
status_code resize_list(list *l, uint32_t needed);
// resize_list for a long list whose length is known before it is filled:
// the room that the growth rule gives is had at once as one large record
// of the current arena (common/record_arena.h), whose pages come in large.
status_code make_list_room(list *l, uint32_t needed);
uint32_t read_list_elements_from_file(list *l, uint32_t n, FILE *stream);
status_code read_list_from_file(list *l, FILE *stream);
status_code write_list_to_file(const list *l, FILE *stream);

// The routine that allocates and grows element blocks (realloc semantics).
// Tests replace it to make a growth fail; nothing else changes it.
extern void *(*list_block_allocator)(void *block, size_t size);

// add_list_element for a list of T, taken in place where the block has
// room: the readers' runs are added one at a time, and most find room.
template <typename T>
status_code append_list_element(list *l, const T &value) {
    if (l->count < l->capacity) {
        static_cast<T *>(l->data)[l->count++] = value;
        return STATUS_OK;
    }
    return add_list_element(l, &value);
}

// Typed view of element i; none when i is past the end.
template <typename T>
T *list_at(const list *l, uint32_t index) {
    return static_cast<T *>(get_list_element(l, index));
}
