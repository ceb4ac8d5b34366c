// Writing text through a writer's character table.
#include "character_table.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output_bytes.h"

namespace {

// Sixteen bytes at a time, for a table whose changed bytes lie in the four
// blocks of its description (character_table.h), with the SSE2 instructions
// that every x86-64 processor has; elsewhere the bytes are looked up eight
// at a time only.
#if defined(__SSE2__)
constexpr bool sixteen_at_a_time = true;

struct unchanged_lanes {
    bool usable = false;
    // Each block as its first byte and its length less one, in every lane;
    // a block of length 0 repeats the first, which changes nothing.
    __m128i starts[4];
    __m128i lasts[4];
    __m128i blank;
};

// The lanes of a table's blocks, made once for the blocks of the table last
// written through (on this thread): they depend on the blocks alone, so
// that another table of the same blocks takes them as they are, and one of
// other blocks, wherever it lies, has them made anew.
thread_local unchanged_byte_set lanes_made_for{};
thread_local unchanged_lanes lanes_made;

bool same_blocks(const unchanged_byte_set &a, const unchanged_byte_set &b) {
    return a.described == b.described &&
           memcmp(a.block_starts, b.block_starts, sizeof a.block_starts) == 0 &&
           memcmp(a.block_lengths, b.block_lengths, sizeof a.block_lengths) == 0;
}

__attribute__((noinline)) const unchanged_lanes &make_lanes(const unchanged_byte_set &set) {
    unchanged_lanes &lanes = lanes_made;
    lanes.usable = set.described && set.block_lengths[0] > 0;
    for (int k = 0; k < 4; k++) {
        const int block = set.block_lengths[k] > 0 ? k : 0;
        lanes.starts[k] = _mm_set1_epi8(static_cast<char>(set.block_starts[block]));
        lanes.lasts[k] = _mm_set1_epi8(static_cast<char>(set.block_lengths[block] - 1));
    }
    lanes.blank = _mm_set1_epi8(' ');
    lanes_made_for = set;
    return lanes;
}

inline const unchanged_lanes &lanes_of(const character_table &table) {
    return same_blocks(lanes_made_for, table.unchanged_set) ? lanes_made
                                                            : make_lanes(table.unchanged_set);
}

// The end of the sixteens from i on whose bytes pass unchanged; with
// blanks, also without a blank that follows a blank (after_blank: the byte
// before i was one, and then whether the last byte passed is one). Fewer
// than sixteen bytes left at the end are tested as the last sixteen of the
// text, with bytes before them that have passed already, when there are
// such bytes; both tests agree on the bytes tested twice.
//
// A lane stops the sixteens when its byte lies in a block: a byte the table
// changes, or one of the few it passes that a block holds too. A byte lies
// in a block when its distance above the block's first byte, with
// wrap-around, is at most the block's length less one, that is when that
// distance less the length less one, with saturation at 0, is 0. The lanes
// are copied first, so that nothing written through after_blank can make
// them be read again.
template <bool blanks>
size_t end_of_unchanged_sixteens(const unchanged_lanes &lanes, const uint8_t *at, size_t i,
                                 size_t count, bool &after_blank) {
    const __m128i start0 = lanes.starts[0], last0 = lanes.lasts[0];
    const __m128i start1 = lanes.starts[1], last1 = lanes.lasts[1];
    const __m128i start2 = lanes.starts[2], last2 = lanes.lasts[2];
    const __m128i start3 = lanes.starts[3], last3 = lanes.lasts[3];
    const __m128i blank_lanes = lanes.blank;
    // Whether the sixteen bytes from at + from stop the test: one lies in
    // a block, or, with blanks, a blank follows a blank among them.
    const auto stops = [&](size_t from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + from));
        const __m128i outside = _mm_min_epu8(
            _mm_min_epu8(_mm_subs_epu8(_mm_sub_epi8(bytes, start0), last0),
                         _mm_subs_epu8(_mm_sub_epi8(bytes, start1), last1)),
            _mm_min_epu8(_mm_subs_epu8(_mm_sub_epi8(bytes, start2), last2),
                         _mm_subs_epu8(_mm_sub_epi8(bytes, start3), last3)));
        __m128i stop = _mm_cmpeq_epi8(outside, _mm_setzero_si128());
        if constexpr (blanks) {
            const __m128i blank = _mm_cmpeq_epi8(bytes, blank_lanes);
            stop = _mm_or_si128(stop, _mm_and_si128(blank, _mm_srli_si128(blank, 1)));
        }
        return _mm_movemask_epi8(stop) != 0;
    };
    bool blank_before = after_blank;
    for (; count - i >= 16; i += 16) {
        if ((blanks && blank_before && at[i] == ' ') || stops(i)) {
            after_blank = blank_before;
            return i;
        }
        if constexpr (blanks) blank_before = at[i + 15] == ' ';
    }
    // The last sixteen start before i, so that the pair of the byte before
    // i and the byte at i lies among them.
    if (i < count && count >= 16 && count - 16 < i && !stops(count - 16)) {
        i = count;
        if constexpr (blanks) blank_before = at[count - 1] == ' ';
    }
    after_blank = blank_before;
    return i;
}
#else
constexpr bool sixteen_at_a_time = false;

