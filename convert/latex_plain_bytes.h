// The bytes that the LaTeX writer's text loops copy as they stand, in runs:
// the letters, the digits and ". / : ;", which its table passes unchanged
// and which join nothing (no ligature with a neighbour, no optional argument
// that a command before them would read), and, outside an underline, the
// blank. Prose is nearly all of them, so the loops ask only where the next
// byte that is not one stands, and spend their care on that byte alone.
//
// The test takes sixteen bytes at a time, with the SSE2 instructions that
// every x86-64 processor has (latex_text_loop.h tests thirty-two with AVX2
// where the processor has it):
//     unsigned stops = latex_stop_lanes<true>(bytes);  // bit k: bytes[k] is not plain (blanks plain)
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
