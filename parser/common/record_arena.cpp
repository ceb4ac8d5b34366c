// The record arena (see record_arena.h): blocks taken from the heap, cut into
// records from the front, with a list of released records per size for
// reuse, so that the records a reader releases while it reads (a layout
// found equal to another, a copy that a failure drops) cost no new room.
#include "common/record_arena.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "common/large_blocks.h"

namespace {

// Records are cut in multiples of this, which every record of the model
// (pointers, floats, 32-bit counts) is aligned to.
constexpr size_t RECORD_ALIGNMENT = 8;
// Larger records are the heap's: the arena is for the many small ones.
constexpr size_t LARGEST_RECORD = 1024;
constexpr size_t SIZE_CLASSES = LARGEST_RECORD / RECORD_ALIGNMENT;
constexpr size_t FIRST_BLOCK = 64 * 1024;
constexpr size_t LARGEST_BLOCK = 32 * 1024 * 1024;
// With blocks doubling up to 32 MB, this many hold some 2 GB of records,
// beyond which records come from the heap.
constexpr size_t MOST_BLOCKS = 72;

struct arena_block {
    char *start;
    char *end;
};

// A released record, linked through its first bytes.
struct free_record {
    free_record *next;
};

thread_local record_arena *current_arena = nullptr;

size_t rounded(size_t size) {
    return (size + RECORD_ALIGNMENT - 1) & ~(RECORD_ALIGNMENT - 1);
}

}  // namespace

struct record_arena {
    // Ordered by address, for the look-up of the block that holds a record.
    arena_block blocks[MOST_BLOCKS];
    size_t block_count;
    size_t next_block_size;
    char *next;  // the free room of the block cut last
    char *end;
    bool sealed;
    free_record *released[SIZE_CLASSES];  // by size / RECORD_ALIGNMENT - 1
};

namespace {

bool holds(const record_arena *arena, const void *record) {
    const char *at = static_cast<const char *>(record);
    size_t low = 0, high = arena->block_count;
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (at < arena->blocks[middle].start) {
            high = middle;
        } else if (at >= arena->blocks[middle].end) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

// A new block of at least size bytes to cut records from; false when the
// arena has no place for one more or memory is exhausted.
bool add_block(record_arena *arena, size_t size) {
    if (arena->block_count == MOST_BLOCKS) return false;
    size_t block_size = arena->next_block_size < size ? size : arena->next_block_size;
    char *start = static_cast<char *>(malloc(block_size));
    if (!start) return false;
    // Its pages come in as records are cut, in large pages where it is big
    // enough for them.
    advise_large_block(start, block_size);
    size_t at = arena->block_count;
    while (at > 0 && arena->blocks[at - 1].start > start) {
        arena->blocks[at] = arena->blocks[at - 1];
        at--;
    }
    arena->blocks[at] = {start, start + block_size};
    arena->block_count++;
    arena->next = start;
    arena->end = start + block_size;
    if (arena->next_block_size < LARGEST_BLOCK) arena->next_block_size *= 2;
    return true;
}

void *cut_record(record_arena *arena, size_t size) {
    free_record *&released = arena->released[size / RECORD_ALIGNMENT - 1];
    if (released) {
        free_record *record = released;
        released = record->next;
        return record;
    }
    if (static_cast<size_t>(arena->end - arena->next) < size && !add_block(arena, size))
        return nullptr;
    void *record = arena->next;
    arena->next += size;
    return record;
}

}  // namespace

record_arena *new_record_arena() {
    record_arena *arena = static_cast<record_arena *>(calloc(1, sizeof(record_arena)));
    if (arena) arena->next_block_size = FIRST_BLOCK;
    return arena;
}

void free_record_arena(record_arena *arena) {
    if (!arena) return;
    if (current_arena == arena) current_arena = nullptr;
    for (size_t i = 0; i < arena->block_count; i++) free(arena->blocks[i].start);
    free(arena);
}

void seal_record_arena(record_arena *arena) {
    if (arena) arena->sealed = true;
}

record_arena *use_record_arena(record_arena *arena) {
    record_arena *before = current_arena;
    current_arena = arena;
    return before;
}

void *allocate_record(size_t size) {
    record_arena *arena = current_arena;
    if (!arena || arena->sealed || size == 0 || size > LARGEST_RECORD) return malloc(size);
    void *record = cut_record(arena, rounded(size));
    return record ? record : malloc(size);
}

void release_record(void *record, size_t size) {
    if (!record) return;
    record_arena *arena = current_arena;
    if (!arena || !holds(arena, record)) {
        free(record);
        return;
    }
    if (arena->sealed) return;
    free_record *&released = arena->released[rounded(size) / RECORD_ALIGNMENT - 1];
    free_record *entry = static_cast<free_record *>(record);
    entry->next = released;
    released = entry;
}

bool arena_holds(const void *record) {
    return current_arena && holds(current_arena, record);
}

bool record_arena_in_use() {
    return current_arena && !current_arena->sealed;
}
