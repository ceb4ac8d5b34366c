// The Text section reader: splits the text at every 0x06 into paragraphs,
// whose texts share one block and whose base layouts share one default pair.
#include "text/text_section.h"

#include <cstdlib>
#include <cstring>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/paragraph.h"
#include "common/reader_support.h"

namespace {

// The text is copied out of the input in pieces of this size.
constexpr uint32_t TEXT_PIECE = 2u << 20;

// What the paragraphs of one text take from the reader: the storage of
// their texts and the default layouts that they all share.
struct text_parts {
    paragraph_storage *storage;
    character_layout *base_character;
    paragraph_layout *base_paragraph;
};

// Appends the paragraph of length bytes (its string length) that starts at
// text (its NUL already set), holding the storage, and reports it.
status_code add_paragraph(list *paragraphs, text_parts &parts, char *text, uint32_t length,
                          int level, uint32_t offset, bool last) {
    RETURN_IF_FAILED(report_printable(text, [&](const char *shown) {
        int number = static_cast<int>(get_list_length(paragraphs));
        int characters = static_cast<int>(length) + 1;
        if (last) {
            report_debug(level, offset, "Last line: %d characters", characters);
            report_debug(level, offset, "Last line: `%s'", shown);
        } else {
            report_debug(level, offset, "Line %d: %d characters", number, characters);
            report_debug(level, offset, "Line %d: `%s'", number, shown);
        }
    }));
    paragraph p{};
    p.text = text;
    p.length = length;
    p.replacements = parts.storage->replacements;
    p.in_lines = parts.storage->no_runs;
    p.storage = parts.storage;
    RETURN_IF_FAILED(add_list_element(paragraphs, &p));
    parts.storage->users++;
    return STATUS_OK;
}

// Copies the count bytes of text, which lie at offset in the buffer, and a
// NUL into the storage's texts, a piece at a time: the input's pages of each
// piece that the copy brought in are given back once it is copied, so that
// the text is never held twice whole.
void copy_text_out(char *texts, const buffer *b, uint32_t offset, uint32_t count) {
    for (uint32_t at = 0; at < count;) {
        uint32_t piece = count - at < TEXT_PIECE ? count - at : TEXT_PIECE;
        copy_buffer_bytes(b, offset + at, piece, texts + at);
        release_buffer_pages(b, offset + at, piece);
        at += piece;
    }
    texts[count] = '\0';
}

// Room in the list for a paragraph per 0x06 in the count bytes of text and
// one after them, made at once: a long list grown a paragraph at a time
// would be moved as it grows and fault its pages in one by one.
status_code make_room(list *paragraphs, const char *text, uint32_t count) {
    uint32_t separators = 0;
    for (const char *at = text, *end = text + count;
         (at = static_cast<const char *>(memchr(at, 0x06, static_cast<size_t>(end - at)))) != nullptr;
         at++)
        separators++;
    return make_list_room(paragraphs, get_list_length(paragraphs) + separators + 1);
}

// Splits the count bytes of the storage at every 0x06, the way a
// byte-at-a-time reading would; the bytes after the last 0x06 make a
// paragraph only when the text is whole.
status_code split_paragraphs(list *paragraphs, text_parts &parts, uint32_t count, int level,
                             uint32_t start, bool whole) {
    char *text = parts.storage->texts;
    RETURN_IF_FAILED(make_room(paragraphs, text, count));
    // A paragraph's length ends at its first zero byte, where the file has
    // one: the first at or after a place, looked for once over the whole
    // text (before the separators behind it become zeros), not in every
    // paragraph.
    uint32_t zero = 0;
    bool looked = false;
    const auto length_of = [&](uint32_t from, uint32_t end) {
        if (!looked || zero < from) {
            looked = true;
            const void *found = memchr(text + from, 0, count - from);
            zero = found ? static_cast<uint32_t>(static_cast<const char *>(found) - text) : count;
        }
        return (zero < end ? zero : end) - from;
    };
    uint32_t line_start = 0;
    while (line_start < count) {
        void *end = memchr(text + line_start, 0x06, count - line_start);
        if (!end) break;
        uint32_t at = static_cast<uint32_t>(static_cast<char *>(end) - text);
        const uint32_t length = length_of(line_start, at);
        text[at] = '\0';
        RETURN_IF_FAILED(
            add_paragraph(paragraphs, parts, text + line_start, length, level, start + at, false));
        line_start = at + 1;
    }
    if (whole && line_start < count) {
        report_warning(level, start + line_start,
                       "Last line does not end on EOL (%d characters left)",
                       static_cast<int>(count - line_start));
        RETURN_IF_FAILED(add_paragraph(paragraphs, parts, text + line_start,
                                       length_of(line_start, count), level, start + line_start,
                                       true));
    }
    return STATUS_OK;
}

// Gives every paragraph what a finished paragraph has, with shares of one
// pair of default layouts.
status_code complete_paragraphs(list *paragraphs, text_parts &parts, int level, uint32_t start) {
    if (!(parts.base_character = new_default_character_layout()) ||
        !(parts.base_paragraph = new_default_paragraph_layout()))
        return STATUS_NO_MEMORY;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        paragraph *p = list_at<paragraph>(paragraphs, i);
        if (!p) {
            report_warning(level, start, "Massive memory corruption");
            return STATUS_NO_MEMORY;
        }
        p->base_character = share_character_layout(parts.base_character);
        p->base_paragraph = share_paragraph_layout(parts.base_paragraph);
        RETURN_IF_FAILED(complete_paragraph(p));
    }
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
    if (!(parts.storage = new_paragraph_storage(readable))) return STATUS_NO_MEMORY;
    copy_text_out(parts.storage->texts, c.b, start, readable);
    if (readable < count) {
        RETURN_IF_FAILED(split_paragraphs(paragraphs, parts, readable, c.level, start, false));
        read_byte(c.b, c.level, start + readable, &status);
        return status;
    }
    RETURN_IF_FAILED(split_paragraphs(paragraphs, parts, count, c.level, start, true));
    RETURN_IF_FAILED(complete_paragraphs(paragraphs, parts, c.level, start));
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
