// The Word Status section reader: an initial byte, three flag bytes whose
// bits are the display settings, two toolbar flags and two longs.
#include "text/word_status_section.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

namespace {

// Ties one bit of a flag byte to the section field it sets, through a pointer to member. This lets
// a single loop fill the fields of any table.
struct flag_bit {
    uint8_t mask;
    uint8_t word_status_section::*field;
    const char *label;
};

// Bits 0x10 and 0x80 have no field. They make up the 0x90 unknown mask passed with this table, so
// every bit of the byte is either stored or warned about.
const flag_bit first_display_flags[] = {
    {0x01, &word_status_section::show_tabs, "Show tabs"},
    {0x02, &word_status_section::show_spaces, "Show spaces"},
    {0x04, &word_status_section::show_paragraph_ends, "Show paragraph ends"},
    {0x08, &word_status_section::show_line_breaks, "Show line breaks"},
    {0x20, &word_status_section::show_hard_minus, "Show hard minus"},
    {0x40, &word_status_section::show_hard_space, "Show hard space"},
};
// Only the two low bits are known; the remaining 0xFC bits are passed as unknown.
const flag_bit second_display_flags[] = {
    {0x01, &word_status_section::show_full_pictures, "Show full pictures"},
    {0x02, &word_status_section::show_full_graphs, "Show full graphs"},
};
// Only bit 0x08 is known; its complement 0xF7 is the unknown mask.
const flag_bit operational_flags[] = {
    {0x08, &word_status_section::fit_lines_to_screen, "Fit lines to screen"},
};

// Reads one flag byte, sets the fields of its bits and warns about the others.
template <size_t N>
status_code read_flags(reader_cursor &c, const char *progress, const flag_bit (&bits)[N],
                       uint8_t unknown_mask, const char *unknown_warning,
                       word_status_section *section) {
    cursor_progress(c, "%s", progress);
    uint8_t byte = 0;
    RETURN_IF_FAILED(next_byte(c, &byte));
    for (const flag_bit &bit : bits) {
        // Each field is stored as 0 or 1, not as the masked bit. For example, byte 0x24 sets
        // show_paragraph_ends and show_hard_minus to 1 and the other four fields of the first
        // table to 0.
        section->*bit.field = (byte & bit.mask) ? 1 : 0;
        cursor_debug(c, "%s: %02x", bit.label, section->*bit.field);
    }
    // Bits outside both the table and this mask would be dropped silently. In every call here the
    // mask is exactly the complement of the table's bits.
    if (byte & unknown_mask) {
        cursor_warning(c, "%s", unknown_warning);
        cursor_debug(c, "Unknown flags: %02x", byte & unknown_mask);
    }
    return STATUS_OK;
}

status_code read_status_parts(word_status_section *section, reader_cursor &c) {
    cursor_progress(c, "Going to read the initial byte (%02x expected)", 2);
    uint8_t initial = 0;
    RETURN_IF_FAILED(next_byte(c, &initial));
    // Any other initial value is only reported; reading goes on with the flag bytes.
    if (initial != 0x02) {
        cursor_warning(c, "Word status section initial byte unknown value (ignored)");
        cursor_debug(c, "Initial byte: %02x", initial);
    }
    RETURN_IF_FAILED(read_flags(
        c, "Going to read the first byte of display flags", first_display_flags, 0x90,
        "Word status section first byte of display flags contains unknown flags (ignored)",
        section));
    RETURN_IF_FAILED(read_flags(
        c, "Going to read second byte of display flags", second_display_flags, 0xFC,
        "Word status section second byte of display flags contains unknown flags (ignored)",
        section));
    // The layout is fixed: initial byte, two display flag bytes, two toolbar bytes, the
    // operational flag byte, then two longs. That gives the 14 bytes noted in the header.
    cursor_progress(c, "Going to read top toolbar setting");
    RETURN_IF_FAILED(next_bool(c, &section->show_top_toolbar));
    cursor_progress(c, "Going to read side toolbar setting");
    RETURN_IF_FAILED(next_bool(c, &section->show_side_toolbar));
    RETURN_IF_FAILED(read_flags(
        c, "Going to read operational flags", operational_flags, 0xF7,
        "Word status section operational flags contains unknown flags (ignored)", section));
    cursor_progress(c, "Going to read cursor position");
    RETURN_IF_FAILED(next_long(c, &section->cursor_position));
    cursor_debug(c, "Cursor position: %08x", section->cursor_position);
    cursor_progress(c, "Going to read display size");
    RETURN_IF_FAILED(next_long(c, &section->display_size));
    cursor_debug(c, "Display size: %08x", section->display_size);
    return STATUS_OK;
}

}  // namespace

status_code read_word_status_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_status_section **result) {
    static constexpr reader_texts texts = {"Going to read the word status section",
                                           "End of word status section (total length: %08x)",
                                           "Reading of Word Status Section failed"};
    // The parts reader has the callback's signature already, so it is passed directly with no
    // lambda.
    return read_record(b, level, offset, texts, new (std::nothrow) word_status_section{},
                       free_word_status_section, length, result, read_status_parts);
}

word_status_section *new_empty_word_status_section() {
    word_status_section *section = new (std::nothrow) word_status_section{};
    if (!section) return nullptr;
    // These defaults apply when a file has no Word Status section: pictures, graphs and both
    // toolbars are shown, the display size is 1000, and every other field stays zero from
    // value-initialisation.
    section->show_full_pictures = section->show_full_graphs = 1;
    section->show_top_toolbar = section->show_side_toolbar = 1;
    section->display_size = 1000;
    return section;
}

void free_word_status_section(word_status_section *section) {
    delete section;
}
