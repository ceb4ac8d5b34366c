// Page preparation for large blocks (see large_blocks.h).
#include "common/large_blocks.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this a block is left to be faulted in as it is written.
constexpr size_t LARGE_BLOCK = 1 << 20;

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

void *map_large_page_block(size_t size) {
    const size_t mapped = size + LARGE_PAGE_SIZE;
    void *mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t start = (at + LARGE_PAGE_SIZE - 1) & ~(uintptr_t{LARGE_PAGE_SIZE} - 1);
    // The room before and after the aligned block goes back at once.
    if (start > at) munmap(mapping, start - at);
    if (at + mapped > start + size)
        munmap(reinterpret_cast<void *>(start + size), at + mapped - (start + size));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(start), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(start);
}
