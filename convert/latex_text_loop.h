// The LaTeX writer's fast text loop, in a header of its own because it is
// compiled twice: with the SSE2 instructions that every x86-64 processor has
// (latex_writer.cpp), and with AVX2 (latex_text_loop_avx2.cpp) for the
// processors that have it, which test thirty-two bytes in one instruction
// where SSE2 takes two. The loop's code has internal linkage, so that
// neither compilation can stand in for the other's.
//
// Most bytes that stop a run of plain bytes (latex_plain_bytes.h) write the
// same string wherever they stand and leave nothing to be joined: an
// accented letter, a symbol, a blank in the underline. The loop tests
// thirty-two bytes at once, copies the plain bytes between the stops in
// pieces of that size, and at such a stop stores the byte's padded string
// and steps by its length, as the other writers' text loop does. The strings
// whose first character could join the string before them, or whose last
// could join the next, the bytes dropped, and every stop near a line's limit
// take a branch of their own: there the "{}" between two strings that would
// join comes from a shift of a mask of the classes the first character
// joins, and a cut stands before a character past the limit (near the limit
// the plain bytes are stops too). The breaks end the loop: they are the
// careful writer's. The loop runs where a line has begun and nothing before
// it could read a "[" or a "*" as its own, so the only joints are ligatures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "latex_plain_bytes.h"

namespace latex_text_loop {

// A byte's row: its string's length in the low eight bits, then flags, the
// class of what its string leaves to be joined and the classes its first
// character joins.
enum : uint32_t {
    VISIBLE = 1u << 8,      // a character: a line past its limit is cut before it
    KEEPS_JOINT = 1u << 9,  // writes nothing, and what stood before stays to be joined
    CAREFUL = 1u << 10,     // a break, which the careful writer takes
    GLUE = 1u << 11,        // a blank in the underline: underlined glue
    OWN_BRANCH = 1u << 12,  // takes the branch of its own (all above but GLUE)
};
constexpr int JOINT_SHIFT = 16;  // 4 bits: the class of what it leaves (0: nothing)
constexpr int JOINS_SHIFT = 20;  // bit c: its first character joins what class c leaves

constexpr size_t LINE_LIMIT = 1000;   // a line is cut before a character past this many
constexpr uint8_t STOP_BYTE = 6;      // a break: past a text's end in the copies of its end
constexpr size_t BLOCK = 32;
constexpr size_t PADDED_ENTRY = 32;   // each byte's string, padded with zeros
constexpr size_t GLUE_PIECE = 64;     // an underlined blank's piece is copied in this size
// The most a block writes: every byte a "{}", a cut and the longest piece,
// and the piece of plain bytes stored past the last.
constexpr size_t BLOCK_ROOM = BLOCK * (4 + GLUE_PIECE) + 2 * BLOCK;
// The room a window has past its end: the text's last two blocks.
constexpr size_t WINDOW_SLACK = 2 * BLOCK_ROOM;
// Where a line comes this near its limit, a stop takes the branch of its own.
constexpr size_t NEAR_LIMIT = 2 * GLUE_PIECE;

struct tables {
    uint32_t row[2][256];  // outside the underline, inside it
    // Each byte's string in PADDED_ENTRY bytes, and two rows of zeros
    // past the last, so that GLUE_PIECE bytes can be read from any.
    alignas(32) char padded[256 + GLUE_PIECE / PADDED_ENTRY][PADDED_ENTRY];
};

// An underlined blank's text, by whether the blank written last stands just
// before it (1): the closing braces, the glue and the openings, or the glue
// and the openings (each readable for GLUE_PIECE bytes). A blank just after
// another writes over the openings that the one before wrote, so that no
// blank needs to know what follows it.
struct glue_pieces {
    const char *from[2];
    size_t length[2];
    size_t openings;  // the openings' length
};

// What the loop reached.
enum reached { TEXT_END, STOPPED, WINDOW_FULL };

struct result {
    char *o;    // the end of what it wrote
    size_t at;  // the first byte not written: count, a break's place, or where the window filled
    reached why;
};

// The line's length and the class of the joint, before the loop and after it.
struct line_state {
    size_t line_length;
    uint32_t joint;
};

// Writes the text from i on into the window from o, while a block may begin
// at or before end (the window holds WINDOW_SLACK bytes past it).
using writer = result (*)(char *o, const char *end, const tables &t, const unsigned char *text,
                          size_t i, size_t count, const glue_pieces &glue, line_state *line,
                          bool in_underline);

// The AVX2 loop; none where the program was built without it.
writer avx2_writer();

}  // namespace latex_text_loop

