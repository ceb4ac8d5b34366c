// The Text section reader: splits the text at every 0x06 into paragraphs,
// whose texts share one block (or stay in the input, for a parse whose
// caller reads them from there) and whose base layouts share one default
// pair. The text is read once: one pass finds every 0x06 and every zero byte.
#include "text/text_section.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/large_blocks.h"
#include "common/parse_needs.h"
#include "common/record_arena.h"
#include "common/reader_support.h"
#include "text/paragraph.h"

namespace {

// The text is copied out of the input, or read through its window, in
// pieces of this size.
constexpr uint32_t TEXT_PIECE = 2u << 20;
// The paragraph list's room is made for the number of paragraphs that this
// many bytes at the start of the text promise for the whole.
constexpr uint32_t SAMPLE = 64u << 10;
constexpr uint32_t NO_ZERO = UINT32_MAX;

// What the paragraphs of one text take from the reader: the storage of
// their texts and the default layouts that they all share.
struct text_parts {
    paragraph_storage *storage;
    character_layout *base_character;
    paragraph_layout *base_paragraph;
};

// Where the split of a text stands.
struct text_split {
    list *paragraphs;
    text_parts *parts;
    const buffer *b;
    uint32_t start;     // the text's offset in the buffer
    uint32_t count;     // its bytes that the buffer holds
    char *first;        // where the paragraphs' texts point for the text's first byte
    char *copy;         // the storage's block, whose 0x06 become NULs; none in the input
    uint32_t line;      // where the current paragraph starts
    uint32_t zero;      // its first zero byte, or NO_ZERO
    uint32_t page_break;  // its first page break (8), or NO_ZERO
    bool notes_breaks;    // whether page breaks are looked for (parse_needs)
    uint32_t last_end;  // the 0x06 that ended the last paragraph
    bool window_moved;  // the input's window was read elsewhere since the piece
};

// The 0x06 among count bytes.
uint32_t count_separators(const uint8_t *bytes, uint32_t count) {
    uint32_t separators = 0;
    for (const void *at = bytes, *end = bytes + count;
         (at = memchr(at, 0x06, static_cast<size_t>(static_cast<const uint8_t *>(end) -
                                                    static_cast<const uint8_t *>(at)))) != nullptr;
         at = static_cast<const uint8_t *>(at) + 1)
        separators++;
    return separators;
}

// The count bytes of the text from at on, in pieces; the bytes of the
// storage where it has them, else through the input's window.
template <typename Piece>
void for_each_piece(const text_split &s, uint32_t at, uint32_t end, Piece &&piece) {
    while (at < end) {
        const uint32_t size = end - at < TEXT_PIECE ? end - at : TEXT_PIECE;
        const uint8_t *bytes = s.copy ? reinterpret_cast<const uint8_t *>(s.copy) + at
                                      : window_buffer_bytes(s.b, s.start + at, size);
        piece(bytes, at, size);
        at += size;
    }
}

uint32_t separators_between(const text_split &s, uint32_t at, uint32_t end) {
    uint32_t separators = 0;
    for_each_piece(s, at, end, [&](const uint8_t *bytes, uint32_t, uint32_t size) {
        separators += count_separators(bytes, size);
    });
    return separators;
}

// Room in the list for every paragraph of the text, made at once, so that a
// long list is not moved as it grows and faults its pages in one by one:
// for as many as its first bytes promise, and a quarter more. A text that
// has more (its start was not like the rest) gets room for exactly the
// paragraphs from at on, counted, the list moving once.
[[gnu::noinline]] status_code make_room(text_split &s, uint32_t at) {
    list *paragraphs = s.paragraphs;
    uint64_t room = 0;
    if (paragraphs->count == 0 && at == 0) {
        const uint32_t sample = s.count < SAMPLE ? s.count : SAMPLE;
        const uint64_t found = separators_between(s, 0, sample) + 1;
        room = sample == s.count ? found : found * s.count / sample * 5 / 4 + 64;
        if (room > static_cast<uint64_t>(s.count) + 1) room = static_cast<uint64_t>(s.count) + 1;
    } else {
        room = separators_between(s, at, s.count) + 1;
    }
    s.window_moved = true;
    room += paragraphs->count;
    if (room > UINT32_MAX) return STATUS_NO_MEMORY;
    // The arena's room that a moved list left costs no memory once its
    // pages are back.
    void *before =
        paragraphs->capacity != 0 && arena_holds(paragraphs->data) ? paragraphs->data : nullptr;
    const size_t before_size = static_cast<size_t>(paragraphs->capacity) * sizeof(paragraph);
    RETURN_IF_FAILED(make_list_room(paragraphs, static_cast<uint32_t>(room)));
    if (before != nullptr && before != paragraphs->data) give_back_pages(before, before_size);
    return STATUS_OK;
}

// Appends the paragraph that ends before end (a 0x06, or the end of the
// text). Its shares of the storage and the default layouts are counted
// once the split is done (count_shares).
inline status_code add_paragraph(text_split &s, uint32_t end) {
    list *paragraphs = s.paragraphs;
    if (paragraphs->count == paragraphs->capacity) RETURN_IF_FAILED(make_room(s, s.line));
    const text_parts &parts = *s.parts;
    paragraph &p = static_cast<paragraph *>(paragraphs->data)[paragraphs->count++];
    p.text = s.first + s.line;
    p.base_character = parts.base_character;
    p.base_paragraph = parts.base_paragraph;
    p.base_style = 0;
    const uint32_t text_end = s.zero < end ? s.zero : end;
    p.length = text_end - s.line;
    p.page_breaks = !s.notes_breaks              ? PAGE_BREAKS_UNKNOWN
                    : s.page_break < text_end ? PAGE_BREAKS_SOME
                                              : PAGE_BREAKS_NONE;
    p.in_lines = parts.storage->no_runs;
    p.replacements = parts.storage->replacements;
    p.storage = parts.storage;
    return STATUS_OK;
}

// Gives the storage and the default layouts a holder for each paragraph
// that points to them, as share_character_layout and share_paragraph_layout
// would one at a time.
void count_shares(const text_split &s) {
    const uint32_t made = get_list_length(s.paragraphs);
    s.parts->storage->users += made;
    s.parts->base_character->shares += made;
    s.parts->base_paragraph->shares += made;
}

// The piece again after the room for the list was counted, which may have
// read other bytes of the text into the input's window.
const uint8_t *piece_again(text_split &s, uint32_t at, uint32_t count) {
    s.window_moved = false;
    return s.copy ? reinterpret_cast<const uint8_t *>(s.copy) + at
                  : window_buffer_bytes(s.b, s.start + at, count);
}

// What the byte at i of the piece that starts at the text's byte at does:
// a 0x06 ends a paragraph, the first zero byte of a paragraph ends its
// length, and its first page break is noted, so that a writer need not
// look for one.
inline status_code mark_found(text_split &s, const uint8_t *&bytes, uint32_t at, uint32_t count,
                              uint32_t i) {
    if (bytes[i] == 0) {
        if (s.zero == NO_ZERO) s.zero = at + i;
        return STATUS_OK;
    }
    if (bytes[i] == 8) {
        if (s.page_break == NO_ZERO) s.page_break = at + i;
        return STATUS_OK;
    }
    const uint32_t end = at + i;
    RETURN_IF_FAILED(add_paragraph(s, end));
    if (s.copy) s.copy[end] = '\0';
    s.last_end = end;
    s.line = end + 1;
    s.zero = NO_ZERO;
    s.page_break = NO_ZERO;
    if (s.window_moved) bytes = piece_again(s, at, count);
    return STATUS_OK;
}

// The marks (0x06, zero bytes and page breaks) among the bytes from i on,
// one at a time.
template <bool breaks>
inline status_code split_bytes(text_split &s, const uint8_t *bytes, uint32_t at, uint32_t count,
                               uint32_t i) {
    for (; i < count; i++)
        if (bytes[i] == 0x06 || bytes[i] == 0 || (breaks && bytes[i] == 8))
            RETURN_IF_FAILED(mark_found(s, bytes, at, count, i));
    return STATUS_OK;
}

// Each piece is tested sixty-four bytes at a time for either mark, and the
// places of the marks in a block that has any are taken from a mask of a
// bit a byte; the bytes after the last whole block one at a time.
#if defined(__x86_64__)
// The marks among thirty-two bytes: 0x06, zero bytes and, where the parse
// notes them, page breaks.
template <bool breaks>
__attribute__((target("avx2"))) inline __m256i marks_avx2(__m256i v) {
    const __m256i marks = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x06)),
                                          _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
    if constexpr (breaks) return _mm256_or_si256(marks, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(8)));
    return marks;
}

