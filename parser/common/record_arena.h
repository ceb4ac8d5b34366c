// The arena of a parsed file's small records: layouts and their parts, fonts,
// tab settings, list records and run blocks. A model is built once and
// released whole, so its many small records come from large blocks that
// one call releases together, not from the C library's heap one by one.
//
// While a parse or a release has made an arena current on its thread,
// allocate_record takes records from it and release_record gives them
// back for reuse (or, once the arena is sealed for its release, leaves them
// to it). Without a current arena, and for records that it does not hold,
// the two are malloc and free: a writer's copies of layouts, and every
// record made outside a parse, are the heap's as before. So a record made
// by allocate_record is released by release_record with the same size,
// whether or not an arena was current when it was made.
#pragma once

#include <cstddef>

struct record_arena;

// None when memory is exhausted. An arena takes no memory until its first
// record. For an expected number of bytes of half a megabyte or more, its
// first block holds them (at most 64 MB) and is mapped on large-page
// boundaries and advised for large pages, so that its pages, fresh and zero,
// come in one large page (2 MB) at a time as records are cut; for less it
// is a block of 64 KB of small pages. It grows by blocks that double in size
// up to 64 MB, of large pages from 2 MB on. Room mapped but never used
// costs no memory.
record_arena *new_record_arena(size_t expected = 0);
// Releases every block of the arena, and with them every record it holds.
void free_record_arena(record_arena *arena);
// From now on releasing a record of the arena does nothing: the arena is
// about to be released whole.
void seal_record_arena(record_arena *arena);

// Makes the arena (or none) current on this thread; returns the one that
// was current before, for the caller to restore.
record_arena *use_record_arena(record_arena *arena);

// A block of size bytes, aligned for any record of the model; none when
// memory is exhausted. Blocks larger than an arena keeps come from the heap.
void *allocate_record(size_t size);
// A block of size bytes that is written whole (the texts of a section, a
// long list), aligned to 64 bytes: cut from the current arena, or of the
// heap without one; none when memory is exhausted. Its room is not taken
// again until the arena is released.
void *allocate_large_record(size_t size);
// allocate_large_record of a block that reads as zero: the arena's room is
// fresh and zero already, so its pages cost nothing until they are
// written (a table that is mostly left empty).
void *allocate_zeroed_large_record(size_t size);
// Releases a block of allocate_record, allocate_large_record (or of malloc)
// of size bytes; none is accepted.
void release_record(void *record, size_t size);
// Whether the current arena holds the block.
bool arena_holds(const void *record);
// Whether an arena that takes new records is current on this thread.
bool record_arena_in_use();
