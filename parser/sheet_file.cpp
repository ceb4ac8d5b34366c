// The Sheet file reader: the section table, then the status, application id
// (checked against Sheet's), page layout and workbook sections in that order.
#include "sheet_file.h"

#include <cstdlib>
#include <new>

#include "application_file.h"
#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"
#include "section_id.h"
#include "sheet_reading.h"
#include "sheet_variable.h"
#include "sheet_worksheet.h"

namespace {

// Indexes into known[] in read_sheet_parts, so the order of these names must match the order of
// that array's entries.
enum sheet_section { STATUS_SECTION, APPLICATION, PAGE_LAYOUT, WORKBOOK, PASSWORD };

// Holds the parts that are read only to locate and check the other sections; read_sheet_file
// releases them whatever the outcome.
struct sheet_read {
    section_table_section *table;
    application_id_section *application;
};

// The section table first fills in each known section's offset. The sections are then read from
// those offsets in a fixed order, and the first failure stops the whole read. Lengths are passed
// as nullptr because each section is found through the table, not by following the previous one.
status_code read_sheet_parts(const buffer *b, int level, uint32_t offset, sheet_file *file,
                             sheet_read &r) {
    // The last field of each entry is where read_file_section_table stores the section's offset,
    // later read back through .offset. The password entry carries a message of its own.
    known_section known[] = {
        {SECTION_ID_SHEET_STATUS, "Sheet Status", nullptr, 0},
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_PAGE_LAYOUT, "Page Layout", nullptr, 0},
        {SECTION_ID_SHEET_WORKBOOK, "Sheet Workbook", nullptr, 0},
        {SECTION_ID_PASSWORD, "Password", "Password section found - can't read encrypted data", 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));

    uint32_t at = known[STATUS_SECTION].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Status", "Status"));
    RETURN_IF_FAILED(read_sheet_status_section(b, level + 2, at, nullptr, &file->status));

    at = known[APPLICATION].offset;
    // The application id section is checked against the expected id and name, and kept in r only
    // so it can be freed afterwards.
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, at, 0x10000088,
                                                 "Sheet.app", &r.application));

    at = known[PAGE_LAYOUT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Page layout", "Page layout"));
    RETURN_IF_FAILED(read_page_layout_section(b, level + 2, at, nullptr, &file->page_layout));

    at = known[WORKBOOK].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Sheet Workbook", "Sheet workbook"));
    // The workbook is read last, and its status becomes the result of the whole read.
    return read_sheet_workbook_section(b, level + 2, at, nullptr, &file->workbook);
}

// Ties one bit of the toolbar byte to a member of sheet_status_section, so the loop in
// read_status_parts can set and log each one the same way.
struct toolbar_bit {
    uint8_t mask;
    uint8_t sheet_status_section::*field;
    const char *debug;
};

// Only the low four bits are mapped here; the high nibble is checked on its own after the loop.
const toolbar_bit toolbar_bits[] = {
    {0x01, &sheet_status_section::show_side_sheet_toolbar, "Show side sheet toolbar"},
    {0x02, &sheet_status_section::show_top_sheet_toolbar, "Show top sheet toolbar"},
    {0x04, &sheet_status_section::show_side_graph_toolbar, "Show side graph toolbar"},
    {0x08, &sheet_status_section::show_top_graph_toolbar, "Show top graph toolbar"},
};

// Shared by scrollbar_field and the high-nibble check, so that both kinds of unknown scrollbar
// bits give the same warning.
constexpr const char *scrollbar_warning =
    "Sheet status section scrollbar byte flags contains unknown flags (ignored)";

// One scrollbar field of two bits: 1 and 2 as they are, 0 for 0 and 3, and
// 3 warns.
uint8_t scrollbar_field(int level, uint32_t at, uint8_t byte, int shift) {
    // For byte 0x0E, shift 0 gives field 2, which is returned as is. Shift 2 gives 3, which warns,
    // logs 0x0C as the unknown flag and returns 0.
    uint8_t field = (byte >> shift) & 0x03;
    if (field == 3) {
        report_warning(level, at, "%s", scrollbar_warning);
        report_debug(level, at, "Unknown flag: %02x", 3 << shift);
        return 0;
    }
    return field;
}

