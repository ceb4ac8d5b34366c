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
//     latex_plain_scan<true> scan = start_latex_plain_scan<true>(bytes, count);  // blanks plain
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

// blanks: whether a blank is plain.
template <bool blanks>
struct latex_plain_scan {
    const unsigned char *bytes;
    size_t count;
    size_t from;       // the first of the sixteen bytes tested last
    unsigned stops;    // bit k: bytes[from + k] is not plain (or lies past count)
    bool tested;       // whether from and stops hold a test
};

template <bool blanks>
inline latex_plain_scan<blanks> start_latex_plain_scan(const char *bytes, size_t count) {
    return {reinterpret_cast<const unsigned char *>(bytes), count, 0, 0, false};
}

// One bit a byte of the sixteen at at: set where it is not plain.
template <bool blanks>
inline unsigned latex_stop_lanes(const unsigned char *at) {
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
    if constexpr (blanks) plain = _mm_or_si128(plain, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    return ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
#else
    unsigned stops = 0;
    for (unsigned k = 0; k < 16; k++)
        if (!is_latex_plain_byte(at[k]) && !(blanks && at[k] == ' ')) stops |= 1u << k;
    return stops;
#endif
}

// The place of the first byte from i on that is not plain, or count: in the
// sixteen bytes tested last while i lies among them, then sixteen at a
// time, then in the last sixteen of the text (of which those before i have
// passed already), or, in a text shorter than sixteen bytes, in a copy whose
// bytes past the end are zeros, which stop.
template <bool blanks>
inline size_t next_latex_stop(latex_plain_scan<blanks> *scan, size_t i) {
    const size_t count = scan->count;
    if (i >= count) return count;
    if (scan->tested && i >= scan->from && i - scan->from < 16) {
        const unsigned stops = scan->stops & (0xFFFFu << (i - scan->from));
        if (stops != 0) {
            const size_t stop = scan->from + static_cast<size_t>(__builtin_ctz(stops));
            return stop < count ? stop : count;
        }
        i = scan->from + 16;
        if (i >= count) return count;
    }
    scan->tested = true;
    while (count - i >= 16) {
        const unsigned stops = latex_stop_lanes<blanks>(scan->bytes + i);
        if (stops != 0) {
            scan->from = i;
            scan->stops = stops;
            return i + static_cast<size_t>(__builtin_ctz(stops));
        }
        i += 16;
    }
    if (i == count) return count;
    if (count >= 16) {
        scan->from = count - 16;
        scan->stops = latex_stop_lanes<blanks>(scan->bytes + scan->from);
    } else {
        unsigned char copy[16] = {};
        memcpy(copy, scan->bytes, count);
        scan->from = 0;
        scan->stops = latex_stop_lanes<blanks>(copy);  // the zeros past count stop
    }
    const unsigned stops = scan->stops & (0xFFFFu << (i - scan->from));
    if (stops == 0) return count;
    const size_t stop = scan->from + static_cast<size_t>(__builtin_ctz(stops));
    return stop < count ? stop : count;
}
