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
