// The record arena (see record_arena.h): blocks mapped on their own, on
// large-page boundaries and advised for large pages, cut into records from
// the front, with a list of released records per size for reuse, so that
// the records a reader releases while it reads (a layout found equal to
// another, a copy that a failure drops) cost no new room.
#include "common/record_arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "common/large_blocks.h"

namespace {

// Records are cut in multiples of this, which every record of the model
// (pointers, floats, 32-bit counts) is aligned to.
constexpr size_t RECORD_ALIGNMENT = 8;
// Larger records are the heap's: the arena is for the many small ones.
constexpr size_t LARGEST_RECORD = 1024;
constexpr size_t SIZE_CLASSES = LARGEST_RECORD / RECORD_ALIGNMENT;
// Blocks lie on the boundaries of the machine's large pages and are whole
// numbers of them: a block's first write of each large page is one fault,
// where 4 KB pages, or a block that is not aligned to them, would fault
// every 4 KB.
constexpr size_t LARGE_PAGE = LARGE_PAGE_SIZE;
// The arena of a small file starts with a small block of 4 KB pages: a
// large page costs the zeroing of 2 MB at its first write, more than such
// a file's whole conversion.
constexpr size_t FIRST_BLOCK = 64 * 1024;
constexpr size_t SMALL_FILE = 512 * 1024;
constexpr size_t LARGEST_BLOCK = 64 * 1024 * 1024;
// With blocks doubling up to 64 MB, this many hold some 4 GB of records,
// beyond which records come from the heap.
constexpr size_t MOST_BLOCKS = 72;
// Blocks handed out whole (texts, long lists) start on this boundary.
constexpr size_t LARGE_RECORD_ALIGNMENT = 64;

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

size_t rounded_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

// A mapping of size bytes that starts on a large page, advised for large
// pages, when size is a multiple of LARGE_PAGE; else a mapping of 4 KB
// pages. None when there is no room for it.
char *map_block(size_t size) {
    if (size % LARGE_PAGE == 0) return static_cast<char *>(map_large_page_block(size));
    void *mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : static_cast<char *>(mapping);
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
    block_size = rounded_up(block_size, block_size < LARGE_PAGE ? FIRST_BLOCK : LARGE_PAGE);
    // Its pages come in as records are cut.
    char *start = map_block(block_size);
    if (!start) return false;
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

// Cuts size bytes from the front of the free room, which has them.
void *cut_from_room(record_arena *arena, size_t size) {
    void *record = arena->next;
    arena->next += size;
    return record;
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
    return cut_from_room(arena, size);
}

}  // namespace

record_arena *new_record_arena(size_t expected) {
    record_arena *arena = static_cast<record_arena *>(calloc(1, sizeof(record_arena)));
    if (!arena) return nullptr;
    arena->next_block_size = expected < SMALL_FILE       ? FIRST_BLOCK
                             : expected >= LARGEST_BLOCK ? LARGEST_BLOCK
                                                         : rounded_up(expected, LARGE_PAGE);
    return arena;
}

void free_record_arena(record_arena *arena) {
    if (!arena) return;
    if (current_arena == arena) current_arena = nullptr;
    for (size_t i = 0; i < arena->block_count; i++)
        munmap(arena->blocks[i].start,
               static_cast<size_t>(arena->blocks[i].end - arena->blocks[i].start));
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

void *allocate_large_record(size_t size) {
    record_arena *arena = current_arena;
    if (size <= LARGEST_RECORD) return allocate_record(size);
    if (!arena || arena->sealed) return malloc(size);
    const size_t whole = rounded_up(size, LARGE_RECORD_ALIGNMENT);
    // The free room is aligned to records only: its start is moved to the
    // next boundary first, in its block or a new one.
    char *aligned = reinterpret_cast<char *>(
        rounded_up(reinterpret_cast<uintptr_t>(arena->next), LARGE_RECORD_ALIGNMENT));
    if (arena->next && aligned <= arena->end && static_cast<size_t>(arena->end - aligned) >= whole) {
        arena->next = aligned;
    } else if (!add_block(arena, whole)) {
        return malloc(size);
    }
    return cut_from_room(arena, whole);
}

void *allocate_zeroed_large_record(size_t size) {
    record_arena *arena = current_arena;
    // Room cut from the front of a block has never been handed out: its
    // mapping is still zero. Room of the heap is not.
    if (size > LARGEST_RECORD && arena && !arena->sealed) {
        void *record = allocate_large_record(size);
        if (!record || holds(arena, record)) return record;
        memset(record, 0, size);
        return record;
    }
    return calloc(1, size);
}

void release_record(void *record, size_t size) {
    if (!record) return;
    record_arena *arena = current_arena;
    if (!arena || !holds(arena, record)) {
        free(record);
        return;
    }
    // A large record's room is not taken again: it goes with the arena.
    if (arena->sealed || size > LARGEST_RECORD) return;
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
