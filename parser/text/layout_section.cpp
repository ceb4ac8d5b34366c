// The Layout section reader. Three parts follow the section type: the
// paragraph types, the paragraph elements (P of them, read as signed) and
// the in-line elements (E of them), which are shared out to the paragraphs
// in order, as many to each as its paragraph element announced.
#include "text/layout_section.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_codes.h"
#include "text/paragraph.h"
#include "common/reader_support.h"

namespace {

struct layout_read {
    const buffer *b;
    int level;
    uint32_t offset;  // the section's start
    list *paragraphs;
    const word_styles_section *styles;
    bool styled;
    list *types;   // of paragraph_type
    list *counts;  // of int32_t: the in-line count of each paragraph element read
    // The run layouts made last, each held by a share: a run whose codes
    // give a layout equal to one of them takes a share of that one instead
    // of keeping its own copy, so that the few formats a text repeats are
    // kept once.
    character_layout *recent[8];
    uint32_t recent_next;  // the slot to fill next, round the ring
    // The runs of the paragraph being read, handed to it when its last run
    // is read (in a block of their number, not the growth rule's 16).
    list *runs;  // of in_line_layout
};

// Gives the run the share of an equal recent layout in place of its own
// copy, or keeps its copy as a recent layout.
void share_equal_run_layout(layout_read &r, in_line_layout *run) {
    for (character_layout *recent : r.recent) {
        if (recent && compare_character_layout(recent, run->layout) == 0) {
            free_character_layout(run->layout);
            run->layout = share_character_layout(recent);
            return;
        }
    }
    character_layout *&slot = r.recent[r.recent_next];
    r.recent_next = (r.recent_next + 1) % (sizeof r.recent / sizeof r.recent[0]);
    free_character_layout(slot);
    slot = share_character_layout(run->layout);
}

// The style that number names. An unknown number warns and falls back to
// the normal style, number becoming 0; none when the sheet has no normal
// style either (the caller fails).
const word_style *base_style_for(const layout_read &r, int &number) {
    const word_style *style = find_word_style(r.styles, number);
    if (!style) {
        report_warning(r.level + 4, r.offset, "Unknown Style referenced");
        number = 0;
        style = find_word_style(r.styles, 0);
    }
    if (!style) report_warning(r.level + 4, r.offset, "Base style unknown");
    return style;
}

// In a styled section the style byte lies behind the paragraph layout codes
// list that starts at list_offset.
status_code read_style_byte(const layout_read &r, uint32_t list_offset, uint8_t *style,
                            uint32_t *style_offset) {
    status_code status;
    uint32_t list_length = read_long(r.b, r.level + 4, list_offset, &status);
    RETURN_IF_FAILED(status);
    *style_offset = list_offset + 4 + list_length;
    *style = read_byte(r.b, r.level + 4, *style_offset, &status);
    return status;
}

// Gives the paragraph shares of the two layouts in place of its own: a
// paragraph that takes a style or type unchanged costs no copy of it.
status_code set_base_layouts(paragraph *p, const character_layout *character,
                             const paragraph_layout *paragraph_style, int16_t style) {
    free_character_layout(p->base_character);
    free_paragraph_layout(p->base_paragraph);
    p->base_character = share_character_layout(character);
    p->base_paragraph = share_paragraph_layout(paragraph_style);
    p->base_style = style;
    return STATUS_OK;
}

paragraph *paragraph_at(const layout_read &r, uint32_t index) {
    paragraph *p = list_at<paragraph>(r.paragraphs, index);
    if (!p) report_warning(r.level + 4, r.offset, "Massive memory corruption");
    return p;
}

status_code read_paragraph_type(const layout_read &r, uint32_t *position) {
    status_code status;
    uint32_t length = 0;
    uint32_t at = *position;
    paragraph_type type{};
    type.id = read_long(r.b, r.level + 4, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(r.level + 4, at, "Number: %08x", type.id);
    report_progress(r.level + 4, r.offset, "Going to determine the base style");
    uint32_t list_offset = at + 4;
    int number = 0;
    if (r.styled) {
        uint8_t style = 0;
        uint32_t style_offset = 0;
        RETURN_IF_FAILED(read_style_byte(r, list_offset, &style, &style_offset));
        report_debug(r.level + 4, style_offset, "Style indicator: %02x", style);
        number = style;
    }
    const word_style *style = base_style_for(r, number);
    if (!style) return STATUS_NO_MEMORY;
    type.base_style = static_cast<int16_t>(number);
    status = STATUS_OK;
    type.paragraph = share_paragraph_layout(style->paragraph);
    type.character = share_character_layout(style->character);
    if (status == STATUS_OK) {
        report_progress(r.level + 4, list_offset, "Going to read the paragraph layout");
        status = apply_paragraph_layout_list(r.b, r.level + 4, list_offset, &length, &type.paragraph);
        at = list_offset + length + (r.styled ? 1 : 0);
    }
    if (status == STATUS_OK) {
        report_progress(r.level + 4, at, "Going to read the character layout");
        status = apply_character_layout_list(r.b, r.level + 4, at, &length, &type.character);
        at += length;
    }
    if (status == STATUS_OK) status = add_list_element(r.types, &type);
    if (status != STATUS_OK) {
        free_paragraph_type_contents(&type);
        return status;
    }
    *position = at;
    return STATUS_OK;
}

status_code read_paragraph_types(const layout_read &r, uint32_t *position) {
    status_code status;
    report_progress(r.level + 2, *position, "Going to read paragraph type list");
    report_progress(r.level + 3, *position, "Going to read paragraph type list length");
    uint8_t count = read_byte(r.b, r.level + 3, *position, &status);
    RETURN_IF_FAILED(status);
    report_debug(r.level + 3, *position, "Length: %02x", count);
    *position += 1;
    report_progress(r.level + 3, *position, "Going to read the paragraph type list elements");
    for (int i = 0; i < count; i++) {
        report_progress(r.level + 3, *position, "Element %d", i);
        RETURN_IF_FAILED(read_paragraph_type(r, position));
    }
    return STATUS_OK;
}

// A paragraph element whose type byte names a paragraph type.
status_code apply_paragraph_type(const layout_read &r, paragraph *p, uint8_t id,
                                 uint32_t type_offset) {
    report_debug(r.level + 4, type_offset, "Type: %02x", id);
    for (uint32_t i = 0; i < get_list_length(r.types); i++) {
        const paragraph_type *type = list_at<paragraph_type>(r.types, i);
        if (!type) {
            report_warning(r.level + 4, r.offset, "Massive memory curruption");  // sic
            return STATUS_NO_MEMORY;
        }
        if (type->id == id) return set_base_layouts(p, type->character, type->paragraph,
                                                    type->base_style);
    }
    report_warning(r.level + 4, type_offset, "Layout section paragraph type unknown");
    report_debug(r.level + 4, type_offset, "Unknown type - using base styles instead");
    const word_style *normal = find_word_style(r.styles, 0);
    if (!normal) {
        report_warning(r.level + 4, r.offset, "Base style unknown");
        return STATUS_NO_MEMORY;
    }
    return set_base_layouts(p, normal->character, normal->paragraph, 0);
}

// A paragraph element of type 0: a style, layout codes of its own and the
// paragraph's in-line count.
status_code read_own_layout(const layout_read &r, paragraph *p, uint32_t *position,
                            int32_t *in_lines) {
    status_code status;
    uint32_t length = 0;
    report_debug(r.level + 4, *position - 1, "Type: %02x (not based on a paragraph type)", 0);
    uint32_t list_offset = *position;
    int number = 0;
    if (r.styled) {
        uint8_t style = 0;
        uint32_t style_offset = 0;
        RETURN_IF_FAILED(read_style_byte(r, list_offset, &style, &style_offset));
        report_progress(r.level + 4, style_offset, "Going to read the paragraph element base style");
        report_debug(r.level + 4, style_offset, "Style: %02x", style);
        number = style;
    }
    const word_style *style = base_style_for(r, number);
    if (!style) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(
        set_base_layouts(p, style->character, style->paragraph, static_cast<int16_t>(number)));
    report_progress(r.level + 4, list_offset, "Going to read paragraph layout");
    RETURN_IF_FAILED(
        apply_paragraph_layout_list(r.b, r.level + 4, list_offset, &length, &p->base_paragraph));
    uint32_t at = list_offset + length + (r.styled ? 1 : 0);
    report_progress(r.level + 4, at, "Going to read number of in-line layout elements");
    *in_lines = static_cast<int32_t>(read_long(r.b, r.level + 4, at, &status));
    RETURN_IF_FAILED(status);
    report_debug(r.level + 4, at, "Nr: %08x", static_cast<uint32_t>(*in_lines));
    *position = at + 4;
    return STATUS_OK;
}

status_code read_paragraph_element(const layout_read &r, uint32_t index, uint32_t *position) {
    status_code status;
    if (index >= get_list_length(r.paragraphs)) {
        report_debug(r.level + 4, *position, "Going to allocate a new element");
        paragraph added{};
        added.text = static_cast<char *>(calloc(1, 1));
        status = added.text ? complete_paragraph(&added) : STATUS_NO_MEMORY;
        if (status == STATUS_OK) status = add_list_element(r.paragraphs, &added);
        if (status != STATUS_OK) {
            free_paragraph_contents(&added);
            return status;
        }
    }
    // Taken after the list has grown: an earlier pointer may be stale.
    paragraph *p = paragraph_at(r, index);
    if (!p) return STATUS_NO_MEMORY;
    uint32_t at = *position;
    report_progress(r.level + 4, at, "Going to read the paragraph length");
    uint32_t stated = read_long(r.b, r.level + 4, at, &status);
    RETURN_IF_FAILED(status);
    uint32_t counted = static_cast<uint32_t>(strlen(p->text)) + 1;
    if (stated != counted) {
        report_warning(r.level + 4, at, "Disagreement of the length of paragraph in layout section");
        report_debug(r.level + 4, at, "Paragraph length: layout section says %d, counted %d",
                     static_cast<int>(stated), static_cast<int>(counted));
    } else {
        report_debug(r.level + 4, at, "Paragraph length: %d", static_cast<int>(stated));
    }
    at += 4;
    report_progress(r.level + 4, at, "Going to read the paragraph type");
    uint8_t type = read_byte(r.b, r.level + 4, at, &status);
    RETURN_IF_FAILED(status);
    at += 1;
    int32_t in_lines = 0;
    if (type) {
        RETURN_IF_FAILED(apply_paragraph_type(r, p, type, at - 1));
    } else {
        RETURN_IF_FAILED(read_own_layout(r, p, &at, &in_lines));
    }
    RETURN_IF_FAILED(add_list_element(r.counts, &in_lines));
    *position = at;
    return STATUS_OK;
}

// The opening of the paragraph element and in-line element parts: their
// reports and the signed count that starts each.
status_code read_count(const layout_read &r, uint32_t position, const char *part,
                       const char *count_progress, int32_t *count) {
    status_code status;
    report_progress(r.level + 2, position, "%s", part);
    report_progress(r.level + 3, position, "%s", count_progress);
    *count = static_cast<int32_t>(read_long(r.b, r.level + 3, position, &status));
    return status;
}

status_code read_paragraph_elements(const layout_read &r, uint32_t *position) {
    int32_t count = 0;
    RETURN_IF_FAILED(read_count(r, *position, "Going to parse the paragraph element list",
                                "Going to read the number of paragraphs", &count));
    int texts = static_cast<int>(get_list_length(r.paragraphs));
    if (count != texts) {
        report_warning(r.level + 3, *position,
                       "Number of text paragraphs and paragraph elements does not match");
        report_debug(r.level + 3, *position, "%d text paragraphs, %d paragraph elements", texts,
                     count);
    }
    report_debug(r.level + 3, *position, "Number of paragraphs: %d", count);
    *position += 4;
    report_progress(r.level + 3, *position, "Going to read the paragraph elements");
    // The table of in-line counts grows with the elements actually read, so
    // a huge stated count costs nothing until the file backs it.
    for (int32_t i = 0; i < count; i++) {
        report_progress(r.level + 3, *position, "Element %d", i);
        RETURN_IF_FAILED(read_paragraph_element(r, static_cast<uint32_t>(i), position));
    }
    return STATUS_OK;
}

// Reads one in-line element at position into a run of paragraph p, whose
// runs so far reach run_position.
status_code read_in_line_element(layout_read &r, const paragraph *p, int64_t text_length,
                                 int64_t *run_position, uint32_t *position) {
    status_code status;
    uint32_t length = 0;
    uint32_t at = *position;
    report_progress(r.level + 4, at, "Going to read the element type");
    uint8_t type = read_byte(r.b, r.level + 4, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(r.level + 4, at, "Type: %02x", type);
    report_progress(r.level + 4, at + 1, "Going to read the number of characters it applies to");
    uint32_t characters = read_long(r.b, r.level + 4, at + 1, &status);
    RETURN_IF_FAILED(status);
    report_debug(r.level + 4, at + 1, "Length: %02x", characters);
    report_progress(r.level + 4, at + 5, "Going to read the character layout");
    in_line_layout run{share_character_layout(p->base_character), characters};
    status = apply_character_layout_list(r.b, r.level + 4, at + 5, &length, &run.layout);
    if (status != STATUS_OK) {
        free_character_layout(run.layout);
        return status;
    }
    if (run.layout != p->base_character) share_equal_run_layout(r, &run);
    at += 5 + length;
    if (type == INLINE_ELEMENT_OBJECT) {
        report_debug(r.level + 4, at, "Skipping object data");
        at += 16;
    } else if (type != INLINE_ELEMENT_PLAIN) {
        report_warning(r.level + 4, at, "Layout section unknown inline type");
    }
    if (*run_position + characters > text_length) {
        report_warning(r.level + 4, at, "Layout section inlines: line length mismatch");
        run.length = static_cast<uint32_t>(text_length - *run_position);
    }
    *run_position += run.length;
    status = add_list_element(r.runs, &run);
    if (status != STATUS_OK) free_character_layout(run.layout);
    *position = at;
    return status;
}

status_code read_in_line_elements(layout_read &r, uint32_t *position) {
    int32_t elements = 0;
    RETURN_IF_FAILED(read_count(r, *position, "Going to read the text layout inline list",
                                "Going to read the number of elements", &elements));
    report_debug(r.level + 3, *position, "Elements: %08x", static_cast<uint32_t>(elements));
    *position += 4;
    report_progress(r.level + 3, *position, "Going to read the text layout inline elements");
    int64_t read = 0;
    status_code status = STATUS_OK;
    for (uint32_t i = 0; i < get_list_length(r.paragraphs); i++) {
        const int32_t *count = list_at<int32_t>(r.counts, i);
        if (!count || *count < 1) continue;
        paragraph *p = paragraph_at(r, i);
        if (!p) return STATUS_NO_MEMORY;
        int64_t text_length = static_cast<int64_t>(strlen(p->text));
        // Starting one before the text lets the runs cover its end as well.
        int64_t run_position = -1;
        for (int32_t run = 0; run < *count; run++) {
            report_progress(r.level + 3, *position, "Element %d: Paragraph %d, element %d",
                            static_cast<int>(read), static_cast<int>(i), run);
            if (read >= elements) {
                // The rest of this paragraph's announced runs have no
                // elements either: one warning for all of them.
                report_warning(r.level + 3, *position,
                               "Layout section inlines: not enough element");  // sic
                report_debug(r.level + 3, *position, "Can't read element!");
                break;
            }
            read++;
            status = read_in_line_element(r, p, text_length, &run_position, position);
            if (status != STATUS_OK) break;
        }
        // The paragraph gets the runs read, also when one failed.
        status_code handed = concat_lists_exactly(p->in_lines, r.runs);
        if (handed != STATUS_OK) apply_to_list_elements(r.runs, free_in_line_layout_contents);
        empty_list(r.runs);
        RETURN_IF_FAILED(status);
        RETURN_IF_FAILED(handed);
    }
    if (read < elements) {
        report_warning(r.level + 3, *position,
                       "Layout section too many inlines, skipping remaining");
    }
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
    if (!(r.types = new_list(sizeof(paragraph_type))) || !(r.counts = new_list(sizeof(int32_t))) ||
        !(r.runs = new_list(sizeof(in_line_layout))))
        return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_paragraph_types(r, &c.position));
    RETURN_IF_FAILED(read_paragraph_elements(r, &c.position));
    return read_in_line_elements(r, &c.position);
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
        layout_read r{b, level, offset, paragraphs, styles, styled != 0, nullptr, nullptr, {}, 0,
                      nullptr};
        status_code status = read_layout_parts(r, c);
        // What only the reading needed goes; the paragraphs keep their changes.
        if (r.types) free_list_and_elements(r.types, free_paragraph_type_contents);
        free_list(r.counts);
        free_list(r.runs);  // empty: every run read went to its paragraph
        for (character_layout *recent : r.recent) free_character_layout(recent);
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
