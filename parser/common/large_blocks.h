// Large blocks of memory that are about to be written whole: the input file's
// bytes and the texts copied out of it. Touching a fresh block page by page
// costs a page fault for every 4 KB, which for a file of tens of megabytes
// costs more time than reading it; asking the kernel for the pages at once
// (and for large pages where it offers them) makes that one call.
#pragma once

#include <cstddef>

// Prepares size bytes at block for being written: a hint only, which changes
// nothing a caller can see and is skipped for small blocks.
void prepare_large_block(void *block, size_t size);
