// The text loop of the character tables (character_table.cpp), in a header
// of its own because it is compiled twice: with the SSE2 instructions that
// every x86-64 processor has (character_table.cpp), and with AVX2
// (character_table_avx2.cpp) for the processors that have it, which test
// thirty-two bytes in one instruction where SSE2 takes two. The loop's code
// has internal linkage, so that neither compilation can stand in for the
// other's.
//
// Every byte stores the eight bytes of its table entry and steps the output
// by the entry's length, so that what a byte is decides no branch;
// thirty-two bytes that the table passes unchanged (and, with the HTML 4.0
// blank rule, that hold no blank after a blank) are tested and stored at
// once, and only a byte that stops them is stored on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "character_table.h"

namespace text_loop {

// blank_entry: character_table.h.

// Writes the count bytes at at to o, which has room for count times the
// longest entry (of the table or the blank text) and thirty-two bytes more;
// returns the end of what it wrote. after_blank tells whether the byte before
// at was a blank, and is left so for the last byte.
using bytes_writer = char *(*)(char *o, const character_table &table, const uint8_t *at,
                               size_t count, bool &after_blank, const blank_entry &blank);

// The AVX2 loop for a table of blocks blocks (1 to 4), with or without the
// blank rule and entries longer than eight bytes; none where the program was
// built without it (character_table_avx2.cpp).
bytes_writer avx2_bytes_writer(bool blanks, bool long_texts, int blocks);

}  // namespace text_loop

namespace {

using text_loop::blank_entry;
using text_loop::bytes_writer;

// Stores the entry of the byte at o and returns the end of its text; with
// blanks, a blank after a blank (after_blank) is the blank entry's text.
// Entries longer than their eight bytes (long_texts) are copied whole.
template <bool blanks, bool long_texts>
inline char *put_entry(char *o, const character_table &table, uint8_t byte, bool after_blank,
                       const blank_entry &blank) {
    const char *slot = table.slots[byte];
    size_t length = table.lengths[byte];
    const char *text = table.texts[byte];
    if constexpr (blanks) {
        // All ones for a blank after a blank, else zero: a blend, which
        // compilers would otherwise make a branch on the byte.
        const uintptr_t doubled = 0 - static_cast<uintptr_t>(after_blank & (byte == ' '));
        const auto blend = [doubled](uintptr_t own, uintptr_t other) {
            return (own & ~doubled) | (other & doubled);
        };
        slot = reinterpret_cast<const char *>(blend(reinterpret_cast<uintptr_t>(slot),
                                                    reinterpret_cast<uintptr_t>(blank.slot)));
        length = blend(length, blank.length);
        if constexpr (long_texts)
            text = reinterpret_cast<const char *>(blend(reinterpret_cast<uintptr_t>(text),
                                                        reinterpret_cast<uintptr_t>(blank.text)));
    }
    memcpy(o, slot, 8);
    if constexpr (long_texts) {
        if (length > 8) memcpy(o, text, length);
    }
    return o + length;
}

// Copies count bytes (1 to 31) from from to to, in at most four moves.
inline void copy_short(uint8_t *to, const uint8_t *from, size_t count) {
    const auto move = [&](auto piece) {
        const size_t size = sizeof piece;
        memcpy(&piece, from, size);
        memcpy(to, &piece, size);
        memcpy(&piece, from + count - size, size);
        memcpy(to + count - size, &piece, size);
    };
    struct sixteen {
        uint64_t half[2];
    };
    if (count >= 16) {
        move(sixteen{});
    } else if (count >= 8) {
        move(uint64_t{});
    } else if (count >= 4) {
        move(uint32_t{});
    } else {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// The lanes of a table's first blocks blocks, by load from thirty-two bytes.
template <typename Lanes, int blocks, typename Load>
inline void load_blocks(Lanes (&first)[blocks], Lanes (&last)[blocks], const character_table &table,
                        Load load) {
    // Unrolled, so that the lanes stay in registers.
    [&]<size_t... b>(std::index_sequence<b...>) {
        ((first[b] = load(table.block_firsts[b]), last[b] = load(table.block_lasts[b])), ...);
    }(std::make_index_sequence<blocks>{});
}

// Thirty-two bytes in the widest registers that the compilation has: a
// test of them against a table's blocks (character_table.h), and of which
// are blanks. A byte lies in a block when its distance above the block's
// first byte, with wrap-around, less the block's length less one, with
// saturation at 0, is 0.
#if defined(__AVX2__)
struct wide_lanes {
    using bytes = __m256i;
    template <int blocks>
    struct test {
        __m256i first[blocks], last[blocks];
        explicit test(const character_table &table) {
            load_blocks(first, last, table, [](const uint8_t(&of)[32]) {
                return _mm256_load_si256(reinterpret_cast<const __m256i *>(of));
            });
        }
        uint32_t in_blocks(bytes v) const {
            __m256i outside = _mm256_subs_epu8(_mm256_sub_epi8(v, first[0]), last[0]);
            if constexpr (blocks > 1)
                outside = _mm256_min_epu8(outside,
                                          _mm256_subs_epu8(_mm256_sub_epi8(v, first[1]), last[1]));
            if constexpr (blocks > 2)
                outside = _mm256_min_epu8(outside,
                                          _mm256_subs_epu8(_mm256_sub_epi8(v, first[2]), last[2]));
            if constexpr (blocks > 3)
                outside = _mm256_min_epu8(outside,
                                          _mm256_subs_epu8(_mm256_sub_epi8(v, first[3]), last[3]));
            return static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(outside, _mm256_setzero_si256())));
        }
    };
    static bytes load(const uint8_t *from) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
    }
    static void store(char *o, bytes v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), v); }
    static uint32_t blank_bits(bytes v) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))));
    }
};
#elif defined(__SSE2__)
struct wide_lanes {
    struct bytes {
        __m128i low, high;
    };
    template <int blocks>
    struct test {
        __m128i first[blocks], last[blocks];
        explicit test(const character_table &table) {
            load_blocks(first, last, table, [](const uint8_t(&of)[32]) {
                return _mm_load_si128(reinterpret_cast<const __m128i *>(of));
            });
        }
        uint32_t in_sixteen(__m128i v) const {
            __m128i outside = _mm_subs_epu8(_mm_sub_epi8(v, first[0]), last[0]);
            if constexpr (blocks > 1)
                outside = _mm_min_epu8(outside, _mm_subs_epu8(_mm_sub_epi8(v, first[1]), last[1]));
            if constexpr (blocks > 2)
                outside = _mm_min_epu8(outside, _mm_subs_epu8(_mm_sub_epi8(v, first[2]), last[2]));
            if constexpr (blocks > 3)
                outside = _mm_min_epu8(outside, _mm_subs_epu8(_mm_sub_epi8(v, first[3]), last[3]));
            return static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())));
        }
        uint32_t in_blocks(bytes v) const { return in_sixteen(v.low) | in_sixteen(v.high) << 16; }
    };
    static bytes load(const uint8_t *from) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16))};
    }
    static void store(char *o, bytes v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v.low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), v.high);
    }
    static uint32_t blank_sixteen(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    }
    static uint32_t blank_bits(bytes v) {
        return blank_sixteen(v.low) | blank_sixteen(v.high) << 16;
    }
};
#endif

