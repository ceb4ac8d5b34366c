// Reader of the Sheet Status Section: the cursor, whether the graph shows,
// the toolbars and scrollbars, and the sheet and graph display sizes.
#include "sheet/sheet_status_section.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// Ties one bit of the toolbar byte to the uint8_t member it sets, through a pointer to member, and
// to the label it is logged under.
struct toolbar_bit {
    uint8_t mask;
    uint8_t sheet_status_section::*field;
    const char *label;
};

// Covers bits 0x01 to 0x08 of the toolbar byte. Bits 0xF0 belong to no entry and are checked
// separately after the loop.
const toolbar_bit toolbar_bits[] = {
    {0x01, &sheet_status_section::show_side_sheet_toolbar, "Show side sheet toolbar"},
    {0x02, &sheet_status_section::show_top_sheet_toolbar, "Show top sheet toolbar"},
    {0x04, &sheet_status_section::show_side_graph_toolbar, "Show side graph toolbar"},
    {0x08, &sheet_status_section::show_top_graph_toolbar, "Show top graph toolbar"},
};

constexpr const char *scrollbar_warning =
    "Sheet status section scrollbar byte flags contains unknown flags (ignored)";

// One scrollbar field of two bits: 1 and 2 as they are, 0 for 0 and 3, and
// 3 warns.
uint8_t scrollbar_field(const reader_cursor &c, uint8_t byte, int shift) {
    // Takes the two bits at shift. For byte 0x06, shift 0 gives 0x06 & 3 = 2 and shift 2 gives 1.
    // A field of 3 is logged with its mask 3 << shift, which is 0x0C for the vertical field.
    uint8_t field = (byte >> shift) & 0x03;
    if (field == 3) {
        cursor_warning(c, "%s", scrollbar_warning);
        cursor_debug(c, "Unknown flag: %02x", 3 << shift);
        return 0;
    }
    return field;
}

// A u32 with its progress and debug lines.
status_code read_status_long(reader_cursor &c, const char *progress, const char *label,
                             uint32_t *field) {
    // The u32 goes straight into the caller's field, so on failure that field keeps whatever it
    // held before.
    cursor_progress(c, "%s", progress);
    RETURN_IF_FAILED(next_long(c, field));
    cursor_debug(c, "%s: %08x", label, *field);
    return STATUS_OK;
}

// Reads in stored order: initial byte, cursor row and column, the graph flag, the toolbar byte,
// the scrollbar byte, an unknown byte expected to be 0, and the two display sizes. Only failed
// reads stop the section; unexpected values only warn.
status_code read_status_parts(int level, sheet_status_section *s, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet status section initial byte unknown value (ignored)"));
    RETURN_IF_FAILED(
        read_status_long(c, "Going to read the cursor row", "Cursor row", &s->cursor_row));
    RETURN_IF_FAILED(read_status_long(c, "Going to read the cursor column", "Cursor column",
                                      &s->cursor_column));
    cursor_progress(c, "Going to read initially display graph");
    RETURN_IF_FAILED(next_bool(c, &s->show_graph));

    cursor_progress(c, "Going to read the toolbar status byte");
    uint8_t toolbars = 0;
    RETURN_IF_FAILED(next_byte(c, &toolbars));
    for (const toolbar_bit &bit : toolbar_bits) {
        // Each flag becomes exactly 0 or 1. For example, toolbars 0x05 sets both side toolbars and
        // clears both top ones.
        s->*bit.field = (toolbars & bit.mask) ? 1 : 0;
        cursor_debug(c, "%s: %02x", bit.label, s->*bit.field);
    }
    // High bits only warn; the four known flags set above are kept.
    if (toolbars & 0xF0) {
        cursor_warning(c, "Sheet status section toolbar byte flags contains unknown flags (ignored)");
        cursor_debug(c, "Unknown flags: %02x", toolbars & 0xF0);
    }

    cursor_progress(c, "Going to read the scrollbar status byte");
    uint8_t scrollbars = 0;
    RETURN_IF_FAILED(next_byte(c, &scrollbars));
    // The horizontal scrollbar uses bits 0 and 1, the vertical one bits 2 and 3. A value of 3 in
    // either may warn with the same text as the high-nibble check, so one byte can give up to
    // three warnings.
    s->horizontal_scrollbar = scrollbar_field(c, scrollbars, 0);
    cursor_debug(c, "Show horizontal scrollbar: %02x", s->horizontal_scrollbar);
    s->vertical_scrollbar = scrollbar_field(c, scrollbars, 2);
    cursor_debug(c, "Show vertical scrollbar: %02x", s->vertical_scrollbar);
    if (scrollbars & 0xF0) {
        cursor_warning(c, "%s", scrollbar_warning);
        cursor_debug(c, "Unknown flags: %02x", scrollbars & 0xF0);
    }

    cursor_progress(c, "Going to read an unknown byte (%02x expected)", 0);
    uint8_t unknown = 0;
    RETURN_IF_FAILED(next_byte(c, &unknown));
    // A nonzero value is logged and dropped; nothing in the section stores it.
    if (unknown != 0) {
        cursor_warning(c, "Sheet status section unknown byte unknown value (ignored)");
        cursor_debug(c, "Unknown byte: %02x", unknown);
    }
    RETURN_IF_FAILED(read_status_long(c, "Going to read sheet display size", "Sheet display size",
                                      &s->sheet_display_size));
    RETURN_IF_FAILED(read_status_long(c, "Going to read graph display size", "Graph display size",
                                      &s->graph_display_size));
    report_sheet_end(level, c, "sheet status section");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_status_section(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, sheet_status_section **result) {
    // The section starts value-initialised, so fields not yet reached when a read fails are 0.
    return read_sheet_record(b, level, offset, "Going to read the sheet status section", free_sheet_status_section,
                             "Reading of Sheet Status Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_status_parts(level, record, c);
                             });
}

// Builds defaults without reading anything: all four toolbars on, both display sizes 1000, both
// scrollbars 2, and cursor and show_graph 0 from value-initialisation. Returns null if allocation
// fails.
sheet_status_section *new_empty_sheet_status_section() {
    sheet_status_section *s = new (std::nothrow) sheet_status_section{};
    if (!s) return nullptr;
    s->show_top_sheet_toolbar = s->show_side_sheet_toolbar = 1;
    s->show_top_graph_toolbar = s->show_side_graph_toolbar = 1;
    s->sheet_display_size = s->graph_display_size = 1000;
    s->horizontal_scrollbar = s->vertical_scrollbar = 2;
    return s;
}

void free_sheet_status_section(sheet_status_section *section) {
    delete section;
}
