// The Text section reader: splits the text at every 0x06 into paragraphs,
// whose texts share one block (or stay in the input, for a parse whose
// caller reads them from there) and whose base layouts share one default
// pair. The text is read once: one pass finds every 0x06 and every zero byte.
#include "text/text_section.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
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
status_code make_room(text_split &s, uint32_t at) {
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
    void *before = paragraphs->capacity != 0 && arena_holds(paragraphs->data) ? paragraphs->data : nullptr;
    const size_t before_size = static_cast<size_t>(paragraphs->capacity) * sizeof(paragraph);
    RETURN_IF_FAILED(make_list_room(paragraphs, static_cast<uint32_t>(room)));
    if (before != nullptr && before != paragraphs->data) give_back_pages(before, before_size);
    return STATUS_OK;
}

// Appends the paragraph that ends before end (a 0x06, or the end of the text).
status_code add_paragraph(text_split &s, uint32_t end) {
    list *paragraphs = s.paragraphs;
    if (paragraphs->count == paragraphs->capacity) RETURN_IF_FAILED(make_room(s, s.line));
    text_parts &parts = *s.parts;
    paragraph &p = static_cast<paragraph *>(paragraphs->data)[paragraphs->count++];
    p.text = s.first + s.line;
    p.base_character = share_character_layout(parts.base_character);
    p.base_paragraph = share_paragraph_layout(parts.base_paragraph);
    p.base_style = 0;
    p.length = (s.zero < end ? s.zero : end) - s.line;
    p.in_lines = parts.storage->no_runs;
    p.replacements = parts.storage->replacements;
    p.storage = parts.storage;
    parts.storage->users++;
    return STATUS_OK;
}

// Ends the current paragraph at the 0x06 at at.
status_code end_line(text_split &s, uint32_t at) {
    RETURN_IF_FAILED(add_paragraph(s, at));
    if (s.copy) s.copy[at] = '\0';
    s.last_end = at;
    s.line = at + 1;
    s.zero = NO_ZERO;
    return STATUS_OK;
}

// The piece again after the room for the list was counted, which may have
// read other bytes of the text into the input's window.
const uint8_t *piece_again(text_split &s, uint32_t at, uint32_t count) {
    s.window_moved = false;
    return s.copy ? reinterpret_cast<const uint8_t *>(s.copy) + at
                  : window_buffer_bytes(s.b, s.start + at, count);
}

// Goes through count bytes of the text that start at its byte at: each 0x06
// ends a paragraph, the first zero byte of a paragraph ends its length.
status_code split_piece(text_split &s, const uint8_t *bytes, uint32_t at, uint32_t count) {
    const auto found = [&](uint32_t i) -> status_code {
        if (bytes[i] == 0) {
            if (s.zero == NO_ZERO) s.zero = at + i;
            return STATUS_OK;
        }
        return end_line(s, at + i);
    };
    uint32_t i = 0;
#if defined(__SSE2__)
    // Sixty-four bytes at a time: a test for either byte in all of them,
    // then the place of each.
    const __m128i separator = _mm_set1_epi8(0x06);
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 64; i += 64) {
        __m128i hits[4];
        for (int k = 0; k < 4; k++) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i + 16 * k));
            hits[k] = _mm_or_si128(_mm_cmpeq_epi8(v, separator), _mm_cmpeq_epi8(v, zero));
        }
        const __m128i any = _mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]));
        if (_mm_movemask_epi8(any) == 0) continue;
        uint64_t mask = 0;
        for (int k = 0; k < 4; k++)
            mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hits[k])))
                    << (16 * k);
        for (; mask != 0; mask &= mask - 1) {
            const status_code status = found(i + static_cast<uint32_t>(__builtin_ctzll(mask)));
            if (status != STATUS_OK) return status;
            if (s.window_moved) bytes = piece_again(s, at, count);
        }
    }
#endif
    for (; i < count; i++) {
        if (bytes[i] != 0x06 && bytes[i] != 0) continue;
        RETURN_IF_FAILED(found(i));
        if (s.window_moved) bytes = piece_again(s, at, count);
    }
    return STATUS_OK;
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
        const uint32_t end = i + 1 < n ? static_cast<uint32_t>(list_at<paragraph>(s.paragraphs, i + 1)->text - s.first) - 1
                                       : s.last_end;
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
    RETURN_IF_FAILED(status);
    const bool last_line = whole && s.line < s.count;
    if (last_line) RETURN_IF_FAILED(add_paragraph(s, s.count));
    report_lines(s, level, last_line);
    return STATUS_OK;
}

// The storage of the count bytes of text at start: a copy of them in the
// model, its input's pages given back a piece at a time as they are copied
// so that the text is never held twice whole; or, for a caller that reads
// the texts from the input, the input itself.
status_code store_text(text_split &s, text_parts &parts) {
    if (!current_parse_needs().texts_in_model) {
        if (!(parts.storage = new_paragraph_storage_in(s.b))) return STATUS_NO_MEMORY;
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
    text_split s{paragraphs, &parts, c.b, start, readable, nullptr, nullptr, 0, NO_ZERO, 0, false};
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
