// Page preparation for large blocks and the heap (see large_blocks.h).
#include "common/large_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this a block is left to be faulted in as it is written.
constexpr size_t LARGE_BLOCK = 1 << 20;
constexpr size_t LARGEST_HEAP_ROOM = size_t{1} << 30;
// The C library accepts no mmap threshold above 32 MB.
constexpr size_t LARGEST_PROBE = size_t{16} << 20;
// What the C library adds to each growth of the heap unless told otherwise.
constexpr size_t HEAP_PAD = 128 * 1024;

uintptr_t page_size() {
    return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
}

// The whole pages among size bytes at block: their start, and their length
// (0 when no page lies whole among them).
size_t whole_pages(const void *block, size_t size, void **first) {
    uintptr_t page = page_size();
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    *first = reinterpret_cast<void *>(start);
    return end > start ? end - start : 0;
}

// Asks for large pages in the whole pages of size bytes at block.
void advise_large_pages(void *block, size_t size, bool populate) {
    void *first = nullptr;
    size_t length = whole_pages(block, size, &first);
    if (length == 0) return;
#ifdef MADV_HUGEPAGE
    madvise(first, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (populate) madvise(first, length, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void prepare_large_block(void *block, size_t size) {
    if (block == nullptr || size < LARGE_BLOCK) return;
    advise_large_pages(block, size, true);
}

void advise_large_block(void *block, size_t size) {
    if (block == nullptr || size < LARGE_BLOCK) return;
    advise_large_pages(block, size, false);
}

void give_back_pages(const void *block, size_t size) {
    void *first = nullptr;
    size_t length = whole_pages(block, size, &first);
    if (length > 0) madvise(first, length, MADV_DONTNEED);
}

void prepare_heap(size_t size) {
    if (size < LARGE_BLOCK) return;
    size_t room = size < LARGEST_HEAP_ROOM ? size : LARGEST_HEAP_ROOM;
    size_t probe_size = room < LARGEST_PROBE ? room : LARGEST_PROBE;
    uintptr_t page = page_size();
    char *before = static_cast<char *>(sbrk(0));
    // A block of the room (or of the most that the C library maps no block
    // below, the rest added as padding), taken from the heap rather than
    // mapped, makes it grow by the room now, unless it has that much free
    // already. Given back, the room stays: frees at the top of the heap give
    // memory back only past the room. Later growths pad as before.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(room + probe_size + page));
    mallopt(M_TOP_PAD, static_cast<int>(room - probe_size));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(probe_size + page));
    void *volatile probe = malloc(probe_size);
    free(probe);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(MAPPED_BLOCK_THRESHOLD));
    mallopt(M_TOP_PAD, static_cast<int>(HEAP_PAD));
    char *after = static_cast<char *>(sbrk(0));
    // The room is asked for as large pages, but not faulted in: only the
    // pages the model touches count.
    if (after > before) advise_large_pages(before, static_cast<size_t>(after - before), false);
}