template <bool breaks>
__attribute__((target("avx2"))) status_code split_piece_avx2(text_split &s, const uint8_t *bytes,
                                                             uint32_t at, uint32_t count) {
    uint32_t i = 0;
    for (; count - i >= 64; i += 64) {
        const __m256i low_marks =
            marks_avx2<breaks>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i)));
        const __m256i high_marks =
            marks_avx2<breaks>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i + 32)));
        const __m256i any = _mm256_or_si256(low_marks, high_marks);
        if (_mm256_testz_si256(any, any)) continue;
        const uint32_t low_mask = static_cast<uint32_t>(_mm256_movemask_epi8(low_marks));
        const uint32_t high_mask = static_cast<uint32_t>(_mm256_movemask_epi8(high_marks));
        uint64_t mask = low_mask | static_cast<uint64_t>(high_mask) << 32;
        for (; mask != 0; mask &= mask - 1)
            RETURN_IF_FAILED(
                mark_found(s, bytes, at, count, i + static_cast<uint32_t>(__builtin_ctzll(mask))));
    }
    return split_bytes<breaks>(s, bytes, at, count, i);
}
#endif

#if defined(__SSE2__)
// The marks among sixteen bytes.
template <bool breaks>
inline __m128i marks_of(const uint8_t *block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x06)),
                                       _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if constexpr (breaks) return _mm_or_si128(marks, _mm_cmpeq_epi8(v, _mm_set1_epi8(8)));
    return marks;
}

