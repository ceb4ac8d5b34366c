// The TextEd section reader: body id, jumptable up to its end marker, the
// Text section behind it, then the Layout section the jumptable points to.
#include "text/texted_section.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_section.h"
#include "text/paragraph.h"
#include "common/reader_support.h"
#include "text/text_section.h"

namespace {

// Walks the jumptable (its entries reported one level deeper) and leaves the
// cursor behind its end marker; layout_offset gets the last Layout entry's offset.
status_code read_jumptable(reader_cursor &c, uint32_t *layout_offset) {
    // The entries are walked through a copy of the cursor set one level deeper, so their reports
    // indent under this progress line; only the copy's position is written back once the end
    // marker has been read.
    cursor_progress(c, "Going to read the section jumptable");
    reader_cursor entries = c;
    entries.level = c.level + 1;
    uint32_t id = 0;
    RETURN_IF_FAILED(next_long(entries, &id));
    // Each entry is an id long followed by an offset long, and the end marker stands alone with no
    // offset. For example, LAYOUT, 0x1234, END consumes three longs and leaves layout_offset at
    // 0x1234.
    while (id != SECTION_ID_TEXTED_END) {
        uint32_t target = 0;
        RETURN_IF_FAILED(next_long(entries, &target));
        if (id == SECTION_ID_TEXTED_LAYOUT) {
            *layout_offset = target;
            cursor_debug(entries, "Found Layout section at %08x", target);
        } else if (id == SECTION_ID_TEXTED_REPLACEMENT) {
            cursor_debug(entries, "Found Replacement section at %08x", target);
        } else if (id == SECTION_ID_TEXTED_UNKNOWN) {
            // An Unknown entry is expected to carry offset 0; a nonzero one only draws a warning
            // and is never followed.
            if (target)
                cursor_warning(entries,
                               "Unknown section in TextEd jumptable has real offset (ignoring)");
            cursor_debug(entries, "Found Unknown section at %08x", target);
        } else {
            cursor_warning(entries, "Unknown section in TextEd jumptable (ignoring)");
            cursor_debug(entries, "Section ID %08x at offset %08x", id, target);
        }
        RETURN_IF_FAILED(next_long(entries, &id));
    }
    c.position = entries.position;
    return STATUS_OK;
}

status_code read_texted_parts(texted_section *section, reader_cursor &c,
                              const character_layout *base_character,
                              const paragraph_layout *base_paragraph) {
    cursor_progress(c, "Going to read section id");
    uint32_t id = 0;
    RETURN_IF_FAILED(next_long(c, &id));
    if (id != SECTION_ID_TEXTED_BODY) {
        cursor_warning(c, "Page header section body id not found");
        cursor_debug(c, "Page body id: read %08x, expected %08x", id,
                     static_cast<uint32_t>(SECTION_ID_TEXTED_BODY));
        return STATUS_BAD_DATA;
    }
    // Zero means no Layout entry was seen. A Layout entry whose offset is 0 is therefore treated
    // as absent at the check below.
    uint32_t layout_offset = 0;
    RETURN_IF_FAILED(read_jumptable(c, &layout_offset));
    cursor_progress(c, "Going to read the text");
    // The Text section starts where the jumptable walk left the cursor, right behind the end
    // marker.
    RETURN_IF_FAILED(next_part(c, read_text_section, &section->paragraphs));
    if (layout_offset) {
        cursor_progress(c, "Going to read the layout");
        // The Layout section is read at the absolute offset taken from the jumptable with a null
        // length. Its bytes therefore do not count toward this section's consumed length, and the
        // cursor is not moved.
        RETURN_IF_FAILED(read_styleless_layout_section(c.b, c.level, layout_offset, nullptr,
                                                       section->paragraphs, base_character,
                                                       base_paragraph));
    }
    return STATUS_OK;
}

}  // namespace

status_code read_texted_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                texted_section **result, const character_layout *base_character,
                                const paragraph_layout *base_paragraph) {
    static constexpr reader_texts texts = {
        "Going to read a texted section",
        "End of TextEd section (total length: %08x",  // sic: no closing parenthesis
        "Reading of TextEd Section failed"};
    // The lambda captures the base layouts by reference, so they only need to outlive this call.
    return read_record(b, level, offset, texts, new (std::nothrow) texted_section{},
                       free_texted_section, length, result,
                       [&](texted_section *section, reader_cursor &c) {
                           return read_texted_parts(section, c, base_character, base_paragraph);
                       });
}

texted_section *new_empty_texted_section() {
    // A section is returned only with a paragraph list in it. Its readers and freeing code can
    // rely on paragraphs being non-null.
    texted_section *section = new (std::nothrow) texted_section{new_empty_paragraph_list()};
    if (section && !section->paragraphs) {
        delete section;
        return nullptr;
    }
    return section;
}

void free_texted_section(texted_section *section) {
    if (!section) return;
    free_paragraph_list(section->paragraphs);
    delete section;
}