// The loop (text_loop::bytes_writer) for a table of blocks blocks; 0 for a
// table that is not described, or a compilation without SSE2, whose bytes
// are stored one by one.
template <bool blanks, bool long_texts, int blocks>
char *write_bytes(char *o, const character_table &table, const uint8_t *at, size_t count,
                  bool &after_blank, const blank_entry &blank) {
    const bool first_after_blank = after_blank;
    size_t k = 0;
#if defined(__SSE2__)
    if constexpr (blocks > 0) {
        // Made first, so that the stores through o cannot make the lanes be
        // read again.
        const typename wide_lanes::template test<blocks> test(table);
        // Whether the byte before the one at k is a blank.
        uint32_t blank_before = first_after_blank;
        // The thirty-two bytes at from (the text at k, or a copy of its
        // end) are stored; the output steps past those before the first
        // that stops the loop (one in a block: one the table changes, or
        // one of the few it passes that a block holds too; with blanks,
        // also a blank after a blank), which is stored on its own. Lanes
        // whose bit end_stops has stop the loop too. False at the end.
        const auto step = [&](const uint8_t *from, uint32_t end_stops)
                              __attribute__((always_inline)) {
            const typename wide_lanes::bytes v = wide_lanes::load(from);
            uint32_t stop = test.in_blocks(v) | end_stops;
            uint32_t blank_bytes = 0, before = 0;
            if constexpr (blanks) {
                blank_bytes = wide_lanes::blank_bits(v);
                before = blank_bytes << 1 | blank_before;
                stop |= blank_bytes & before;
            }
            wide_lanes::store(o, v);
            if (stop == 0) {
                o += 32;
                k += 32;
                if constexpr (blanks) blank_before = blank_bytes >> 31;
                return true;
            }
            const unsigned passed = static_cast<unsigned>(__builtin_ctz(stop));
            o += passed;
            k += passed;
            if (k == count) return false;
            o = put_entry<blanks, long_texts>(o, table, at[k], (before >> passed) & 1, blank);
            if constexpr (blanks) blank_before = (blank_bytes >> passed) & 1;
            k++;
            return true;
        };
        while (count - k >= 32) step(at + k, 0);
        // The text may end where its last bytes do: they are read from a
        // copy in bytes of the loop's own, whose lanes past the end stop.
        if (k < count) {
            alignas(32) uint8_t last[64] = {};
            const size_t start = k;
            copy_short(last, at + k, count - k);
            while (step(last + (k - start), ~0u << (count - k))) {
            }
        }
    }
#endif
    for (; k < count; k++) {
        const bool before = k > 0 ? at[k - 1] == ' ' : first_after_blank;
        o = put_entry<blanks, long_texts>(o, table, at[k], before, blank);
    }
    after_blank = count > 0 ? at[count - 1] == ' ' : first_after_blank;
    return o;
}

template <bool blanks, bool long_texts>
bytes_writer bytes_writer_for_blocks(int blocks) {
#if defined(__SSE2__)
    switch (blocks) {
    case 1: return write_bytes<blanks, long_texts, 1>;
    case 2: return write_bytes<blanks, long_texts, 2>;
    case 3: return write_bytes<blanks, long_texts, 3>;
    case 4: return write_bytes<blanks, long_texts, 4>;
    default: break;
    }
#else
    (void)blocks;
#endif
    return write_bytes<blanks, long_texts, 0>;
}

// The loop of this compilation for a table of blocks blocks.
inline bytes_writer bytes_writer_for(bool blanks, bool long_texts, int blocks) {
    if (blanks)
        return long_texts ? bytes_writer_for_blocks<true, true>(blocks)
                          : bytes_writer_for_blocks<true, false>(blocks);
    return long_texts ? bytes_writer_for_blocks<false, true>(blocks)
                      : bytes_writer_for_blocks<false, false>(blocks);
}

}  // namespace
