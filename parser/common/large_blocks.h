// Large blocks of memory that are about to be written whole (the texts copied
// out of the input, the paragraph list) or a piece at a time (the blocks of
// a record arena). Touching fresh memory page by page costs a page fault for
// every 4 KB, which for a model of tens of megabytes costs more time than
// reading the file; asking the kernel for the pages at once,
// and for large pages where it offers them, makes that a few faults. Pages
// of the input that have been copied out are given back the same way.
#pragma once

#include <cstddef>

// Blocks of this size and more are mapped on their own (the C library's
// mmap threshold, fixed by tavdoc's main), so that growing them never copies
// them.
constexpr size_t MAPPED_BLOCK_THRESHOLD = 128 * 1024;

// Prepares size bytes at block for being written: a hint only, which changes
// nothing a caller can see and is skipped for small blocks.
void prepare_large_block(void *block, size_t size);

// Asks for large pages for size bytes at block that are written a piece at
// a time, without making them ready now: each first write of a large page
// then costs one fault. Skipped for small blocks.
void advise_large_block(void *block, size_t size);

// Gives back the whole pages among size bytes at block, which a mapping of
// a file maps again from the file at their next read.
void give_back_pages(const void *block, size_t size);

// The size of a large page, on which map_large_page_block aligns.
constexpr size_t LARGE_PAGE_SIZE = 2 * 1024 * 1024;

// A fresh zero mapping of size bytes, a multiple of LARGE_PAGE_SIZE, that
// starts on a large page and is advised for large pages, so that each large
// page of it costs one fault when it is first written; none when there is
// no room. munmap releases it.
void *map_large_page_block(size_t size);