// A u32 with its progress and debug lines.
status_code read_status_long(const buffer *b, int level, uint32_t at, const char *progress,
                             const char *debug, uint32_t *field) {
    // Reads a four-byte value and logs it. The caller supplies the offset, since the status
    // section's layout is fixed.
    status_code status;
    report_progress(level, at, "%s", progress);
    *field = read_long(b, level, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(level, at, "%s: %08x", debug, *field);
    return STATUS_OK;
}

// The fixed 21-byte layout is: byte 0 initial (2), 1–4 cursor row, 5–8 cursor column, 9 show
// graph, 10 toolbars, 11 scrollbars, 12 unknown (0), 13–16 sheet display size, 17–20 graph display
// size. Unexpected values warn but are not fatal.
status_code read_status_parts(const buffer *b, int level, uint32_t offset,
                              sheet_status_section *s, uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    RETURN_IF_FAILED(read_expected_byte(b, l2, offset, 2,
                                        "byte",
                                        "Sheet status section initial byte unknown value (ignored)"));
    RETURN_IF_FAILED(read_status_long(b, l2, offset + 1, "Going to read the cursor row",
                                      "Cursor row", &s->cursor_row));
    RETURN_IF_FAILED(read_status_long(b, l2, offset + 5, "Going to read the cursor column",
                                      "Cursor column", &s->cursor_column));
    report_progress(l2, offset + 9, "Going to read initially display graph");
    // The length is not read back here; the next field is taken to start one byte later.
    RETURN_IF_FAILED(read_bool(b, l2, offset + 9, nullptr, &s->show_graph));

    report_progress(l2, offset + 10, "Going to read the toolbar status byte");
    uint8_t toolbars = read_byte(b, l2, offset + 10, &status);
    RETURN_IF_FAILED(status);
    for (const toolbar_bit &bit : toolbar_bits) {
        // Each toolbar field is stored as 0 or 1, whatever the position of its bit.
        s->*bit.field = (toolbars & bit.mask) ? 1 : 0;
        report_debug(l2, offset + 10, "%s: %02x", bit.debug, s->*bit.field);
    }
    if (toolbars & 0xF0) {
        report_warning(l2, offset + 10,
                       "Sheet status section toolbar byte flags contains unknown flags (ignored)");
        report_debug(l2, offset + 10, "Unknown flags: %02x", toolbars & 0xF0);
    }

    report_progress(l2, offset + 11, "Going to read the scrollbar status byte");
    uint8_t scrollbars = read_byte(b, l2, offset + 11, &status);
    RETURN_IF_FAILED(status);
    // Bits 0–1 give the horizontal scrollbar and bits 2–3 the vertical one; bits 4–7 are checked
    // separately below.
    s->horizontal_scrollbar = scrollbar_field(l2, offset + 11, scrollbars, 0);
    report_debug(l2, offset + 11, "Show horizontal scrollbar: %02x", s->horizontal_scrollbar);
    s->vertical_scrollbar = scrollbar_field(l2, offset + 11, scrollbars, 2);
    report_debug(l2, offset + 11, "Show vertical scrollbar: %02x", s->vertical_scrollbar);
    if (scrollbars & 0xF0) {
        report_warning(l2, offset + 11, "%s", scrollbar_warning);
        report_debug(l2, offset + 11, "Unknown flags: %02x", scrollbars & 0xF0);
    }

    report_progress(l2, offset + 12, "Going to read an unknown byte (%02x expected)", 0);
    uint8_t unknown = read_byte(b, l2, offset + 12, &status);
    RETURN_IF_FAILED(status);
    if (unknown != 0) {
        report_warning(l2, offset + 12, "Sheet status section unknown byte unknown value (ignored)");
        report_debug(l2, offset + 12, "Unknown byte: %02x", unknown);
    }
    RETURN_IF_FAILED(read_status_long(b, l2, offset + 13, "Going to read sheet display size",
                                      "Sheet display size", &s->sheet_display_size));
    RETURN_IF_FAILED(read_status_long(b, l2, offset + 17, "Going to read graph display size",
                                      "Graph display size", &s->graph_display_size));
    *consumed = 21;
    report_progress(level, offset + 20, "End of sheet status section (total length: %08x)", 21);
    return STATUS_OK;
}

// Lists the offsets in their order in the header. NAME comes last, so its value also counts the
// parts of a header that has no name offset.
enum workbook_part { INFO, FORMULAS, WORKSHEETS, VARIABLES, NAME, WORKBOOK_PART_COUNT };

const char *const workbook_offset_progress[WORKBOOK_PART_COUNT] = {
    "Going to read the offset of the sheet info Section",
    "Going to read the offset of the Formulas List",
    "Going to read the offset of the Worksheet List",
    "Going to read the offset of the Variable List",
    "Going to read the offset of the Name Section",
};

// An initial byte of 4 adds a fifth offset for the name section; any other value, even an unknown
// one, is read as the four-offset form. The header therefore takes 1+4×4=17 or 1+4×5=21 bytes. The
// offsets are used as absolute positions in the buffer.
status_code read_workbook_parts(const buffer *b, int level, uint32_t offset,
                                sheet_workbook_section *w, uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    report_progress(l2, offset, "Going to read the initial byte (%02x or %02x expected)", 2, 4);
    uint8_t initial = read_byte(b, l2, offset, &status);
    RETURN_IF_FAILED(status);
    if (initial != 0x02 && initial != 0x04) {
        report_warning(l2, offset, "Sheet workbook section initial byte unknown value (ignored)");
        report_debug(l2, offset, "Initial byte: %02x", initial);
    }
    bool named = initial == 0x04;
    int part_count = named ? WORKBOOK_PART_COUNT : NAME;
    // Zeroed so that NAME keeps a defined value in the four-offset form, where it is never read.
    uint32_t parts[WORKBOOK_PART_COUNT] = {};
    for (int i = 0; i < part_count; i++) {
        uint32_t at = offset + 1 + 4 * static_cast<uint32_t>(i);
        report_progress(l2, at, "%s", workbook_offset_progress[i]);
        parts[i] = read_long(b, l2, at, &status);
        RETURN_IF_FAILED(status);
        report_debug(l2, at, "Offset: %04x", parts[i]);
    }
    // The parts are read in a different order from their offsets: info, variables, formulas,
    // worksheets, then the name.
    report_progress(l2, parts[INFO], "Going to read the info section");
    RETURN_IF_FAILED(read_sheet_info_section(b, l2, parts[INFO], nullptr, &w->info));
    report_progress(l2, parts[VARIABLES], "Going to read the variables list");
    RETURN_IF_FAILED(read_sheet_variable_list(b, l2, parts[VARIABLES], nullptr, &w->variables));
    report_progress(l2, parts[FORMULAS], "Going to read the formulas list");
    RETURN_IF_FAILED(read_sheet_formula_list(b, l2, parts[FORMULAS], nullptr, &w->formulas));
    report_progress(l2, parts[WORKSHEETS], "Going to read the worksheet list");
    RETURN_IF_FAILED(read_sheet_worksheet_list(b, l2, parts[WORKSHEETS], nullptr, &w->worksheets));
    if (named) {
        report_progress(l2, parts[NAME], "Going to read the name section");
        RETURN_IF_FAILED(read_sheet_name_section(b, l2, parts[NAME], nullptr, &w->name));
    }
    *consumed = named ? 21 : 17;
    report_progress(level, offset + *consumed - 1,
                    "End of sheet workbook section (total length: %08x)", *consumed);
    return STATUS_OK;
}

// The record holds an initial byte, a variable-length integer whose size in bytes comes back as
// indicator, and a flags byte. With an indicator of 2, the flags sit at offset+3 and the record
// takes 2+2=4 bytes.
status_code read_info_parts(const buffer *b, int level, uint32_t offset, sheet_info_section *info,
                            uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    RETURN_IF_FAILED(read_expected_byte(b, l2, offset, 2,
                                        "byte",
                                        "Sheet info section initial byte unknown value (ignored)"));
    report_progress(l2, offset + 1, "Going to read an unknown Xint");
    uint32_t indicator = 0;
    uint32_t value = read_x_length_indicator(b, l2, offset + 1, &indicator, &status);
    RETURN_IF_FAILED(status);
    report_debug(l2, offset + 1, "Value: %d\n", static_cast<int>(value));
    uint32_t at = offset + 1 + indicator;
    report_progress(l2, at, "Going to read the flags byte");
    uint8_t flags = read_byte(b, l2, at, &status);
    RETURN_IF_FAILED(status);
    // Bit 0 is auto recalculation. The remaining bits must be exactly 0x02: flags 0x03 pass
    // silently, while 0x01 warns and logs 00.
    info->auto_recalculation = flags & 1;
    report_debug(l2, at, "Auto recalculation: %02x", info->auto_recalculation);
    if ((flags & 0xFE) != 0x02) {
        report_warning(l2, at, "Sheet Info Section flags byte contains unknown flags (ignored)");
        report_debug(l2, at, "Unknown flags: %02x", flags & 0xFE);
    }
    *consumed = 2 + indicator;
    report_progress(level, at, "End of sheet info section (total length: %08x)", *consumed);
    return STATUS_OK;
}

// An initial byte followed by a string; the record length is 1 plus the bytes read_string reports.
status_code read_name_parts(const buffer *b, int level, uint32_t offset, sheet_name_section *name,
                            uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    RETURN_IF_FAILED(read_expected_byte(b, l2, offset, 2,
                                        "byte",
                                        "Sheet name section initial byte unknown value (ignored)"));
    report_progress(l2, offset + 1, "Going to read the sheet name");
    uint32_t length = 0;
    // The string is released in free_sheet_name_section with free, not delete.
    name->name = read_string(b, l2, offset + 1, &length, &status);
    RETURN_IF_FAILED(status);
    *consumed = 1 + length;
    report_progress(level, offset + *consumed - 1, "End of sheet name section (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result) {
    // The lambda fills the file that read_sheet_record provides. The section table and application
    // id are only needed during the read, so they are freed on both success and failure before the
    // status is returned.
    return read_sheet_record(b, level, offset, "Going to read a sheet file", free_sheet_file,
                           "Reading of Sheet File failed", nullptr, result,
                           [&](sheet_file *file, uint32_t *) {
                               sheet_read r{nullptr, nullptr};
                               status_code status = read_sheet_parts(b, level, offset, file, r);
                               free_application_id_section(r.application);
                               free_section_table_section(r.table);
                               if (status == STATUS_OK)
                                   report_progress(level + 1, offset, "End of Sheet file");
                               return status;
                           });
}

status_code read_sheet_status_section(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, sheet_status_section **result) {
    // Each section reader below pairs its parts reader and its free function with the messages for
    // that section, and leaves the allocation and reporting to read_sheet_record.
    return read_sheet_record(b, level, offset, "Going to read the sheet status section",
                           read_status_parts, free_sheet_status_section,
                           "Reading of Sheet Status Section failed", length, result);
}

status_code read_sheet_workbook_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_workbook_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet workbook section",
                           read_workbook_parts, free_sheet_workbook_section,
                           "Reading of Sheet Workbook Section failed", length, result);
}

