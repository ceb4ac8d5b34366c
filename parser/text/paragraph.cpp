// Completion and release of paragraphs, their runs and paragraph lists.
#include "text/paragraph.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/record_arena.h"

// The style is reset to 0 every time, but only missing members are made: an in_lines already
// pointing at a storage's shared empty list is kept. If an allocation fails, the members made
// before it stay in the paragraph.
status_code complete_paragraph(paragraph *p) {
    p->base_style = 0;
    if (!p->in_lines && !(p->in_lines = new_list(sizeof(in_line_layout))))
        return STATUS_NO_MEMORY;
    if (!p->replacements && !(p->replacements = new_list(sizeof(replacement))))
        return STATUS_NO_MEMORY;
    if (!p->base_character && !(p->base_character = new_default_character_layout()))
        return STATUS_NO_MEMORY;
    if (!p->base_paragraph && !(p->base_paragraph = new_default_paragraph_layout()))
        return STATUS_NO_MEMORY;
    return STATUS_OK;
}

// Its elements are paragraph structs held by value; free_paragraph_list releases them with their
// contents.
list *new_empty_paragraph_list() {
    return new_list(sizeof(paragraph));
}

void free_in_line_layout_contents(void *run) {
    free_character_layout(static_cast<in_line_layout *>(run)->layout);
}

void free_in_line_layout_list(list *runs) {
    if (runs) free_list_and_elements(runs, free_in_line_layout_contents);
}

namespace {

// A storage with its lists, held by its maker, for texts in a block of
// size bytes or left in the source; none when memory is exhausted.
paragraph_storage *new_storage(size_t size, const buffer *source) {
    // users starts at 1 for the maker. A size of 0 means the texts stay in the source, so no block
    // is allocated.
    paragraph_storage *storage =
        new (std::nothrow) paragraph_storage{1, nullptr, 0, source, nullptr, nullptr};
    if (!storage) return nullptr;
    storage->size = size;
    storage->texts = size != 0 ? static_cast<char *>(allocate_large_record(size)) : nullptr;
    storage->replacements = new_list(sizeof(replacement));
    storage->no_runs = new_list(sizeof(in_line_layout));
    // Release on failure works because users is 1: the single decrement reaches 0 and frees
    // whatever parts were made.
    if ((size != 0 && !storage->texts) || !storage->replacements || !storage->no_runs) {
        release_paragraph_storage(storage);
        return nullptr;
    }
    return storage;
}

}  // namespace

// An empty paragraph never touches the source. Otherwise the text pointer is turned into an offset
// in the source and length bytes are read through its window; if no window is had, the stored
// pointer is returned.
const char *paragraph_text_in_source(const paragraph *p) {
    const buffer *source = p->storage->source;
    if (p->length == 0) return p->text;
    const uint8_t *bytes =
        window_buffer_bytes(source, get_buffer_offset(source, p->text), p->length);
    return bytes ? reinterpret_cast<const char *>(bytes) : p->text;
}

paragraph_storage *new_paragraph_storage(uint32_t count) {
    // One byte more for the NUL, added after widening to size_t so that a count of UINT32_MAX does
    // not wrap to 0.
    return new_storage(static_cast<size_t>(count) + 1, nullptr);
}

paragraph_storage *new_paragraph_storage_in(const buffer *source) {
    return new_storage(0, source);
}

void release_paragraph_storage(paragraph_storage *storage) {
    // Only the last holder frees: a storage shared by three paragraphs is freed on the third
    // release.
    if (!storage || --storage->users > 0) return;
    release_record(storage->texts, storage->size);
    free_list(storage->replacements);
    free_list(storage->no_runs);
    delete storage;
}

status_code own_in_lines(paragraph *p) {
    // The shared no_runs list belongs to the storage, so it is replaced, not freed; a paragraph
    // with its own list or without a storage is left as it is.
    if (!p->storage || p->in_lines != p->storage->no_runs) return STATUS_OK;
    list *own = new_list(sizeof(in_line_layout));
    if (!own) return STATUS_NO_MEMORY;
    p->in_lines = own;
    return STATUS_OK;
}

status_code add_in_lines(paragraph *p, const list *runs) {
    const uint32_t count = runs->count;
    if (count == 0) return STATUS_OK;
    if (p->storage && p->in_lines == p->storage->no_runs && record_arena_in_use()) {
        // The list record and its block lie side by side: release_record
        // takes each back as a record of its own size.
        const size_t run_bytes = static_cast<size_t>(count) * sizeof(in_line_layout);
        const size_t size = sizeof(list) + run_bytes;
        void *record = allocate_record(size);
        if (record && arena_holds(record)) {
            list *own = new (record) list{count, count, sizeof(in_line_layout),
                                          static_cast<char *>(record) + sizeof(list)};
            // A bitwise copy: the new runs hold the same layout pointers, which is how the layouts
            // are taken over.
            memcpy(own->data, runs->data, run_bytes);
            p->in_lines = own;
            return STATUS_OK;
        }
        // A record of the heap is one block: it cannot be released in two.
        release_record(record, size);
    }
    // The fallback path copies the runs onto a list the paragraph owns, making one first if it
    // still points at the shared empty list.
    RETURN_IF_FAILED(own_in_lines(p));
    return concat_lists_exactly(p->in_lines, runs);
}

void free_paragraph_contents(void *element) {
    paragraph *p = static_cast<paragraph *>(element);
    // The shared no_runs list is freed with its storage, so only a list of the paragraph's own is
    // freed here.
    if (!p->storage || p->in_lines != p->storage->no_runs) free_in_line_layout_list(p->in_lines);
    if (p->storage) {
        release_paragraph_storage(p->storage);
    } else {
        // A paragraph without storage owns its text and its replacements list, so it frees them
        // itself.
        free(p->text);
        free_list(p->replacements);
    }
    free_character_layout(p->base_character);
    free_paragraph_layout(p->base_paragraph);
}

void free_paragraph_list(list *paragraphs) {
    if (paragraphs) free_list_and_elements(paragraphs, free_paragraph_contents);
}
