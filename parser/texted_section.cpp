// The TextEd section reader: body id, jumptable up to its end marker, the
// Text section behind it, then the Layout section the jumptable points to.
#include "texted_section.h"

#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "layout_section.h"
#include "paragraph.h"
#include "reader_support.h"
#include "text_section.h"

namespace {

// Walks the jumptable; layout_offset gets the last Layout entry's offset.
status_code read_jumptable(const buffer *b, int level, uint32_t offset, uint32_t *end,
                           uint32_t *layout_offset) {
    status_code status;
    // The table starts right after the four-byte body id that read_texted_parts checked at offset.
    // Each entry is eight bytes, an id long and then a target long: with offset 0x100 the first id
    // is at 0x104, its target at 0x108 and the next id at 0x10C.
    uint32_t position = offset + 4;
    report_progress(level + 2, position, "Going to read the section jumptable");
    uint32_t id = read_long(b, level + 3, position, &status);
    RETURN_IF_FAILED(status);
    // Only the end marker stops the walk; a table without one goes on until a read fails.
    while (id != SECTION_ID_TEXTED_END) {
        uint32_t entry = position + 4;
        uint32_t target = read_long(b, level + 3, entry, &status);
        RETURN_IF_FAILED(status);
        if (id == SECTION_ID_TEXTED_LAYOUT) {
            *layout_offset = target;
            report_debug(level + 3, entry, "Found Layout section at %08x", target);
        } else if (id == SECTION_ID_TEXTED_REPLACEMENT) {
            report_debug(level + 3, entry, "Found Replacement section at %08x", target);
        } else if (id == SECTION_ID_TEXTED_UNKNOWN) {
            if (target)
                report_warning(level + 3, entry,
                               "Unknown section in TextEd jumptable has real offset (ignoring)");
            report_debug(level + 3, entry, "Found Unknown section at %08x", target);
        } else {
            report_warning(level + 3, entry, "Unknown section in TextEd jumptable (ignoring)");
            report_debug(level + 3, entry, "Section ID %08x at offset %08x", id, target);
        }
        position += 8;
        id = read_long(b, level + 3, position, &status);
        RETURN_IF_FAILED(status);
    }
    *end = position + 4;
    return STATUS_OK;
}

status_code read_texted_parts(const buffer *b, int level, uint32_t offset, texted_section *section,
                              const character_layout *base_character,
                              const paragraph_layout *base_paragraph, uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read section id");
    uint32_t id = read_long(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    if (id != SECTION_ID_TEXTED_BODY) {
        report_warning(level + 2, offset, "Page header section body id not found");
        report_debug(level + 2, offset, "Page body id: read %08x, expected %08x", id,
                     static_cast<uint32_t>(SECTION_ID_TEXTED_BODY));
        return STATUS_BAD_DATA;
    }
    uint32_t text_offset = 0;
    uint32_t layout_offset = 0;
    // Gets level and not level + 2, because read_jumptable adds its own depth to every report.
    RETURN_IF_FAILED(read_jumptable(b, level, offset, &text_offset, &layout_offset));
    report_progress(level + 2, text_offset, "Going to read the text");
    uint32_t text_length = 0;
    RETURN_IF_FAILED(
        read_text_section(b, level + 2, text_offset, &text_length, &section->paragraphs));
    *consumed = text_offset + text_length - offset;
    // 0 means the table had no Layout entry, or one whose target was 0; the paragraphs are then
    // left as the text reader made them.
    if (layout_offset) {
        report_progress(level + 2, text_offset + text_length, "Going to read the layout");
        RETURN_IF_FAILED(read_styleless_layout_section(b, level + 2, layout_offset, nullptr,
                                                       section->paragraphs, base_character,
                                                       base_paragraph));
    }
    // offset + *consumed - 1 is the last byte of the text, which ends the counted part of the
    // section.
    report_progress(level + 1, offset + *consumed - 1, "End of TextEd section (total length: %08x",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

status_code read_texted_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                texted_section **result, const character_layout *base_character,
                                const paragraph_layout *base_paragraph) {
    return read_new_record(level, offset, "Going to read a texted section", free_texted_section,
                           "Reading of TextEd Section failed", length, result,
                           [&](texted_section *section, uint32_t *consumed) {
                               return read_texted_parts(b, level, offset, section, base_character,
                                                        base_paragraph, consumed);
                           });
}

texted_section *new_empty_texted_section() {
    // The paragraph list is made with the section. When it cannot be made the section is deleted
    // as well, so a section that is returned always has a list.
    texted_section *section = new (std::nothrow) texted_section{new_empty_paragraph_list()};
    if (section && !section->paragraphs) {
        delete section;
        return nullptr;
    }
    return section;
}

void free_texted_section(texted_section *section) {
    // A null section is accepted and does nothing.
    if (!section) return;
    free_paragraph_list(section->paragraphs);
    delete section;
}
