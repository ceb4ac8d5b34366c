// Readers of the Page Layout section and of its page header and footer,
// whose text is a TextEd section built on the header's own base layouts.
#include "text/page_layout_section.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_codes.h"
#include "common/reader_support.h"

namespace {

// Either of the two values is taken as the page dimensions marker; any other value only draws a
// warning, and reading goes on.
constexpr uint32_t page_dimensions_id = 0x100000FD;
constexpr uint32_t page_dimensions_other_id = 0x1000010E;

// Reads a header or footer body in file order: a content flag, a first-page flag, three bytes
// expected to be zero, and then, only when there is content, the base paragraph layout, the base
// character layout and the TextEd section read against them. Both base layouts are made even
// without content, so every header read here has them.
status_code read_header_parts(page_header *header, reader_cursor &c) {
    cursor_progress(c, "Going to read the has_content flag");
    uint8_t flag = 0;
    RETURN_IF_FAILED(next_byte(c, &flag));
    bool has_content = flag != 0;
    // Any nonzero flag counts as content, so 0x02 gives has_content true after the warning; the
    // debug line below then prints it as 01.
    if (flag > 1) {
        cursor_warning(c, "Page header has_content flag unknown value (assumed default)");
        cursor_debug(c, "Flag: %02x", flag);
    }
    cursor_debug(c, "Has_content flag: %02x", has_content ? 1 : 0);
    cursor_progress(c, "Going to read displayed-on-first-page flag");
    RETURN_IF_FAILED(next_bool(c, &header->on_first_page));
    cursor_progress(c, "Going to read three zero bytes");
    // Nonzero bytes are only reported; they do not stop the read.
    for (int i = 0; i < 3; i++) {
        uint8_t byte = 0;
        RETURN_IF_FAILED(next_byte(c, &byte));
        if (byte) {
            cursor_warning(c, "Page Header unknown value in zero bytes section");
            cursor_debug(c, "Byte %d: read %02x, expected %02x", i, byte, 0);
        }
    }
    cursor_progress(c, "Going to read base paragraph layout");
    // The default is made before the list is read, so the list's codes change a default layout
    // rather than an empty one.
    if (!(header->base_paragraph = new_default_paragraph_layout())) return STATUS_NO_MEMORY;
    if (has_content)
        RETURN_IF_FAILED(next_part(c, read_paragraph_layout_list, header->base_paragraph));
    cursor_progress(c, "Going to read base character layout");
    if (!(header->base_character = new_default_character_layout())) return STATUS_NO_MEMORY;
    if (has_content)
        RETURN_IF_FAILED(next_part(c, read_character_layout_list, header->base_character));
    cursor_progress(c, "Going to read the TextEd section");
    // The TextEd section has to come after both base layouts because they are handed to its reader
    // as its base.
    if (has_content) {
        RETURN_IF_FAILED(next_part(c, read_texted_section, &header->text, header->base_character,
                                   header->base_paragraph));
    } else {
        skip_bytes(c, 1);  // a byte that is not examined
    }
    return STATUS_OK;
}

// A length field with its progress line before it and its debug line after.
status_code read_measure(reader_cursor &c, const char *progress, const char *label, float *field) {
    // Logs the progress text, reads one length into the field, then logs the value with three
    // decimals.
    cursor_progress(c, "%s", progress);
    RETURN_IF_FAILED(next_length(c, field));
    // Widened to double, which is what a float becomes when passed to a variadic call anyway.
    cursor_debug(c, "%s: %6.3f", label, static_cast<double>(*field));
    return STATUS_OK;
}

// Reads a page layout body: first page number, six lengths, header record, footer record,
// dimensions marker, width, height and orientation. The table's order is the file's order of the
// six lengths, so reordering its entries would store each length in the wrong field.
status_code read_page_layout_parts(page_layout_section *section, reader_cursor &c) {
    cursor_progress(c, "Going to read first page number");
    RETURN_IF_FAILED(next_long(c, &section->first_page_number));
    cursor_debug(c, "First page: %d", section->first_page_number);
    struct {
        const char *progress;
        const char *label;
        float *field;
    } const margins[] = {
        {"Going to read header distance", "Header distance", &section->header_distance},
        {"Going to read footer distance", "Footer distance", &section->footer_distance},
        {"Going to read the left margin", "Left margin", &section->left_margin},
        {"Going read the to right margin", "Right margin", &section->right_margin},  // sic
        {"Going to read the top margin", "Top margin", &section->top_margin},
        {"Going to read the bottom margin", "Bottom margin", &section->bottom_margin},
    };
    for (const auto &margin : margins) {
        RETURN_IF_FAILED(read_measure(c, margin.progress, margin.label, margin.field));
    }
    cursor_progress(c, "Going to read the header");
    // Header and footer are nested records of the same shape, both read by read_page_header.
    RETURN_IF_FAILED(next_part(c, read_page_header, &section->header));
    cursor_progress(c, "Going to read the footer");
    RETURN_IF_FAILED(next_part(c, read_page_header, &section->footer));
    cursor_progress(c, "Going to read page dimensions id");
    uint32_t id = 0;
    RETURN_IF_FAILED(next_long(c, &id));
    // A wrong marker does not stop the read: width and height are still read from the next bytes.
    if (id != page_dimensions_id && id != page_dimensions_other_id) {
        cursor_warning(c, "Page layout section page dimensions marker not found");
        cursor_debug(c, "Page dimensions marker: read %08x, expected %08x or %08x", id,
                     page_dimensions_id, page_dimensions_other_id);
    }
    RETURN_IF_FAILED(read_measure(c, "Going to read the page width", "Page width",
                                  &section->page_width));
    RETURN_IF_FAILED(read_measure(c, "Going to read the page height", "Page height",
                                  &section->page_height));
    cursor_progress(c, "Going to read page portrait/landscape");
    RETURN_IF_FAILED(next_bool(c, &section->landscape));
    cursor_debug(c, "Landscape: %d", section->landscape);
    return STATUS_OK;
}

}  // namespace

// Hands read_record a new zeroed header (null when memory is exhausted), the releaser for it and
// the body reader; the end text and failure text go to its logging.
status_code read_page_header(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             page_header **result) {
    static constexpr reader_texts texts = {
        "Going to read a page header (or footer)",
        "End of page header(total length: %08x",  // sic: no space, no closing parenthesis
        "Reading of Page Header failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) page_header{},
                       free_page_header, length, result, read_header_parts);
}

status_code read_page_layout_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, page_layout_section **result) {
    static constexpr reader_texts texts = {"Going to read the page layout section",
                                           "End of page section (total length: %08x)",
                                           "Reading of Page Section failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) page_layout_section{},
                       free_page_layout_section, length, result, read_page_layout_parts);
}

// Builds a header for a section that has none: shown on the first page, with default layouts and
// an empty TextEd section. If any of the three allocations fails, the partly built header is
// released and null returned.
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

// Header and footer are both made fresh; landscape stays 0 from the zeroed allocation. If either
// header cannot be made, the whole section is released and null returned.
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

// Null is ignored; the three owned members are released before the header itself.
void free_page_header(page_header *header) {
    if (!header) return;
    free_character_layout(header->base_character);
    free_paragraph_layout(header->base_paragraph);
    free_texted_section(header->text);
    delete header;
}

// Both headers go through free_page_header, which returns at once on null, so a section whose
// header could not be made can still be released here.
void free_page_layout_section(page_layout_section *section) {
    if (!section) return;
    free_page_header(section->header);
    free_page_header(section->footer);
    delete section;
}
