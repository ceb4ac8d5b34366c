// The quick decoder of the layout codes lists of paragraphs and runs. A
// list is checked against the buffer once, its codes are applied from a
// table (one row per code: the size of its data and what it sets) to a value
// on the stack, and the finished value is looked up among the layouts that
// the reading has made: a layout equal to one made before is a share of that
// one, so that the formats a text repeats are kept once.
//
// It takes only what it can read without a report of any kind: a list that
// would warn (an unknown code, a value out of range, a list whose elements
// overrun it), one that a shown trace must describe, or one that cannot be
// had in memory is left to the codes list reader (layout_codes.h), which
// reads it with every report; the decoder has then changed nothing. Both
// give equal layouts for the same bytes.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "text/paragraph_layout.h"

// The layouts made while one Layout section is read, by value. None when
// memory is exhausted.
struct layout_pool;
layout_pool *new_layout_pool();
// Releases the pool's shares; the layouts that records hold stay.
void free_layout_pool(layout_pool *pool);

// Applies the codes list at offset to base: true with a share of the
// resulting layout in *result (of base itself when the list changes
// nothing) and the list's length in *length; false, with nothing changed,
// when the list is left to the codes list reader.
bool decode_character_layout_list(const buffer *b, uint32_t offset, const character_layout *base,
                                  layout_pool *pool, character_layout **result, uint32_t *length);
// decode_character_layout_list of the codes of a list that lie from begin
// to end.
bool decode_character_codes(const uint8_t *begin, const uint8_t *end, const character_layout *base,
                            layout_pool *pool, character_layout **result);
// The base of the lists of one paragraph's runs, whose value the pool works
// out once for all of them: valid while base lives and until the next call.
struct run_base;
const run_base *base_of_runs(layout_pool *pool, const character_layout *base);
// decode_character_codes of a list of at least one code, against a base of
// base_of_runs.
bool decode_run_codes(const uint8_t *begin, const uint8_t *end, const run_base *base,
                      layout_pool *pool, character_layout **result);
// Whether decode_character_layout_list would take the codes of a list that
// lie from at to end (but for memory): they are checked as the decoder
// checks them, and nothing is made of them.
bool check_character_codes(const uint8_t *at, const uint8_t *end);
bool decode_paragraph_layout_list(const buffer *b, uint32_t offset, const paragraph_layout *base,
                                  layout_pool *pool, paragraph_layout **result, uint32_t *length);
// decode_paragraph_layout_list for a reader of the bullet (and, where the
// parse's needs ask for it, the alignment) alone: the list is checked as
// that one checks it (its copy of tab settings counted against the parse's
// copy budget), but the layout given is base with no more than the bullet
// and alignment that the list sets.
bool decode_paragraph_bullet_list(const buffer *b, uint32_t offset, const paragraph_layout *base,
                                  layout_pool *pool, paragraph_layout **result, uint32_t *length);

// A layout of the caller's (one that the codes list reader made) exchanged
// for a share of an equal one of the pool, or kept in the pool for those
// that follow.
void share_equal_character_layout(layout_pool *pool, character_layout **layout);
void share_equal_paragraph_layout(layout_pool *pool, paragraph_layout **layout);