namespace {

namespace ltl = latex_text_loop;

// Thirty-two bytes in the widest registers the compilation has: which stop
// a run of plain bytes (with or without the blank as plain), and which are
// the underline's blanks (the blank, the tab, 16).
#if defined(__AVX2__)
struct latex_lanes {
    template <bool blanks>
    static uint32_t stops(const unsigned char *at) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        const __m256i lower = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
        const __m256i letter = _mm256_subs_epu8(_mm256_sub_epi8(lower, _mm256_set1_epi8('a')),
                                                _mm256_set1_epi8('z' - 'a'));
        const __m256i digit = _mm256_subs_epu8(_mm256_sub_epi8(bytes, _mm256_set1_epi8('.')),
                                               _mm256_set1_epi8(';' - '.'));
        __m256i plain = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, digit), _mm256_setzero_si256());
        if constexpr (blanks)
            plain = _mm256_or_si256(plain, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')));
        return ~static_cast<uint32_t>(_mm256_movemask_epi8(plain));
    }
};
#else
struct latex_lanes {
    template <bool blanks>
    static uint32_t stops(const unsigned char *at) {
        return static_cast<uint32_t>(latex_stop_lanes<blanks>(at)) |
               static_cast<uint32_t>(latex_stop_lanes<blanks>(at + 16)) << 16;
    }
};
#endif

// Copies thirty-two bytes. The compiler copies a memcpy of that size in
// two halves of sixteen even where it may use the AVX2 registers, which
// costs two instructions more at every stop.
inline void latex_copy_block(void *to, const void *from) {
#if defined(__AVX2__)
    _mm256_storeu_si256(static_cast<__m256i *>(to),
                        _mm256_loadu_si256(static_cast<const __m256i *>(from)));
#else
    memcpy(to, from, ltl::BLOCK);
#endif
}

// Copies an underlined blank's piece (GLUE_PIECE bytes).
inline void latex_copy_glue_piece(void *to, const void *from) {
    static_assert(ltl::GLUE_PIECE == 2 * ltl::BLOCK);
    latex_copy_block(to, from);
    latex_copy_block(static_cast<char *>(to) + ltl::BLOCK,
                     static_cast<const char *>(from) + ltl::BLOCK);
}

// The lanes from first on at which a plain byte would stand past the line's
// limit, when the byte at first stands at line.
inline uint32_t latex_limit_lanes(size_t line, unsigned first) {
    const ptrdiff_t past = static_cast<ptrdiff_t>(first) +
                           static_cast<ptrdiff_t>(ltl::LINE_LIMIT + 1) -
                           static_cast<ptrdiff_t>(line);
    const ptrdiff_t shift = past < static_cast<ptrdiff_t>(first)        ? first
                            : past > static_cast<ptrdiff_t>(ltl::BLOCK) ? ltl::BLOCK
                                                                        : past;
    return static_cast<uint32_t>(~uint64_t{0} << shift);
}

// Copies count bytes (0 to 64) from from to to, in a few moves of fixed
// sizes that may overlap.
inline void latex_copy_last(unsigned char *to, const unsigned char *from, size_t count) {
    if (count >= 32) {
        latex_copy_block(to, from);
        latex_copy_block(to + count - 32, from + count - 32);
    } else if (count >= 16) {
        memcpy(to, from, 16);
        memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        memcpy(to, from, 8);
        memcpy(to + count - 8, from + count - 8, 8);
    } else {
        for (size_t k = 0; k < count; k++) to[k] = from[k];
    }
}

