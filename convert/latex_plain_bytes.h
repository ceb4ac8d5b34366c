// The bytes that the LaTeX writer's text loop copies as they stand, in runs:
// the letters, the digits and ". / : ;", which its table passes unchanged
// and which join nothing (no ligature with a neighbour, no optional argument
// that a command before them would read), and, outside an underline, the
// blank. Prose is nearly all of them, so the loop asks only where the next
// byte that is not one stands, and spends its care on that byte alone.
//
// The scan tests sixteen bytes at a time, with the SSE2 instructions that
// every x86-64 processor has, and keeps the places it found in them, so that
// a byte that stops a run costs no second test of its neighbours:
//     latex_plain_scan scan = start_latex_plain_scan(bytes, count, blanks);
//     for (size_t i = 0; i < count;) {
//         size_t stop = next_latex_stop(&scan, i);   // count when none is left
//         ... copy bytes i to stop, handle bytes[stop], i = the byte after it
//     }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether a byte is one of them (the blank apart).
constexpr bool is_latex_plain_byte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '.' && byte <= ';');
}

struct latex_plain_scan {
    const unsigned char *bytes;
    size_t count;
    bool blanks;       // whether a blank is plain
    size_t from;       // the first of the sixteen bytes tested last
    unsigned stops;    // bit k: bytes[from + k] is not plain (or lies past count)
    bool tested;       // whether from and stops hold a test
};

inline latex_plain_scan start_latex_plain_scan(const char *bytes, size_t count, bool blanks) {
    return {reinterpret_cast<const unsigned char *>(bytes), count, blanks, 0, 0, false};
}

// One bit a byte of the sixteen at at: set where it is not plain.
inline unsigned latex_stop_lanes(const unsigned char *at, bool blanks) {
#if defined(__SSE2__)
    // A byte lies in a range when its distance above the range's first byte,
    // with wrap-around, less the range's length less one, with saturation,
    // is 0. Letters of either case are 'a' to 'z' with bit 5 set.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_subs_epu8(_mm_sub_epi8(lower, _mm_set1_epi8('a')), _mm_set1_epi8('z' - 'a'));
    const __m128i digit =
        _mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('.')), _mm_set1_epi8(';' - '.'));
    __m128i plain = _mm_cmpeq_epi8(_mm_min_epu8(letter, digit), _mm_setzero_si128());
    if (blanks) plain = _mm_or_si128(plain, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    return ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
#else
    unsigned stops = 0;
    for (unsigned k = 0; k < 16; k++)
        if (!is_latex_plain_byte(at[k]) && !(blanks && at[k] == ' ')) stops |= 1u << k;
    return stops;
#endif
}

// Tests the sixteen bytes from i, or the last sixteen when fewer are left
// (a text shorter than sixteen bytes is tested in a copy, its bytes past the
// end stops).
inline void test_latex_plain_bytes(latex_plain_scan *scan, size_t i) {
    scan->tested = true;
    if (scan->count - i >= 16) {
        scan->from = i;
        scan->stops = latex_stop_lanes(scan->bytes + i, scan->blanks);
    } else if (scan->count >= 16) {
        scan->from = scan->count - 16;
        scan->stops = latex_stop_lanes(scan->bytes + scan->from, scan->blanks);
    } else {
        unsigned char copy[16] = {};
        memcpy(copy, scan->bytes, scan->count);
        scan->from = 0;
        scan->stops = latex_stop_lanes(copy, scan->blanks) | (0xFFFFu << scan->count);
    }
}

// The place of the first byte from i on that is not plain, or count.
inline size_t next_latex_stop(latex_plain_scan *scan, size_t i) {
    while (i < scan->count) {
        if (!scan->tested || i < scan->from || i >= scan->from + 16)
            test_latex_plain_bytes(scan, i);
        const unsigned stops = scan->stops & (0xFFFFu << (i - scan->from));
        if (stops != 0) {
            const size_t stop = scan->from + static_cast<size_t>(__builtin_ctz(stops));
            return stop < scan->count ? stop : scan->count;
        }
        i = scan->from + 16;
    }
    return scan->count;
}
