// Finding the end of a run of plain bytes for the LaTeX writer: sixteen bytes
// at a time with the SSE2 instructions that every x86-64 processor has (the
// letters, the digits with ". / : ;", and the blank), byte by byte through a
// table for the rest of the plain bytes and where SSE2 is missing.
#include "latex_plain_bytes.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The printable characters that stand for themselves in LaTeX and that join
// nothing: not the ligature characters - , ` ' < > (and ! ? before `), nor
// the [ and * that a command before them would read, nor a character the
// table writes otherwise.
constexpr bool plain_character(int byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) return true;
    if (byte >= '0' && byte <= '9') return true;
    for (const char *c = "\"()+./:;=@]"; *c != '\0'; c++)
        if (*c == byte) return true;
    return false;
}

struct plain_table {
    bool with_blank[256];
    bool without_blank[256];
    constexpr plain_table() : with_blank{}, without_blank{} {
        for (int byte = 0; byte < 256; byte++) {
            without_blank[byte] = plain_character(byte);
            with_blank[byte] = plain_character(byte) || byte == ' ';
        }
    }
};
constexpr plain_table plain;

#if defined(__SSE2__)
// One bit per byte of the sixteen at at: set where the byte is a letter, a
// digit or one of ". / : ;" (the two ranges below), or with blanks a blank.
// A byte is in a range when its distance above the range's first byte, with
// wrap-around, less the range's length less one, with saturation, is 0.
template <bool blanks>
inline unsigned vector_plain_lanes(const unsigned char *at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i zero = _mm_setzero_si128();
    // Letters of either case: with bit 5 set, 'a' to 'z'.
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_subs_epu8(_mm_sub_epi8(lower, _mm_set1_epi8('a')),
                                         _mm_set1_epi8('z' - 'a'));
    // '.' to ';': ". / 0-9 : ;".
    const __m128i digit = _mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('.')),
                                        _mm_set1_epi8(';' - '.'));
    __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(letter, digit), zero);
    if constexpr (blanks) in = _mm_or_si128(in, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    return static_cast<unsigned>(_mm_movemask_epi8(in));
}

template <bool blanks>
size_t plain_end(const unsigned char *at, size_t i, size_t count) {
    const bool *table = blanks ? plain.with_blank : plain.without_blank;
    for (;;) {
        if (count - i < 16) {
            // The last sixteen of the text, when there are that many, with
            // bytes before i that have passed already.
            if (count >= 16 && i < count && vector_plain_lanes<blanks>(at + count - 16) == 0xFFFF)
                return count;
            while (i < count && table[at[i]]) i++;
            return i;
        }
        const unsigned lanes = vector_plain_lanes<blanks>(at + i);
        if (lanes == 0xFFFF) {
            i += 16;
            continue;
        }
        // The first byte that the ranges do not take may still be plain.
        i += static_cast<size_t>(__builtin_ctz(~lanes));
        if (!table[at[i]]) return i;
        i++;
    }
}
#else
template <bool blanks>
size_t plain_end(const unsigned char *at, size_t i, size_t count) {
    const bool *table = blanks ? plain.with_blank : plain.without_blank;
    while (i < count && table[at[i]]) i++;
    return i;
}
#endif

}  // namespace

bool is_latex_plain_byte(unsigned char byte) {
    return plain.without_blank[byte];
}

size_t latex_plain_end(const char *bytes, size_t i, size_t count, bool blanks) {
    const unsigned char *at = reinterpret_cast<const unsigned char *>(bytes);
    return blanks ? plain_end<true>(at, i, count) : plain_end<false>(at, i, count);
}
