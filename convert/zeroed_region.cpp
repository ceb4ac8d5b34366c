// Zeroed blocks for tables, from the heap or in large pages (zeroed_region.h).
#include "zeroed_region.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr size_t LARGE_PAGE = 2u << 20;

size_t round_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

}  // namespace

zeroed_region::zeroed_region(size_t size) {
    if (size < LARGE_TABLE) {
        block_ = calloc(1, size > 0 ? size : 1);
        return;
    }
    // Room for the table on a large-page boundary: a mapping a large page
    // longer than the table's whole large pages, of which the part before
    // the boundary and after the table's pages is given back at once.
    const size_t table = round_up(size, LARGE_PAGE);
    const size_t room = table + LARGE_PAGE;
    void *mapped = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = round_up(start, LARGE_PAGE);
    if (aligned > start) munmap(mapped, aligned - start);
    const size_t after = start + room - (aligned + table);
    if (after > 0) munmap(reinterpret_cast<void *>(aligned + table), after);
    mapping_ = reinterpret_cast<void *>(aligned);
    mapping_size_ = table;
#ifdef MADV_HUGEPAGE
    madvise(mapping_, mapping_size_, MADV_HUGEPAGE);
#endif
    block_ = mapping_;
}

zeroed_region::~zeroed_region() {
    release();
}

zeroed_region::zeroed_region(zeroed_region &&other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_size_(std::exchange(other.mapping_size_, 0)) {}

zeroed_region &zeroed_region::operator=(zeroed_region &&other) noexcept {
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
    }
    return *this;
}

void zeroed_region::release() {
    if (mapping_ != nullptr)
        munmap(mapping_, mapping_size_);
    else
        free(block_);
    block_ = mapping_ = nullptr;
    mapping_size_ = 0;
}
