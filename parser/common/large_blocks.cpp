// Page preparation for large blocks (see large_blocks.h).
#include "common/large_blocks.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this a block is left to be faulted in as it is written.
constexpr size_t LARGE_BLOCK = 1 << 20;

}  // namespace

void prepare_large_block(void *block, size_t size) {
    if (block == nullptr || size < LARGE_BLOCK) return;
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    if (end <= start) return;
    void *first = reinterpret_cast<void *>(start);
#ifdef MADV_HUGEPAGE
    madvise(first, end - start, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(first, end - start, MADV_POPULATE_WRITE);
#endif
}