inline uint64_t mask_of(__m128i marks, int shift) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(marks))) << shift;
}

template <bool breaks>
status_code split_piece_sse2(text_split &s, const uint8_t *bytes, uint32_t at, uint32_t count) {
    uint32_t i = 0;
    for (; count - i >= 64; i += 64) {
        const __m128i m0 = marks_of<breaks>(bytes + i), m1 = marks_of<breaks>(bytes + i + 16),
                      m2 = marks_of<breaks>(bytes + i + 32), m3 = marks_of<breaks>(bytes + i + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0)
            continue;
        uint64_t mask = mask_of(m0, 0) | mask_of(m1, 16) | mask_of(m2, 32) | mask_of(m3, 48);
        for (; mask != 0; mask &= mask - 1)
            RETURN_IF_FAILED(
                mark_found(s, bytes, at, count, i + static_cast<uint32_t>(__builtin_ctzll(mask))));
    }
    return split_bytes<breaks>(s, bytes, at, count, i);
}
#endif

// Goes through count bytes of the text that start at its byte at, in one
// pass that finds every mark: with AVX2 where the processor has it, with
// the SSE2 that every x86-64 processor has elsewhere.
template <bool breaks>
status_code split_piece_of(text_split &s, const uint8_t *bytes, uint32_t at, uint32_t count) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return split_piece_avx2<breaks>(s, bytes, at, count);
#endif
#if defined(__SSE2__)
    return split_piece_sse2<breaks>(s, bytes, at, count);
#else
    return split_bytes<breaks>(s, bytes, at, count, 0);
#endif
}

status_code split_piece(text_split &s, const uint8_t *bytes, uint32_t at, uint32_t count) {
    return s.notes_breaks ? split_piece_of<true>(s, bytes, at, count)
                          : split_piece_of<false>(s, bytes, at, count);
}

// A printable copy of count bytes of text, for the debug lines.
std::string printable(const char *text, uint32_t count) {
    std::string shown(text, count);
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '.';
    return shown;
}

// The reports of the paragraphs that the split made: each paragraph's debug
// lines at its 0x06, and the warning before those of a last paragraph
// without one. Only the warning stands unless debug lines are shown.
void report_lines(const text_split &s, int level, bool last_line) {
    const uint32_t n = get_list_length(s.paragraphs);
    const uint32_t ended = last_line ? n - 1 : n;
    const bool debug = is_report_shown(MESSAGE_DEBUG);
    for (uint32_t i = 0; debug && i < ended; i++) {
        const paragraph *p = list_at<paragraph>(s.paragraphs, i);
        // Its 0x06 is the byte before the next paragraph, or the last one.
        const paragraph *next = i + 1 < n ? list_at<paragraph>(s.paragraphs, i + 1) : nullptr;
        const uint32_t end =
            next ? static_cast<uint32_t>(next->text - s.first) - 1 : s.last_end;
        const std::string shown = printable(paragraph_text(p), p->length);
        report_debug(level, s.start + end, "Line %d: %d characters", static_cast<int>(i),
                     static_cast<int>(p->length) + 1);
        report_debug(level, s.start + end, "Line %d: `%s'", static_cast<int>(i), shown.c_str());
    }
    if (!last_line) return;
    const uint32_t at = s.start + s.line;
    report_warning(level, at, "Last line does not end on EOL (%d characters left)",
                   static_cast<int>(s.count - s.line));
    if (!debug) return;
    const paragraph *p = list_at<paragraph>(s.paragraphs, n - 1);
    const std::string shown = printable(paragraph_text(p), p->length);
    report_debug(level, at, "Last line: %d characters", static_cast<int>(p->length) + 1);
    report_debug(level, at, "Last line: `%s'", shown.c_str());
}

