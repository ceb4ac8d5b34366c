// The paragraph of a text, its character runs and the paragraph list that a
// Text section becomes; with their release routines. Paragraph texts are the
// raw bytes of the file; consumers take a paragraph's length from its length
// field, which is the string length of its text (a zero byte inside a
// paragraph ends what they see of it), and its bytes from paragraph_text.
//
// A parse for a caller that reads the texts from the input (parse_needs'
// texts_in_model off) leaves them there: each paragraph's text is then where
// its bytes lie in the input buffer, not NUL-terminated, and read through
// paragraph_text, which reads a mapped file again; the buffer must live as
// long as the paragraphs.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "common/list.h"
#include "text/paragraph_layout.h"
#include "common/status.h"

// One character run of a paragraph.
struct in_line_layout {
    character_layout *layout;
    uint32_t length;  // characters of the paragraph's text it covers
};

// Nothing fills replacements; the record has no fields of its own.
struct replacement {
    uint8_t unused;
};

// The texts of the paragraphs of one Text section in one block (each text
// ends with a NUL where the file had its 0x06), or the input buffer they lie
// in, and the one empty list of replacements that they all point to: a file
// of many short paragraphs costs one allocation for its texts instead of one
// per paragraph. It lives until the last paragraph that points into it is
// released.
struct paragraph_storage {
    uint32_t users;  // paragraphs (and readers) that hold it
    // A large record (common/record_arena.h) of size bytes; none when the
    // texts are left in the input.
    char *texts;
    size_t size;
    // The mapped file that the texts are left in, read again through its
    // window; none when they lie in texts or in the input buffer's own memory.
    const buffer *source;
    list *replacements;  // of replacement, always empty
    // The empty list of runs that its paragraphs point to until they are
    // given runs of their own (own_in_lines): a text of a million paragraph
    // ends would otherwise take a million lists that stay empty.
    list *no_runs;
};

struct paragraph {
    // Without the 0x06 that ended it: NUL-terminated, or, where the storage
    // has a source, the place of its bytes in the source's (paragraph_text).
    char *text;
    character_layout *base_character;  // may be shared (share_character_layout)
    paragraph_layout *base_paragraph;  // may be shared (share_paragraph_layout)
    int16_t base_style;  // 0 the normal style, 1 to 255 a named style
    // Whether the text holds a page break (8), where the Text section's
    // split found it out (paragraph_has_page_break).
    uint8_t page_breaks;
    // The string length of text (the bytes before its first NUL), set where
    // the text is made, so that no writer has to count it.
    uint32_t length;
    list *in_lines;      // of in_line_layout, in text order
    list *replacements;  // of replacement, always empty
    // Where text and replacements lie when the paragraph does not own them;
    // none for a paragraph that owns both.
    paragraph_storage *storage;
};

// The length bytes of the paragraph's text: its own, its storage's, or
// those of its source, read through the source's window (see
// window_buffer_bytes: they stay valid until the next text of the source is
// asked for, and read as zeros where the file no longer has them).
const char *paragraph_text_in_source(const paragraph *p);
inline const char *paragraph_text(const paragraph *p) {
    return p->storage && p->storage->source ? paragraph_text_in_source(p) : p->text;
}

enum : uint8_t {
    PAGE_BREAKS_UNKNOWN = 0,  // a paragraph made elsewhere
    PAGE_BREAKS_NONE = 1,
    PAGE_BREAKS_SOME = 2,
};

// Whether the paragraph's text (its length bytes) holds a page break.
inline bool paragraph_has_page_break(const paragraph *p) {
    if (p->page_breaks != PAGE_BREAKS_UNKNOWN) return p->page_breaks == PAGE_BREAKS_SOME;
    return __builtin_memchr(paragraph_text(p), 8, p->length) != nullptr;
}

// Gives a paragraph holding only its text what every finished paragraph
// has: default layouts, style 0 and two empty lists.
status_code complete_paragraph(paragraph *p);

list *new_empty_paragraph_list();

// A storage for a text of count bytes and its NUL (not yet copied in, its
// pages not yet touched), held by its maker; none when memory is exhausted.
paragraph_storage *new_paragraph_storage(uint32_t count);
// A storage for texts that stay in the source, held by its maker; none when
// memory is exhausted.
paragraph_storage *new_paragraph_storage_in(const buffer *source);
// Drops one holder; the last releases the texts and the list.
void release_paragraph_storage(paragraph_storage *storage);

// Gives the paragraph a list of runs of its own when it points to its
// storage's empty one, before runs are added to it.
status_code own_in_lines(paragraph *p);
// Appends the runs (their layouts taken over; the list is left as it is) to
// the paragraph's. A paragraph without runs of its own gets, while an arena
// is current, its list and its runs in one record, cut apart when released.
status_code add_in_lines(paragraph *p, const list *runs);

void free_in_line_layout_contents(void *run);
void free_in_line_layout_list(list *runs);
void free_paragraph_contents(void *p);
void free_paragraph_list(list *paragraphs);
