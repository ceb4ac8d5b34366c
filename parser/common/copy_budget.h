// The budget of the copies that readers make of shared parts before they
// change them (the extra tabs of shared tab settings). Sharing keeps a
// layout that many paragraphs take unchanged in memory once; but a file can
// make the readers copy one large part again and again, each copy answered
// by a few bytes of the file. The parse entry gives each parse a budget in
// proportion to the file, so that such a file fails as out of memory
// instead of exhausting the machine.
#pragma once

#include <cstdint>

constexpr uint64_t unbounded_copy_budget = UINT64_MAX;

// Sets the bytes that copies may still take (unbounded outside a parse).
void set_copy_budget(uint64_t bytes);
// Takes bytes from the budget; false, taking nothing, when they exceed it.
bool take_copy_budget(uint64_t bytes);
