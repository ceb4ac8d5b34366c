// A block of zero bytes for a table that a writer touches here and there (a
// hash table of markup it keeps). Each first touch of a fresh 4 KB page
// costs a page fault, which on a virtual machine costs more than the work
// the page saves; so a small table comes from the heap, whose pages it
// touches only where it is used, and a large one lies in memory aligned to
// large pages and advised for them, whose pages come in 2 MB at a time: one
// fault for the whole table where the kernel offers large pages.
#pragma once

#include <cstddef>

class zeroed_region {
public:
    // size bytes of zeros; none (a null data()) when memory is exhausted.
    explicit zeroed_region(size_t size);
    ~zeroed_region();
    zeroed_region(const zeroed_region &) = delete;
    zeroed_region &operator=(const zeroed_region &) = delete;
    zeroed_region(zeroed_region &&other) noexcept;
    zeroed_region &operator=(zeroed_region &&other) noexcept;

    void *data() const { return block_; }

    // Tables of at least this size lie in large pages.
    static constexpr size_t LARGE_TABLE = 64 * 1024;

private:
    void release();
    void *block_ = nullptr;
    void *mapping_ = nullptr;  // none when the block is the heap's
    size_t mapping_size_ = 0;
};