// Splits the count bytes of the text at every 0x06, the way a
// byte-at-a-time reading would; the bytes after the last 0x06 make a
// paragraph only when the text is whole.
status_code split_paragraphs(text_split &s, int level, bool whole) {
    status_code status = STATUS_OK;
    for_each_piece(s, 0, s.count, [&](const uint8_t *bytes, uint32_t at, uint32_t size) {
        if (status == STATUS_OK) status = split_piece(s, bytes, at, size);
    });
    const bool last_line = whole && s.line < s.count;
    if (status == STATUS_OK && last_line) status = add_paragraph(s, s.count);
    count_shares(s);
    RETURN_IF_FAILED(status);
    report_lines(s, level, last_line);
    return STATUS_OK;
}

// The storage of the count bytes of text at start: a copy of them in the
// model, its input's pages given back a piece at a time as they are copied
// so that the text is never held twice whole; or, for a caller that reads
// the texts from the input, the input itself.
status_code store_text(text_split &s, text_parts &parts) {
    if (!current_parse_needs().texts_in_model) {
        // A buffer whose bytes are in memory of its own hands out its own.
        const buffer *source = buffer_bytes_in_memory(s.b) ? nullptr : s.b;
        if (!(parts.storage = new_paragraph_storage_in(source))) return STATUS_NO_MEMORY;
        s.first = s.count ? const_cast<char *>(reinterpret_cast<const char *>(
                                get_buffer_byte(s.b, s.start)))
                          : nullptr;
        return STATUS_OK;
    }
    if (!(parts.storage = new_paragraph_storage(s.count))) return STATUS_NO_MEMORY;
    char *texts = parts.storage->texts;
    for (uint32_t at = 0; at < s.count;) {
        uint32_t piece = s.count - at < TEXT_PIECE ? s.count - at : TEXT_PIECE;
        copy_buffer_bytes(s.b, s.start + at, piece, texts + at);
        release_buffer_pages(s.b, s.start + at, piece);
        at += piece;
    }
    texts[s.count] = '\0';
    s.first = s.copy = texts;
    return STATUS_OK;
}

status_code read_text_parts(list *paragraphs, reader_cursor &c, text_parts &parts) {
    cursor_progress(c, "Reading the text length");
    uint32_t count = 0;
    RETURN_IF_FAILED(next_x_length_indicator(c, &count));
    cursor_debug(c, "Length: %08x", count);
    uint32_t start = c.position;
    cursor_progress(c, "Going to read all paragraph text");
    // A text that runs past the end of the file yields its paragraphs up to
    // there, then fails at the first missing byte.
    status_code status = STATUS_OK;
    uint32_t length = get_buffer_length(c.b);
    uint32_t readable = start >= length ? 0 : (count < length - start ? count : length - start);
    read_bytes(c.b, c.level, start, readable, &status);
    RETURN_IF_FAILED(status);
    if (!(parts.base_character = new_default_character_layout()) ||
        !(parts.base_paragraph = new_default_paragraph_layout()))
        return STATUS_NO_MEMORY;
    text_split s{paragraphs, &parts, c.b, start, readable, nullptr, nullptr, 0, NO_ZERO, NO_ZERO,
                 current_parse_needs().page_breaks, 0, false};
    RETURN_IF_FAILED(store_text(s, parts));
    if (readable < count) {
        RETURN_IF_FAILED(split_paragraphs(s, c.level, false));
        read_byte(c.b, c.level, start + readable, &status);
        return status;
    }
    RETURN_IF_FAILED(split_paragraphs(s, c.level, true));
    skip_bytes(c, count);
    return STATUS_OK;
}

}  // namespace

status_code read_text_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result) {
    static constexpr reader_texts texts = {
        "Going to parse the text section",
        "End of text section (total length: %08x",  // sic: no closing parenthesis
        "Reading of Text Section failed"};
    return read_record(b, level, offset, texts, new_empty_paragraph_list(), free_paragraph_list,
                       length, result, [](list *paragraphs, reader_cursor &c) {
                           // The reader's own holds end here; the paragraphs keep theirs.
                           text_parts parts{nullptr, nullptr, nullptr};
                           status_code status = read_text_parts(paragraphs, c, parts);
                           release_paragraph_storage(parts.storage);
                           free_character_layout(parts.base_character);
                           free_paragraph_layout(parts.base_paragraph);
                           return status;
                       });
}
