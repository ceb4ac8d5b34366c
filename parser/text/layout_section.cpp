// The Layout section reader. Three parts follow the section type: the
// paragraph types, the paragraph elements (P of them, read as signed) and
// the in-line elements (E of them), which are shared out to the paragraphs
// in order, as many to each as its paragraph element announced.
#include "text/layout_section.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>

#include "common/diagnostics.h"
#include "common/parse_needs.h"
#include "common/buffer.h"
#include "common/encodings.h"
#include "text/applied_codes.h"
#include "text/layout_codes.h"
#include "text/layout_decoder.h"
#include "text/paragraph.h"
#include "common/reader_support.h"

namespace {

// The depths of the section's reports against the cursor's own: a part
// opens at the section's field depth, its count and element lines lie one
// deeper, the fields of an element two deeper.
enum report_depth : int { PART_DEPTH = 0, LIST_DEPTH = 1, ELEMENT_DEPTH = 2 };

struct layout_read {
    int part_level;  // the cursor's level as opened: the depth of the section's fields
    list *paragraphs;
    const word_styles_section *styles;
    bool styled;
    // Whether the paragraphs get their runs: without, each in-line element
    // is checked as far as its reports need, and nothing is made of it.
    bool keep_runs;
    // The decoder of the paragraphs' own codes lists read at once: the whole
    // layout, or the bullet alone where that is all the caller reads.
    bool (*decode_paragraph)(const buffer *, uint32_t, const paragraph_layout *, layout_pool *,
                             paragraph_layout **, uint32_t *);
    list *types;   // of paragraph_type
    list *counts;  // of element_count: one for each paragraph element read
    // The codes lists that the codes list reader applied so far: a paragraph
    // or run whose list repeats one takes a share of its layout.
    applied_codes *applied;
    // The layouts that the paragraphs' and runs' codes lists gave, by value:
    // a list whose layout equals one of them takes a share of that one, so
    // that the formats a text repeats are kept once.
    layout_pool *pool;
    // The runs of the paragraph being read, handed to it when its last run
    // is read (in a block of their number, not the growth rule's 16).
    list *runs;  // of in_line_layout
    // Where the input's pages that the reading has passed are given back to.
    uint32_t given_back = 0;
};

// What the in-line elements need of a paragraph element: its announced
// number of runs and the length of its paragraph's text.
struct element_count {
    int32_t in_lines;
    uint32_t text_length;
};

constexpr uint32_t PASSED_PIECE = 2u << 20;

// Gives back the pages of a mapped input that the reading has passed, in
// pieces of 2 MB, but for those that the kept lists lie in (the memo reads
// them again): once the memo is full, a document whose lists hardly repeat
// would otherwise hold the whole section in memory beside its model.
void give_back_passed_pages(layout_read &r, const reader_cursor &c) {
    // Most calls, within a piece of what was given back last, end here.
    if (c.position < static_cast<uint64_t>(r.given_back) + PASSED_PIECE) return;
    const uint32_t from = std::max(r.given_back, remembered_end(r.applied));
    if (c.position < from || c.position - from < PASSED_PIECE) return;
    release_buffer_pages(c.b, from, c.position - from);
    r.given_back = c.position;
}

void at_depth(reader_cursor &c, const layout_read &r, report_depth depth) {
    c.level = r.part_level + depth;
}

// Reports about the next field, one that is missing or other than announced.
void next_field_debug(const reader_cursor &c, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void next_field_debug(const reader_cursor &c, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_debug_list(c.level, c.position, format, arguments);
    va_end(arguments);
}

void next_field_warning(const reader_cursor &c, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void next_field_warning(const reader_cursor &c, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_warning_list(c.level, c.position, format, arguments);
    va_end(arguments);
}

// The codes list at the cursor applied to the layout in *slot (a share of
// a style's or a type's), which it replaces: by the quick decoder while no
// trace is shown and the list is one it takes, else by the codes list
// reader with every report, its result then exchanged for an equal layout
// made before.
template <typename L>
status_code apply_codes_list(const layout_read &r, reader_cursor &c, L **slot,
                             bool (*decode)(const buffer *, uint32_t, const L *, layout_pool *,
                                            L **, uint32_t *),
                             status_code (*read)(const buffer *, int, uint32_t, uint32_t *, L **,
                                                 applied_codes *),
                             void (*share_equal)(layout_pool *, L **), void (*release)(L *)) {
    L *decoded = nullptr;
    uint32_t length = 0;
    if (!is_report_shown(MESSAGE_PROGRESS) && decode(c.b, c.position, *slot, r.pool, &decoded, &length)) {
        release(*slot);
        *slot = decoded;
        c.field = c.position;
        c.position += length;
        return STATUS_OK;
    }
    const L *base = *slot;
    RETURN_IF_FAILED(next_part(c, read, slot, r.applied));
    if (*slot != base) share_equal(r.pool, slot);
    return STATUS_OK;
}

// The style that number names, for an element read at the cursor. An
// unknown number warns (at the section's start) and falls back to the normal
// style, number becoming 0; none when the sheet has no normal style either
// (the caller fails).
const word_style *base_style_for(const layout_read &r, const reader_cursor &c, int &number) {
    const word_style *style = find_word_style(r.styles, number);
    if (!style) {
        report_warning(c.level, c.start, "Unknown Style referenced");
        number = 0;
        style = find_word_style(r.styles, 0);
    }
    if (!style) report_warning(c.level, c.start, "Base style unknown");
    return style;
}

// In a styled section the style byte lies behind the paragraph layout codes
// list that starts at the cursor: read through a copy of the cursor, which
// ends with the style byte as its field read last.
status_code peek_style_byte(reader_cursor &peek, uint8_t *style) {
    uint32_t list_length = 0;
    RETURN_IF_FAILED(next_long(peek, &list_length));
    skip_bytes(peek, list_length);
    return next_byte(peek, style);
}

// Gives the paragraph shares of the two layouts in place of its own: a
// paragraph that takes a style or type unchanged costs no copy of it.
void set_base_layouts(paragraph *p, const character_layout *character,
                      const paragraph_layout *paragraph_style, int16_t style) {
    free_character_layout(p->base_character);
    free_paragraph_layout(p->base_paragraph);
    p->base_character = share_character_layout(character);
    p->base_paragraph = share_paragraph_layout(paragraph_style);
    p->base_style = style;
}

paragraph *paragraph_at(const layout_read &r, const reader_cursor &c, uint32_t index) {
    paragraph *p = list_at<paragraph>(r.paragraphs, index);
    if (!p) report_warning(r.part_level + ELEMENT_DEPTH, c.start, "Massive memory corruption");
    return p;
}

// A paragraph type, its fields at the cursor's depth.
status_code read_paragraph_type(const layout_read &r, reader_cursor &c) {
    paragraph_type type{};
    RETURN_IF_FAILED(next_long(c, &type.id));
    cursor_debug(c, "Number: %08x", type.id);
    report_progress(c.level, c.start, "Going to determine the base style");
    int number = 0;
    if (r.styled) {
        reader_cursor peek = c;
        uint8_t style = 0;
        RETURN_IF_FAILED(peek_style_byte(peek, &style));
        cursor_debug(peek, "Style indicator: %02x", style);
        number = style;
    }
    const word_style *style = base_style_for(r, c, number);
    if (!style) return STATUS_NO_MEMORY;
    type.base_style = static_cast<int16_t>(number);
    type.paragraph = share_paragraph_layout(style->paragraph);
    type.character = share_character_layout(style->character);
    cursor_progress(c, "Going to read the paragraph layout");
    status_code status = next_part(c, apply_paragraph_layout_list, &type.paragraph);
    if (status == STATUS_OK) {
        if (r.styled) skip_bytes(c, 1);  // the style byte, read above
        cursor_progress(c, "Going to read the character layout");
        status = next_part(c, apply_character_layout_list, &type.character);
    }
    if (status == STATUS_OK) status = add_list_element(r.types, &type);
    if (status != STATUS_OK) free_paragraph_type_contents(&type);
    return status;
}

status_code read_paragraph_types(const layout_read &r, reader_cursor &c) {
    cursor_progress(c, "Going to read paragraph type list");
    at_depth(c, r, LIST_DEPTH);
    cursor_progress(c, "Going to read paragraph type list length");
    uint8_t count = 0;
    RETURN_IF_FAILED(next_byte(c, &count));
    cursor_debug(c, "Length: %02x", count);
    cursor_progress(c, "Going to read the paragraph type list elements");
    for (int i = 0; i < count; i++) {
        cursor_progress(c, "Element %d", i);
        at_depth(c, r, ELEMENT_DEPTH);
        RETURN_IF_FAILED(read_paragraph_type(r, c));
        at_depth(c, r, LIST_DEPTH);
    }
    return STATUS_OK;
}

// A paragraph element whose type byte, the field read last, names a
// paragraph type.
status_code apply_paragraph_type(const layout_read &r, const reader_cursor &c, paragraph *p,
                                 uint8_t id) {
    cursor_debug(c, "Type: %02x", id);
    for (uint32_t i = 0; i < get_list_length(r.types); i++) {
        const paragraph_type *type = list_at<paragraph_type>(r.types, i);
        if (!type) {
            report_warning(c.level, c.start, "Massive memory curruption");  // sic
            return STATUS_NO_MEMORY;
        }
        if (type->id == id) {
            set_base_layouts(p, type->character, type->paragraph, type->base_style);
            return STATUS_OK;
        }
    }
    cursor_warning(c, "Layout section paragraph type unknown");
    cursor_debug(c, "Unknown type - using base styles instead");
    const word_style *normal = find_word_style(r.styles, 0);
    if (!normal) {
        report_warning(c.level, c.start, "Base style unknown");
        return STATUS_NO_MEMORY;
    }
    set_base_layouts(p, normal->character, normal->paragraph, 0);
    return STATUS_OK;
}

// A paragraph element of type 0 (the field read last): a style, layout
// codes of its own and the paragraph's in-line count.
status_code read_own_layout(const layout_read &r, reader_cursor &c, paragraph *p,
                            int32_t *in_lines) {
    cursor_debug(c, "Type: %02x (not based on a paragraph type)", 0);
    int number = 0;
    if (r.styled) {
        reader_cursor peek = c;
        uint8_t style = 0;
        RETURN_IF_FAILED(peek_style_byte(peek, &style));
        report_progress(peek.level, peek.field, "Going to read the paragraph element base style");
        cursor_debug(peek, "Style: %02x", style);
        number = style;
    }
    const word_style *style = base_style_for(r, c, number);
    if (!style) return STATUS_NO_MEMORY;
    set_base_layouts(p, style->character, style->paragraph, static_cast<int16_t>(number));
    cursor_progress(c, "Going to read paragraph layout");
    RETURN_IF_FAILED(apply_codes_list(r, c, &p->base_paragraph, decode_paragraph_layout_list,
                                      apply_remembered_paragraph_layout_list,
                                      share_equal_paragraph_layout, free_paragraph_layout));
    if (r.styled) skip_bytes(c, 1);  // the style byte, read above
    cursor_progress(c, "Going to read number of in-line layout elements");
    RETURN_IF_FAILED(next_long(c, in_lines));
    cursor_debug(c, "Nr: %08x", static_cast<uint32_t>(*in_lines));
    return STATUS_OK;
}

// The paragraph element of paragraph index, its fields at the cursor's depth.
status_code read_paragraph_element(const layout_read &r, reader_cursor &c, uint32_t index) {
    if (index >= get_list_length(r.paragraphs)) {
        next_field_debug(c, "Going to allocate a new element");
        paragraph added{};
        added.text = static_cast<char *>(calloc(1, 1));
        status_code status = added.text ? complete_paragraph(&added) : STATUS_NO_MEMORY;
        if (status == STATUS_OK) status = add_list_element(r.paragraphs, &added);
        if (status != STATUS_OK) {
            free_paragraph_contents(&added);
            return status;
        }
    }
    // Taken after the list has grown: an earlier pointer may be stale.
    paragraph *p = paragraph_at(r, c, index);
    if (!p) return STATUS_NO_MEMORY;
    cursor_progress(c, "Going to read the paragraph length");
    uint32_t stated = 0;
    RETURN_IF_FAILED(next_long(c, &stated));
    const uint32_t text_length = p->length;
    uint32_t counted = text_length + 1;
    if (stated != counted) {
        cursor_warning(c, "Disagreement of the length of paragraph in layout section");
        cursor_debug(c, "Paragraph length: layout section says %d, counted %d",
                     static_cast<int>(stated), static_cast<int>(counted));
    } else {
        cursor_debug(c, "Paragraph length: %d", static_cast<int>(stated));
    }
    cursor_progress(c, "Going to read the paragraph type");
    uint8_t type = 0;
    RETURN_IF_FAILED(next_byte(c, &type));
    int32_t in_lines = 0;
    if (type) {
        RETURN_IF_FAILED(apply_paragraph_type(r, c, p, type));
    } else {
        RETURN_IF_FAILED(read_own_layout(r, c, p, &in_lines));
    }
    return append_list_element(r.counts, element_count{in_lines, text_length});
}

// The bytes of the buffer from offset on, when it holds count of them.
const uint8_t *bytes_within(const buffer *b, uint64_t offset, uint64_t count) {
    const list *bytes = b->data;
    if (offset + count > bytes->count) return nullptr;
    return static_cast<const uint8_t *>(bytes->data) + offset;
}

uint32_t long_at(const uint8_t *at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The paragraph element of paragraph index read at once, while no trace is
// shown: true when it is read; false, with nothing changed, when it is one
// that reports (a length that disagrees, a type or style that is not
// known, a list that the quick decoder leaves), a paragraph beyond the
// text's or bytes that the buffer has not, left to read_paragraph_element.
bool take_paragraph_element(layout_read &r, reader_cursor &c, uint32_t index) {
    if (index >= get_list_length(r.paragraphs)) return false;
    paragraph *p = static_cast<paragraph *>(r.paragraphs->data) + index;
    const uint32_t at = c.position;
    const uint8_t *fields = bytes_within(c.b, at, 5);
    if (!fields) return false;
    const uint32_t text_length = p->length;
    if (long_at(fields) != text_length + 1) return false;
    if (const uint8_t id = fields[4]) {
        for (uint32_t i = 0; i < get_list_length(r.types); i++) {
            const paragraph_type *type = static_cast<const paragraph_type *>(r.types->data) + i;
            if (type->id != id) continue;
            if (append_list_element(r.counts, element_count{0, text_length}) != STATUS_OK)
                return false;
            set_base_layouts(p, type->character, type->paragraph, type->base_style);
            c.field = at + 4;
            c.position = at + 5;
            return true;
        }
        return false;
    }
    // A style (behind the codes list in a styled section), the codes and
    // the in-line count.
    const uint8_t *list_length = bytes_within(c.b, at + 5ull, 4);
    if (!list_length) return false;
    const uint64_t list_end = at + 9ull + long_at(list_length);
    int number = 0;
    if (r.styled) {
        const uint8_t *style_byte = bytes_within(c.b, list_end, 1);
        if (!style_byte) return false;
        number = *style_byte;
    }
    const word_style *style = find_word_style(r.styles, number);
    if (!style) return false;
    paragraph_layout *layout = nullptr;
    uint32_t length = 0;
    if (!r.decode_paragraph(c.b, at + 5, style->paragraph, r.pool, &layout, &length)) return false;
    const uint64_t count_at = at + 5ull + length + (r.styled ? 1 : 0);
    const uint8_t *in_lines = bytes_within(c.b, count_at, 4);
    if (!in_lines || append_list_element(r.counts, element_count{static_cast<int32_t>(long_at(in_lines)),
                                                                text_length}) != STATUS_OK) {
        free_paragraph_layout(layout);
        return false;
    }
    free_character_layout(p->base_character);
    free_paragraph_layout(p->base_paragraph);
    p->base_character = share_character_layout(style->character);
    p->base_paragraph = layout;
    p->base_style = static_cast<int16_t>(number);
    c.field = static_cast<uint32_t>(count_at);
    c.position = static_cast<uint32_t>(count_at + 4);
    return true;
}

// The opening of the paragraph element and in-line element parts: their
// reports and the signed count that starts each, after which the cursor is
// at the depth of the part's list.
status_code read_count(const layout_read &r, reader_cursor &c, const char *part,
                       const char *count_progress, int32_t *count) {
    at_depth(c, r, PART_DEPTH);
    cursor_progress(c, "%s", part);
    at_depth(c, r, LIST_DEPTH);
    cursor_progress(c, "%s", count_progress);
    return next_long(c, count);
}

status_code read_paragraph_elements(layout_read &r, reader_cursor &c) {
    int32_t count = 0;
    RETURN_IF_FAILED(read_count(r, c, "Going to parse the paragraph element list",
                                "Going to read the number of paragraphs", &count));
    int texts = static_cast<int>(get_list_length(r.paragraphs));
    if (count != texts) {
        cursor_warning(c, "Number of text paragraphs and paragraph elements does not match");
        cursor_debug(c, "%d text paragraphs, %d paragraph elements", texts, count);
    }
    cursor_debug(c, "Number of paragraphs: %d", count);
    cursor_progress(c, "Going to read the paragraph elements");
    const bool quick = !is_report_shown(MESSAGE_PROGRESS);
    // The table of in-line counts grows with the elements actually read, so
    // a huge stated count costs nothing until the file backs it; room for
    // as many as there are text paragraphs is had at once, in the arena's
    // large pages (a hint: without it the table grows as lists do).
    if (count > 0) make_list_room(r.counts, std::min(static_cast<uint32_t>(count), static_cast<uint32_t>(texts)));
    for (int32_t i = 0; i < count; i++) {
        cursor_progress(c, "Element %d", i);
        at_depth(c, r, ELEMENT_DEPTH);
        if (quick && take_paragraph_element(r, c, static_cast<uint32_t>(i))) {
            at_depth(c, r, LIST_DEPTH);
            give_back_passed_pages(r, c);
            continue;
        }
        RETURN_IF_FAILED(read_paragraph_element(r, c, static_cast<uint32_t>(i)));
        at_depth(c, r, LIST_DEPTH);
        give_back_passed_pages(r, c);
    }
    return STATUS_OK;
}

// Reads the in-line element at the cursor into a run of paragraph p, whose
// runs so far reach run_position.
status_code read_in_line_element(layout_read &r, reader_cursor &c, const paragraph *p,
                                 int64_t text_length, int64_t *run_position) {
    cursor_progress(c, "Going to read the element type");
    uint8_t type = 0;
    RETURN_IF_FAILED(next_byte(c, &type));
    cursor_debug(c, "Type: %02x", type);
    cursor_progress(c, "Going to read the number of characters it applies to");
    uint32_t characters = 0;
    RETURN_IF_FAILED(next_long(c, &characters));
    cursor_debug(c, "Length: %02x", characters);
    cursor_progress(c, "Going to read the character layout");
    in_line_layout run{share_character_layout(p->base_character), characters};
    status_code status = apply_codes_list(r, c, &run.layout, decode_character_layout_list,
                                          apply_remembered_character_layout_list,
                                          share_equal_character_layout, free_character_layout);
    if (status != STATUS_OK) {
        free_character_layout(run.layout);
        return status;
    }
    if (type == INLINE_ELEMENT_OBJECT) {
        skip_bytes(c, 16);
        cursor_debug(c, "Skipping object data");
    } else if (type != INLINE_ELEMENT_PLAIN) {
        next_field_warning(c, "Layout section unknown inline type");
    }
    if (*run_position + characters > text_length) {
        next_field_warning(c, "Layout section inlines: line length mismatch");
        run.length = static_cast<uint32_t>(text_length - *run_position);
    }
    *run_position += run.length;
    if (!r.keep_runs) {
        free_character_layout(run.layout);
        return STATUS_OK;
    }
    status = append_list_element(r.runs, run);
    if (status != STATUS_OK) free_character_layout(run.layout);
    return status;
}

// Up to most in-line elements at the cursor read at once into runs of
// paragraph p, whose runs so far reach *run_position, while no trace is
// shown: the number read, the cursor behind the last as read_in_line_element
// leaves it. The pass stops at an element that reports (a type not known, a
// run past the text's end, a list that the quick decoder leaves), one that
// the buffer has not or a run that cannot be had, left to
// read_in_line_element. Without keep the elements are only checked.
template <bool keep>
uint32_t pass_in_line_elements(layout_read &r, reader_cursor &c, const paragraph *p,
                               int64_t text_length, int64_t *run_position, uint32_t most) {
    const list *bytes = c.b->data;
    const uint8_t *data = static_cast<const uint8_t *>(bytes->data);
    const uint64_t size = bytes->count;
    const character_layout *base = p->base_character;
    // Worked out at the first list with codes: a paragraph's runs are often
    // all in its layout.
    const run_base *runs = nullptr;
    int64_t position = *run_position;
    uint64_t at = c.position;
    uint64_t field = c.field;
    uint32_t passed = 0;
    for (; passed < most; passed++) {
        // The type, the run's length and the codes list's byte count.
        if (at + 9 > size || data[at] > INLINE_ELEMENT_OBJECT) break;
        const uint32_t characters = long_at(data + at + 1);
        const uint32_t codes = long_at(data + at + 5);
        const uint64_t next = at + 9 + codes;
        if (position + characters > text_length || codes > 0x7FFFFFFF || next > size) break;
        if constexpr (keep) {
            in_line_layout run{nullptr, characters};
            if (codes == 0) {
                run.layout = share_character_layout(base);
            } else {
                if (!runs) runs = base_of_runs(r.pool, base);
                if (!decode_run_codes(data + at + 9, data + next, runs, r.pool, &run.layout)) break;
            }
            if (append_list_element(r.runs, run) != STATUS_OK) {
                free_character_layout(run.layout);
                break;
            }
        } else if (!check_character_codes(data + at + 9, data + next)) {
            break;
        }
        position += characters;
        if (data[at] == INLINE_ELEMENT_OBJECT) {
            field = next;
            at = next + 16;
        } else {
            field = at + 5;
            at = next;
        }
    }
    // The cursor as read_in_line_element leaves it behind the last element.
    c.field = static_cast<uint32_t>(field);
    c.position = static_cast<uint32_t>(at);
    *run_position = position;
    return passed;
}

status_code read_in_line_elements(layout_read &r, reader_cursor &c) {
    const bool quick = !is_report_shown(MESSAGE_PROGRESS);
    int32_t elements = 0;
    RETURN_IF_FAILED(read_count(r, c, "Going to read the text layout inline list",
                                "Going to read the number of elements", &elements));
    cursor_debug(c, "Elements: %08x", static_cast<uint32_t>(elements));
    cursor_progress(c, "Going to read the text layout inline elements");
    int64_t read = 0;
    status_code status = STATUS_OK;
    for (uint32_t i = 0; i < get_list_length(r.paragraphs); i++) {
        const element_count *count = list_at<element_count>(r.counts, i);
        if (!count || count->in_lines < 1) continue;
        paragraph *p = paragraph_at(r, c, i);
        if (!p) return STATUS_NO_MEMORY;
        const int64_t text_length = count->text_length;
        // Starting one before the text lets the runs cover its end as well.
        int64_t run_position = -1;
        for (int32_t run = 0; run < count->in_lines; run++) {
            if (quick) {
                const int64_t left = std::max<int64_t>(0, elements - read);
                const uint32_t most =
                    static_cast<uint32_t>(std::min<int64_t>(count->in_lines - run, left));
                const uint32_t passed =
                    r.keep_runs
                        ? pass_in_line_elements<true>(r, c, p, text_length, &run_position, most)
                        : pass_in_line_elements<false>(r, c, p, text_length, &run_position, most);
                run += static_cast<int32_t>(passed);
                read += passed;
                if (run == count->in_lines) break;
            }
            cursor_progress(c, "Element %d: Paragraph %d, element %d", static_cast<int>(read),
                            static_cast<int>(i), run);
            if (read >= elements) {
                // The rest of this paragraph's announced runs have no
                // elements either: one warning for all of them.
                next_field_warning(c, "Layout section inlines: not enough element");  // sic
                next_field_debug(c, "Can't read element!");
                break;
            }
            read++;
            at_depth(c, r, ELEMENT_DEPTH);
            status = read_in_line_element(r, c, p, text_length, &run_position);
            at_depth(c, r, LIST_DEPTH);
            if (status != STATUS_OK) break;
        }
        // The paragraph gets the runs read, also when one failed.
        status_code handed = STATUS_OK;
        if (get_list_length(r.runs) != 0) {
            handed = add_in_lines(p, r.runs);
            if (handed != STATUS_OK) apply_to_list_elements(r.runs, free_in_line_layout_contents);
            empty_list(r.runs);
        }
        RETURN_IF_FAILED(status);
        RETURN_IF_FAILED(handed);
        give_back_passed_pages(r, c);
    }
    if (read < elements) next_field_warning(c, "Layout section too many inlines, skipping remaining");
    return STATUS_OK;
}

status_code read_layout_parts(layout_read &r, reader_cursor &c) {
    cursor_progress(c, "Going to read the section type");
    uint16_t type = 0;
    RETURN_IF_FAILED(next_word(c, &type));
    cursor_debug(c, "Type: %02x", type);
    if (type == LAYOUT_SECTION_STYLED && !r.styled) {
        cursor_warning(c, "Styleless layout section expected, but styled section found!");
        r.styled = true;
    } else if (type == LAYOUT_SECTION_STYLELESS && r.styled) {
        cursor_warning(c, "Styled layout section expected, but styleless section found!");
        r.styled = false;
    } else if (type != LAYOUT_SECTION_STYLED && type != LAYOUT_SECTION_STYLELESS) {
        cursor_warning(c, "Layout section type indicator has unknown value!");
    }
    if (!(r.types = new_list(sizeof(paragraph_type))) || !(r.counts = new_list(sizeof(element_count))) ||
        !(r.runs = new_list(sizeof(in_line_layout))) || !(r.applied = new_applied_codes()) ||
        !(r.pool = new_layout_pool()))
        return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_paragraph_types(r, c));
    RETURN_IF_FAILED(read_paragraph_elements(r, c));
    return read_in_line_elements(r, c);
}

}  // namespace

void free_paragraph_type_contents(void *element) {
    paragraph_type *type = static_cast<paragraph_type *>(element);
    free_character_layout(type->character);
    free_paragraph_layout(type->paragraph);
}

status_code read_layout_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                list *paragraphs, const word_styles_section *styles, int styled) {
    static constexpr reader_texts texts = {"Going to read the layout section",
                                           "End of layout section (total length: %08x)",
                                           "Reading of Layout Section failed"};
    return read_into(b, level, offset, texts, length, [&](reader_cursor &c) {
        const parse_needs &needs = current_parse_needs();
        layout_read r{c.level, paragraphs, styles, styled != 0, needs.character_runs,
                      needs.whole_paragraph_layouts ? decode_paragraph_layout_list
                                                    : decode_paragraph_bullet_list,
                      nullptr, nullptr, nullptr, nullptr, nullptr, c.position};
        status_code status = read_layout_parts(r, c);
        // What only the reading needed goes; the paragraphs keep their changes.
        if (r.types) free_list_and_elements(r.types, free_paragraph_type_contents);
        free_list(r.counts);
        free_applied_codes(r.applied);
        free_list(r.runs);  // empty: every run read went to its paragraph
        free_layout_pool(r.pool);
        return status;
    });
}

status_code read_styled_layout_section(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, list *paragraphs,
                                       const word_styles_section *styles) {
    return read_layout_section(b, level, offset, length, paragraphs, styles, 1);
}

status_code read_styleless_layout_section(const buffer *b, int level, uint32_t offset,
                                          uint32_t *length, list *paragraphs,
                                          const character_layout *base_character,
                                          const paragraph_layout *base_paragraph) {
    // A sheet whose only style is built from the two base layouts.
    word_styles_section *sheet = new (std::nothrow) word_styles_section{};
    if (sheet && (sheet->normal = new (std::nothrow) word_style{})) {
        sheet->normal->name = static_cast<char *>(calloc(1, 1));
        sheet->normal->character = share_character_layout(base_character);
        sheet->normal->paragraph = share_paragraph_layout(base_paragraph);
        sheet->styles = new_list(sizeof(word_style));
    }
    if (!sheet || !sheet->normal || !sheet->normal->name || !sheet->normal->character ||
        !sheet->normal->paragraph || !sheet->styles) {
        free_word_styles_section(sheet);
        report_warning(level + 1, offset, "Reading of Styleless Layout Section failed");
        if (length) *length = 0;
        return STATUS_NO_MEMORY;
    }
    status_code status = read_layout_section(b, level, offset, length, paragraphs, sheet, 0);
    free_word_styles_section(sheet);
    return status;
}