template <bool in_underline>
ltl::result write_latex_fast(char *o, const char *end, const ltl::tables &t,
                             const unsigned char *text, size_t i, size_t count,
                             const ltl::glue_pieces &glue, ltl::line_state *state) {
    using namespace latex_text_loop;
    const uint32_t *const rows = t.row[in_underline];
    uint32_t joint = state->joint;
    // The line as addresses: where it began (as a number, which may lie
    // before the window), and from where a stop is near its limit.
    uintptr_t line_start = reinterpret_cast<uintptr_t>(o) - state->line_length;
    uintptr_t near = line_start + (LINE_LIMIT - NEAR_LIMIT);
    const auto start_line = [&](char *at) __attribute__((always_inline)) {
        line_start = reinterpret_cast<uintptr_t>(at);
        near = line_start + (LINE_LIMIT - NEAR_LIMIT);
    };
    // Where the last underlined blank's text ends, while nothing has been
    // written after it; else none.
    const char *glue_end = nullptr;
    if constexpr (in_underline) {
        // A blank left with the window full before a blank: its openings
        // were taken back (leave_full), and the blank at i writes its own.
        if (i > 0 && (rows[text[i - 1]] & GLUE) && (rows[text[i]] & GLUE)) {
            o += glue.openings;
            glue_end = o;
        }
    }
    const auto leave = [&](size_t at, reached why) __attribute__((always_inline)) {
        state->line_length = reinterpret_cast<uintptr_t>(o) - line_start;
        state->joint = joint;
        return result{o, at, why};
    };
    // With the window full before the byte at: a blank before a blank
    // leaves the groups closed for it.
    const auto leave_full = [&](size_t at) __attribute__((always_inline)) {
        if constexpr (in_underline)
            if (o == glue_end && (rows[text[at]] & GLUE)) o -= glue.openings;
        return leave(at, WINDOW_FULL);
    };
    // The thirty-two bytes at p, the text's from place at on (p holds
    // sixty-four readable bytes, the one past the thirty-two the text's next
    // or a break), whose stops are kinds. False at a break, whose place goes
    // to *stop.
    const auto block = [&](const unsigned char *p, size_t at, uint32_t kinds, size_t *stop)
                           __attribute__((always_inline)) {
        uint32_t stops = kinds;
        if (reinterpret_cast<uintptr_t>(o) - line_start + BLOCK > LINE_LIMIT)
            stops |= latex_limit_lanes(reinterpret_cast<uintptr_t>(o) - line_start, 0);
        unsigned plain = 0;  // the first lane not yet written
        while (stops != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
            latex_copy_block(o, p + plain);
            o += k - plain;
            const uint8_t byte = p[k];
            const uint32_t row = rows[byte];
            const char *piece = t.padded[byte];
            size_t length = row & 0xFFu;
            if constexpr (in_underline) {
                if (row & GLUE) {
                    // A blank in a row of them leaves the groups closed for
                    // the next, and the last one opens them again.
                    const unsigned before = o == glue_end ? 1u : 0u;
                    o -= before ? glue.openings : 0;
                    piece = glue.from[before];
                    length = glue.length[before];
                    glue_end = o + length;
                }
            }
            if ((row & OWN_BRANCH) || reinterpret_cast<uintptr_t>(o) > near) [[unlikely]] {
                joint = k > plain ? 0 : joint;  // plain bytes, blanks too, leave nothing to join
                if (row & CAREFUL) {
                    *stop = at + k;
                    return false;
                }
                memcpy(o, "{}", 2);
                o += 2 * ((row >> (JOINS_SHIFT + joint)) & 1u);
                if ((row & VISIBLE) && reinterpret_cast<uintptr_t>(o) - line_start > LINE_LIMIT) {
                    memcpy(o, "%\n", 2);
                    o += 2;
                    start_line(o);
                }
                latex_copy_glue_piece(o, piece);
                o += length;
                if (!(row & KEEPS_JOINT))
                    joint = (row >> JOINT_SHIFT) & 0xFu;
                else if constexpr (in_underline)
                    glue_end = nullptr;  // it writes nothing, yet stands between
                plain = k + 1;
                stops = kinds & static_cast<uint32_t>(~uint64_t{0} << plain);
                if (reinterpret_cast<uintptr_t>(o) > near)
                    stops |= latex_limit_lanes(reinterpret_cast<uintptr_t>(o) - line_start, plain);
                continue;
            }
            if (in_underline)
                latex_copy_glue_piece(o, piece);
            else
                latex_copy_block(o, piece);
            o += length;
            joint = 0;
            plain = k + 1;
            stops &= stops - 1;
        }
        latex_copy_block(o, p + plain);
        o += BLOCK - plain;
        if (plain < BLOCK) joint = 0;
        return true;
    };
    size_t stop = count;
    while (count - i >= BLOCK) {
        if (o > end) return leave_full(i);
        uint32_t kinds = latex_lanes::stops<!in_underline>(text + i);
        if (kinds == 0) {
            // Blocks of plain bytes alone, while the line stays within its
            // limit and the window has room, in a loop of their own.
            const uintptr_t limit = line_start + LINE_LIMIT + 1 - BLOCK;
            const uintptr_t bound = limit < reinterpret_cast<uintptr_t>(end)
                                        ? limit
                                        : reinterpret_cast<uintptr_t>(end);
            const unsigned char *p = text + i;
            const unsigned char *const p_last = text + (count - BLOCK);  // the last that holds a block
            char *q = o;
            while (reinterpret_cast<uintptr_t>(q) <= bound) {
                latex_copy_block(q, p);
                q += BLOCK;
                p += BLOCK;
                if (p > p_last) break;
                kinds = latex_lanes::stops<!in_underline>(p);
                if (kinds != 0) break;
            }
            if (q != o) {
                joint = 0;
                o = q;
                i = static_cast<size_t>(p - text);
                if (kinds == 0) continue;  // at the room's end, the line's limit or the last bytes
            }
        }
        if (count - i <= 2 * BLOCK) break;  // a stop among the last bytes
        if (!block(text + i, i, kinds, &stop)) return leave(stop, STOPPED);
        i += BLOCK;
    }
    if (i == count) return leave(count, TEXT_END);
    if (o > end) return leave_full(i);
    // The last bytes from a copy, whose bytes past the text's end are
    // breaks, which stop the loop.
    alignas(32) unsigned char last[3 * BLOCK];
#if defined(__AVX2__)
    for (size_t k = 0; k < sizeof last; k += BLOCK)
        _mm256_store_si256(reinterpret_cast<__m256i *>(last + k), _mm256_set1_epi8(STOP_BYTE));
#else
    memset(last, STOP_BYTE, sizeof last);
#endif
    const size_t left = count - i;
    latex_copy_last(last, text + i, left);
    const uint32_t kinds = latex_lanes::stops<!in_underline>(last);
    if (left < BLOCK && (kinds & ((1u << left) - 1)) == 0 &&
        reinterpret_cast<uintptr_t>(o) + left <= line_start + LINE_LIMIT + 1) {
        // plain bytes alone, within the line's limit
        latex_copy_block(o, last);
        o += left;
        joint = 0;
        return leave(count, TEXT_END);
    }
    if (block(last, i, kinds, &stop) && left > BLOCK)
        block(last + BLOCK, i + BLOCK, latex_lanes::stops<!in_underline>(last + BLOCK), &stop);
    return leave(stop, stop >= count ? TEXT_END : STOPPED);
}

// The loop of this compilation (latex_text_loop::writer).
inline ltl::result write_latex_fast_text(char *o, const char *end, const ltl::tables &t,
                                         const unsigned char *text, size_t i, size_t count,
                                         const ltl::glue_pieces &glue, ltl::line_state *line,
                                         bool in_underline) {
    if (in_underline) return write_latex_fast<true>(o, end, t, text, i, count, glue, line);
    return write_latex_fast<false>(o, end, t, text, i, count, glue, line);
}

}  // namespace
