// The Word Status section reader: an initial byte, three flag bytes whose
// bits are the display settings, two toolbar flags and two longs.
#include "word_status_section.h"

#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"

namespace {

// Pairs a bit of a flag byte with the field it sets, so that one table drives both the setting and
// the debug report of each flag.
struct flag_bit {
    uint8_t mask;
    uint8_t word_status_section::*field;
    const char *label;
};

// Known bits 0x01, 0x02, 0x04, 0x08, 0x20 and 0x40 make 0x6F. The unknown mask 0x90 passed for
// this byte covers the other two, so every bit is either read or warned about.
const flag_bit first_display_flags[] = {
    {0x01, &word_status_section::show_tabs, "Show tabs"},
    {0x02, &word_status_section::show_spaces, "Show spaces"},
    {0x04, &word_status_section::show_paragraph_ends, "Show paragraph ends"},
    {0x08, &word_status_section::show_line_breaks, "Show line breaks"},
    {0x20, &word_status_section::show_hard_minus, "Show hard minus"},
    {0x40, &word_status_section::show_hard_space, "Show hard space"},
};
// Known bits 0x03 here, unknown mask 0xFC; together they make 0xFF.
const flag_bit second_display_flags[] = {
    {0x01, &word_status_section::show_full_pictures, "Show full pictures"},
    {0x02, &word_status_section::show_full_graphs, "Show full graphs"},
};
// Only bit 0x08 is known in this byte; the unknown mask 0xF7 covers the rest.
const flag_bit operational_flags[] = {
    {0x08, &word_status_section::fit_lines_to_screen, "Fit lines to screen"},
};

// Reads one flag byte, sets the fields of its bits and warns about the others.
template <size_t N>
status_code read_flags(const buffer *b, int level, uint32_t offset, const char *progress,
                       const flag_bit (&bits)[N], uint8_t unknown_mask, const char *unknown_warning,
                       word_status_section *section) {
    status_code status;
    report_progress(level + 2, offset, "%s", progress);
    uint8_t byte = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    for (const flag_bit &bit : bits) {
        // Each field gets 0 or 1 whatever its mask's position. A byte of 0x24 sets
        // show_paragraph_ends (0x04) and show_hard_minus (0x20) to 1 and the other four fields to
        // 0.
        section->*bit.field = (byte & bit.mask) ? 1 : 0;
        report_debug(level + 2, offset, "%s: %02x", bit.label, section->*bit.field);
    }
    // Unknown bits only cause a warning; the known fields are already set and the read still
    // succeeds. A byte of 0x90 reports "Unknown flags: 90".
    if (byte & unknown_mask) {
        report_warning(level + 2, offset, "%s", unknown_warning);
        report_debug(level + 2, offset, "Unknown flags: %02x", byte & unknown_mask);
    }
    return STATUS_OK;
}

status_code read_status_parts(const buffer *b, int level, uint32_t offset,
                              word_status_section *section, uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read the initial byte (%02x expected)", 2);
    uint8_t initial = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    // A value other than 2 is only warned about; reading goes on with the flag bytes.
    if (initial != 0x02) {
        report_warning(level + 2, offset, "Word status section initial byte unknown value (ignored)");
        report_debug(level + 2, offset, "Initial byte: %02x", initial);
    }
    // read_flags gets level and adds 2 itself, like the other reports here.
    RETURN_IF_FAILED(read_flags(
        b, level, offset + 1, "Going to read the first byte of display flags", first_display_flags,
        0x90, "Word status section first byte of display flags contains unknown flags (ignored)",
        section));
    RETURN_IF_FAILED(read_flags(
        b, level, offset + 2, "Going to read second byte of display flags", second_display_flags,
        0xFC, "Word status section second byte of display flags contains unknown flags (ignored)",
        section));
    // The section's layout: initial byte at 0, display flags at 1 and 2, toolbar flags at 3 and 4,
    // operational flags at 5, cursor position at 6 to 9 and display size at 10 to 13.
    report_progress(level + 2, offset + 3, "Going to read top toolbar setting");
    RETURN_IF_FAILED(read_bool(b, level + 2, offset + 3, nullptr, &section->show_top_toolbar));
    report_progress(level + 2, offset + 4, "Going to read side toolbar setting");
    RETURN_IF_FAILED(read_bool(b, level + 2, offset + 4, nullptr, &section->show_side_toolbar));
    RETURN_IF_FAILED(read_flags(
        b, level, offset + 5, "Going to read operational flags", operational_flags, 0xF7,
        "Word status section operational flags contains unknown flags (ignored)", section));
    report_progress(level + 2, offset + 6, "Going to read cursor position");
    section->cursor_position = read_long(b, level + 2, offset + 6, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 6, "Cursor position: %08x", section->cursor_position);
    report_progress(level + 2, offset + 10, "Going to read display size");
    section->display_size = read_long(b, level + 2, offset + 10, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 10, "Display size: %08x", section->display_size);
    *consumed = 14;
    report_progress(level + 1, offset + 13, "End of word status section (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

status_code read_word_status_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_status_section **result) {
    return read_new_record(b, level, offset, "Going to read the word status section",
                           read_status_parts, free_word_status_section,
                           "Reading of Word Status Section failed", length, result);
}

word_status_section *new_empty_word_status_section() {
    // Value-initialisation leaves every field 0. Only the full pictures and graphs, both toolbars
    // and a display size of 1000 get other defaults; the text-display flags, fit lines to screen
    // and the cursor position stay 0.
    word_status_section *section = new (std::nothrow) word_status_section{};
    if (!section) return nullptr;
    section->show_full_pictures = section->show_full_graphs = 1;
    section->show_top_toolbar = section->show_side_toolbar = 1;
    section->display_size = 1000;
    return section;
}

void free_word_status_section(word_status_section *section) {
    // Deleting a null pointer does nothing, so a null section is accepted.
    delete section;
}
