// Readers of the Page Layout section and of its page header and footer,
// whose text is a TextEd section built on the header's own base layouts.
#include "page_layout_section.h"

#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "layout_codes.h"
#include "reader_support.h"

namespace {

// Either of these two markers is accepted before the page dimensions. Any other value only warns,
// and the width and height are read regardless.
constexpr uint32_t page_dimensions_id = 0x100000FD;
constexpr uint32_t page_dimensions_other_id = 0x1000010E;

// Five fixed bytes come first: the content flag, the first-page flag and three bytes expected to
// be zero, which only warn when set. With content, a paragraph layout list, a character layout
// list and a TextEd section follow at offset+5. Without content, one skipped byte follows, so the
// header takes 6 bytes.
status_code read_header_parts(const buffer *b, int level, uint32_t offset, page_header *header,
                              uint32_t *consumed) {
    status_code status;
    uint32_t length = 0;
    report_progress(level + 2, offset, "Going to read the has_content flag");
    uint8_t flag = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    // Any nonzero flag counts as content, including values above 1 that draw the warning.
    bool has_content = flag != 0;
    if (flag > 1) {
        report_warning(level + 2, offset,
                       "Page header has_content flag unknown value (assumed default)");
        report_debug(level + 2, offset, "Flag: %02x", flag);
    }
    report_debug(level + 2, offset, "Has_content flag: %02x", has_content ? 1 : 0);
    report_progress(level + 2, offset + 1, "Going to read displayed-on-first-page flag");
    RETURN_IF_FAILED(read_bool(b, level + 2, offset + 1, nullptr, &header->on_first_page));
    report_progress(level + 2, offset + 2, "Going to read three zero bytes");
    for (uint32_t i = 0; i < 3; i++) {
        uint8_t byte = read_byte(b, level + 2, offset + 2 + i, &status);
        RETURN_IF_FAILED(status);
        if (byte) {
            report_warning(level + 2, offset + 2 + i,
                           "Page Header unknown value in zero bytes section");
            report_debug(level + 2, offset + 2 + i, "Byte %d: read %02x, expected %02x",
                         static_cast<int>(i), byte, 0);
        }
    }
    uint32_t position = offset + 5;
    report_progress(level + 2, position, "Going to read base paragraph layout");
    // Both base layouts are created with default values whether or not content follows, so a
    // header without content still has them. The lists only overwrite the properties they name.
    if (!(header->base_paragraph = new_default_paragraph_layout())) return STATUS_NO_MEMORY;
    if (has_content) {
        RETURN_IF_FAILED(
            read_paragraph_layout_list(b, level + 2, position, &length, header->base_paragraph));
        position += length;
    }
    report_progress(level + 2, position, "Going to read base character layout");
    // The character layout list starts where the paragraph list ended, so the paragraph list's
    // length must be added first.
    if (!(header->base_character = new_default_character_layout())) return STATUS_NO_MEMORY;
    if (has_content) {
        RETURN_IF_FAILED(
            read_character_layout_list(b, level + 2, position, &length, header->base_character));
        position += length;
    }
    report_progress(level + 2, position, "Going to read the TextEd section");
    if (has_content) {
        // The TextEd section is read last because it is built on the two base layouts just read.
        RETURN_IF_FAILED(read_texted_section(b, level + 2, position, &length, &header->text,
                                             header->base_character, header->base_paragraph));
        position += length;
    } else {
        position += 1;  // a byte that is not examined
    }
    *consumed = position - offset;
    report_progress(level + 1, position - 1, "End of page header(total length: %08x", *consumed);
    return STATUS_OK;
}

// A length field with its progress line before it and its debug line after.
status_code read_measure(const buffer *b, int level, uint32_t offset, const char *progress,
                         const char *label, float *field) {
    status_code status;
    report_progress(level + 2, offset, "%s", progress);
    *field = read_length(b, level + 2, offset, nullptr, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "%s: %6.3f", label, static_cast<double>(*field));
    return STATUS_OK;
}

// The layout starts with a 4-byte first page number and six 4-byte lengths from offset+4, so the
// header begins at offset+28. The header and footer follow, then the 4-byte dimensions marker, the
// page width, the page height and a landscape byte. The section takes the header and footer
// lengths plus 41 bytes.
status_code read_page_layout_parts(const buffer *b, int level, uint32_t offset,
                                   page_layout_section *section, uint32_t *consumed) {
    status_code status;
    uint32_t length = 0;
    report_progress(level + 2, offset, "Going to read first page number");
    // The 4-byte value is converted to signed, so values at or above 0x80000000 come out as
    // negative page numbers.
    section->first_page_number = static_cast<int32_t>(read_long(b, level + 2, offset, &status));
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "First page: %d", section->first_page_number);
    // The table follows the file order of the six lengths. Each entry points at the field it
    // fills, and the loop advances 4 bytes per entry.
    struct {
        const char *progress;
        const char *label;
        float *field;
    } const margins[] = {
        {"Going to read header distance", "Header distance", &section->header_distance},
        {"Going to read footer distance", "Footer distance", &section->footer_distance},
        {"Going to read the left margin", "Left margin", &section->left_margin},
        {"Going read the to right margin", "Right margin", &section->right_margin},
        {"Going to read the top margin", "Top margin", &section->top_margin},
        {"Going to read the bottom margin", "Bottom margin", &section->bottom_margin},
    };
    uint32_t position = offset + 4;
    for (const auto &margin : margins) {
        RETURN_IF_FAILED(
            read_measure(b, level, position, margin.progress, margin.label, margin.field));
        position += 4;
    }
    report_progress(level + 2, position, "Going to read the header");
    RETURN_IF_FAILED(read_page_header(b, level + 2, position, &length, &section->header));
    position += length;
    report_progress(level + 2, position, "Going to read the footer");
    // The footer has the same form as the header and starts right after it, so its position
    // depends on the header's consumed length.
    RETURN_IF_FAILED(read_page_header(b, level + 2, position, &length, &section->footer));
    position += length;
    report_progress(level + 2, position, "Going to read page dimensions id");
    uint32_t id = read_long(b, level + 2, position, &status);
    RETURN_IF_FAILED(status);
    if (id != page_dimensions_id && id != page_dimensions_other_id) {
        report_warning(level + 2, position, "Page layout section page dimensions marker not found");
        report_debug(level + 2, position, "Page dimensions marker: read %08x, expected %08x or %08x",
                     id, page_dimensions_id, page_dimensions_other_id);
    }
    position += 4;
    RETURN_IF_FAILED(read_measure(b, level, position, "Going to read the page width", "Page width",
                                  &section->page_width));
    position += 4;
    RETURN_IF_FAILED(read_measure(b, level, position, "Going to read the page height",
                                  "Page height", &section->page_height));
    position += 4;
    report_progress(level + 2, position, "Going to read page portrait/landscape");
    // The flag takes one byte, so read_bool's length is not needed and the position steps by 1.
    RETURN_IF_FAILED(read_bool(b, level + 2, position, nullptr, &section->landscape));
    report_debug(level + 2, position, "Landscape: %d", section->landscape);
    position += 1;
    *consumed = position - offset;
    report_progress(level + 1, position - 1, "End of page section (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

// Serves both the header and the footer of a page layout section.
status_code read_page_header(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             page_header **result) {
    return read_new_record(b, level, offset, "Going to read a page header (or footer)",
                           read_header_parts, free_page_header, "Reading of Page Header failed",
                           length, result);
}

status_code read_page_layout_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, page_layout_section **result) {
    return read_new_record(b, level, offset, "Going to read the page layout section",
                           read_page_layout_parts, free_page_layout_section,
                           "Reading of Page Section failed", length, result);
}

// Builds a header with on_first_page set, default base layouts and an empty TextEd section. If any
// part can't be made, the partly built header is released and nullptr is returned.
page_header *new_empty_page_header() {
    page_header *header = new (std::nothrow) page_header{};
    if (!header) return nullptr;
    header->on_first_page = 1;
    header->base_paragraph = new_default_paragraph_layout();
    header->base_character = new_default_character_layout();
    header->text = new_empty_texted_section();
    if (!header->base_paragraph || !header->base_character || !header->text) {
        free_page_header(header);
        return nullptr;
    }
    return header;
}

// Fills the section with fixed values instead of reading them and adds two empty headers;
// landscape stays at the zero from value-initialisation. On any allocation failure the partial
// section is released and nullptr is returned.
page_layout_section *new_empty_page_layout_section() {
    page_layout_section *section = new (std::nothrow) page_layout_section{};
    if (!section) return nullptr;
    section->first_page_number = 1;
    section->header_distance = section->footer_distance = 1.27f;
    section->left_margin = section->right_margin = 3.175f;
    section->top_margin = section->bottom_margin = 2.54f;
    section->page_width = 21.0f;
    section->page_height = 29.7f;
    section->header = new_empty_page_header();
    section->footer = new_empty_page_header();
    if (!section->header || !section->footer) {
        free_page_layout_section(section);
        return nullptr;
    }
    return section;
}

// A header owns its two base layouts and its text, which are released before the header itself.
void free_page_header(page_header *header) {
    if (!header) return;
    free_character_layout(header->base_character);
    free_paragraph_layout(header->base_paragraph);
    free_texted_section(header->text);
    delete header;
}

// The section owns its header and footer, so releasing it releases both.
void free_page_layout_section(page_layout_section *section) {
    if (!section) return;
    free_page_header(section->header);
    free_page_header(section->footer);
    delete section;
}