struct unchanged_lanes {
    bool usable = false;
};

const unchanged_lanes &lanes_of(const character_table &) {
    static const unchanged_lanes none;
    return none;
}

template <bool blanks>
size_t end_of_unchanged_sixteens(const unchanged_lanes &, const uint8_t *, size_t i, size_t,
                                 bool &) {
    return i;
}
#endif

// The end of the bytes from i on that pass unchanged: sixteen or eight are
// looked at a time while they last, as prose passes whole.
size_t end_of_unchanged(const character_table &table, const char *bytes, size_t i, size_t count) {
    const uint8_t *at = reinterpret_cast<const uint8_t *>(bytes);
    const unchanged_lanes &lanes = lanes_of(table);
    if (sixteen_at_a_time && lanes.usable) {
        bool after_blank = false;
        i = end_of_unchanged_sixteens<false>(lanes, at, i, count, after_blank);
    }
    const bool *unchanged = table.unchanged;
    while (count - i >= 8 && (unchanged[at[i]] & unchanged[at[i + 1]] & unchanged[at[i + 2]] &
                              unchanged[at[i + 3]] & unchanged[at[i + 4]] & unchanged[at[i + 5]] &
                              unchanged[at[i + 6]] & unchanged[at[i + 7]]))
        i += 8;
    while (i < count && unchanged[at[i]]) i++;
    return i;
}

// The end of the bytes from i on that pass unchanged and hold no blank that
// follows a blank (after_blank: the byte before i was one), sixteen or eight
// at a time while they last; after_blank then tells whether the last byte
// passed is a blank. The bytes from the end on are looked at one by one.
size_t end_of_single_blanks(const character_table &table, const char *bytes, size_t i,
                            size_t count, bool &after_blank) {
    const uint8_t *at = reinterpret_cast<const uint8_t *>(bytes);
    const unchanged_lanes &lanes = lanes_of(table);
    if (sixteen_at_a_time && lanes.usable)
        i = end_of_unchanged_sixteens<true>(lanes, at, i, count, after_blank);
    const bool *unchanged = table.unchanged;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    while (count - i >= 8 && (unchanged[at[i]] & unchanged[at[i + 1]] & unchanged[at[i + 2]] &
                              unchanged[at[i + 3]] & unchanged[at[i + 4]] & unchanged[at[i + 5]] &
                              unchanged[at[i + 6]] & unchanged[at[i + 7]])) {
        // The eight bytes as a number whose lowest byte is the first.
        uint64_t word = 0;
        memcpy(&word, at + i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        // The top bit of each byte of blanks that is a blank, exactly.
        uint64_t spaces = word ^ 0x2020202020202020ull;
        uint64_t blanks = ~(((spaces & low7) + low7) | spaces | low7);
        if ((blanks & (blanks >> 8)) != 0 || (after_blank && (blanks & 0x80) != 0)) break;
        after_blank = (blanks >> 63) != 0;
        i += 8;
    }
    return i;
}

// The text loop: bytes that pass unchanged are copied a run at a time,
// straight into the stream's buffer while it has room (output_bytes.h). With
// a blank text, a blank that follows a blank is written as that text.
void write_through(FILE *out, const character_table &table, const char *bytes, size_t count,
                   int *blank_state, const char *blank_text, size_t blank_length) {
    bool after_blank = blank_text != nullptr && *blank_state != 0;
    size_t i = 0;
    while (i < count) {
        size_t end = i;
        if (blank_text == nullptr) {
            end = end_of_unchanged(table, bytes, end, count);
        } else {
            end = end_of_single_blanks(table, bytes, end, count, after_blank);
            for (; end < count && table.unchanged[static_cast<uint8_t>(bytes[end])]; end++) {
                const bool blank = bytes[end] == ' ';
                if (blank && after_blank) break;
                after_blank = blank;
            }
        }
        put_bytes(out, bytes + i, end - i);
        if (end == count) break;
        const uint8_t byte = static_cast<uint8_t>(bytes[end]);
        if (blank_text != nullptr && byte == ' ' && after_blank) {
            put_bytes(out, blank_text, blank_length);
        } else {
            put_bytes(out, table.texts[byte], table.lengths[byte]);
            after_blank = byte == ' ';
        }
        i = end + 1;
    }
    if (blank_text != nullptr) *blank_state = after_blank ? 1 : 0;
}

}  // namespace

void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count) {
    write_through(out, table, bytes, count, nullptr, nullptr, 0);
}

void write_table_text_with_blanks(FILE *out, const character_table &table, const char *bytes,
                                  size_t count, int *blank_state, const char *blank_text,
                                  size_t blank_length) {
    write_through(out, table, bytes, count, blank_state, blank_text, blank_length);
}