status_code read_sheet_info_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_info_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet info section",
                           read_info_parts, free_sheet_info_section,
                           "Reading of Sheet Info Section failed", length, result);
}

status_code read_sheet_name_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_name_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet name section",
                           read_name_parts, free_sheet_name_section,
                           "Reading of Sheet Name Section failed", length, result);
}

// The defaults are: all four toolbars shown, display sizes 1000, and scrollbars 2, a value that
// scrollbar_field passes through unchanged. The cursor and show_graph stay zero.
sheet_status_section *new_empty_sheet_status_section() {
    sheet_status_section *s = new (std::nothrow) sheet_status_section{};
    if (!s) return nullptr;
    s->show_top_sheet_toolbar = s->show_side_sheet_toolbar = 1;
    s->show_top_graph_toolbar = s->show_side_graph_toolbar = 1;
    s->sheet_display_size = s->graph_display_size = 1000;
    s->horizontal_scrollbar = s->vertical_scrollbar = 2;
    return s;
}

sheet_workbook_section *new_empty_sheet_workbook_section() {
    // Only the formula list is created here. The other members stay null until the workbook parts
    // are read.
    sheet_workbook_section *w = new (std::nothrow) sheet_workbook_section{};
    if (!w) return nullptr;
    w->formulas = new_empty_formula_list();
    if (!w->formulas) {
        delete w;
        return nullptr;
    }
    return w;
}

sheet_file *new_empty_sheet_file() {
    sheet_file *file = new (std::nothrow) sheet_file{};
    if (!file) return nullptr;
    // All three parts are attempted before the check, so one failure releases whichever of them
    // did get made through free_sheet_file.
    file->page_layout = new_empty_page_layout_section();
    file->status = new_empty_sheet_status_section();
    file->workbook = new_empty_sheet_workbook_section();
    if (!file->page_layout || !file->status || !file->workbook) {
        free_sheet_file(file);
        return nullptr;
    }
    return file;
}

void free_sheet_file(sheet_file *file) {
    if (!file) return;
    free_page_layout_section(file->page_layout);
    free_sheet_status_section(file->status);
    free_sheet_workbook_section(file->workbook);
    delete file;
}

void free_sheet_status_section(sheet_status_section *section) {
    delete section;
}

// Frees the worksheets, formulas, variables, info and name sections that the workbook owns, then
// the workbook itself.
void free_sheet_workbook_section(sheet_workbook_section *section) {
    if (!section) return;
    free_sheet_worksheet_list(section->worksheets);
    free_formula_list(section->formulas);
    free_sheet_variable_list(section->variables);
    free_sheet_info_section(section->info);
    free_sheet_name_section(section->name);
    delete section;
}

void free_sheet_info_section(sheet_info_section *section) {
    delete section;
}

void free_sheet_name_section(sheet_name_section *section) {
    if (!section) return;
    free(section->name);
    delete section;
}
