// The Sheet file reader: the section table, then the status, application id
// (checked against Sheet's), page layout and workbook sections in that order.
#include "sheet/sheet_file.h"

#include <cstdlib>
#include <new>

#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "common/section_id.h"
#include "sheet/sheet_reading.h"
#include "sheet/sheet_variable.h"
#include "sheet/sheet_worksheet.h"

namespace {

enum sheet_section { STATUS_SECTION, APPLICATION, PAGE_LAYOUT, WORKBOOK, PASSWORD };

struct sheet_read {
    section_table_section *table;
    application_id_section *application;
};

status_code read_sheet_parts(const buffer *b, int level, uint32_t offset, sheet_file *file,
                             sheet_read &r) {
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
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, at, 0x10000088,
                                                 "Sheet.app", &r.application));

    at = known[PAGE_LAYOUT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Page layout", "Page layout"));
    RETURN_IF_FAILED(read_page_layout_section(b, level + 2, at, nullptr, &file->page_layout));

    at = known[WORKBOOK].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Sheet Workbook", "Sheet workbook"));
    return read_sheet_workbook_section(b, level + 2, at, nullptr, &file->workbook);
}

struct toolbar_bit {
    uint8_t mask;
    uint8_t sheet_status_section::*field;
    const char *label;
};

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
    cursor_progress(c, "%s", progress);
    RETURN_IF_FAILED(next_long(c, field));
    cursor_debug(c, "%s: %08x", label, *field);
    return STATUS_OK;
}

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
        s->*bit.field = (toolbars & bit.mask) ? 1 : 0;
        cursor_debug(c, "%s: %02x", bit.label, s->*bit.field);
    }
    if (toolbars & 0xF0) {
        cursor_warning(c, "Sheet status section toolbar byte flags contains unknown flags (ignored)");
        cursor_debug(c, "Unknown flags: %02x", toolbars & 0xF0);
    }

    cursor_progress(c, "Going to read the scrollbar status byte");
    uint8_t scrollbars = 0;
    RETURN_IF_FAILED(next_byte(c, &scrollbars));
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

enum workbook_part { INFO, FORMULAS, WORKSHEETS, VARIABLES, NAME, WORKBOOK_PART_COUNT };

const char *const workbook_offset_progress[WORKBOOK_PART_COUNT] = {
    "Going to read the offset of the sheet info Section",
    "Going to read the offset of the Formulas List",
    "Going to read the offset of the Worksheet List",
    "Going to read the offset of the Variable List",
    "Going to read the offset of the Name Section",
};

status_code read_workbook_parts(int level, sheet_workbook_section *w, reader_cursor &c) {
    cursor_progress(c, "Going to read the initial byte (%02x or %02x expected)", 2, 4);
    uint8_t initial = 0;
    RETURN_IF_FAILED(next_byte(c, &initial));
    if (initial != 0x02 && initial != 0x04) {
        cursor_warning(c, "Sheet workbook section initial byte unknown value (ignored)");
        cursor_debug(c, "Initial byte: %02x", initial);
    }
    bool named = initial == 0x04;
    int part_count = named ? WORKBOOK_PART_COUNT : NAME;
    uint32_t parts[WORKBOOK_PART_COUNT] = {};
    for (int i = 0; i < part_count; i++) {
        cursor_progress(c, "%s", workbook_offset_progress[i]);
        RETURN_IF_FAILED(next_long(c, &parts[i]));
        cursor_debug(c, "Offset: %04x", parts[i]);
    }
    // The parts lie at their offsets, read in this order.
    const buffer *b = c.b;
    int l2 = c.level;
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
    report_sheet_end(level, c, "sheet workbook section");
    return STATUS_OK;
}

status_code read_info_parts(int level, sheet_info_section *info, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet info section initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read an unknown Xint");
    uint32_t value = 0;
    RETURN_IF_FAILED(next_x_length_indicator(c, &value));
    cursor_debug(c, "Value: %d\n", static_cast<int>(value));
    cursor_progress(c, "Going to read the flags byte");
    uint8_t flags = 0;
    RETURN_IF_FAILED(next_byte(c, &flags));
    info->auto_recalculation = flags & 1;
    cursor_debug(c, "Auto recalculation: %02x", info->auto_recalculation);
    if ((flags & 0xFE) != 0x02) {
        cursor_warning(c, "Sheet Info Section flags byte contains unknown flags (ignored)");
        cursor_debug(c, "Unknown flags: %02x", flags & 0xFE);
    }
    report_sheet_end(level, c, "sheet info section");
    return STATUS_OK;
}

status_code read_name_parts(int level, sheet_name_section *name, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet name section initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read the sheet name");
    RETURN_IF_FAILED(next_string(c, &name->name));
    report_sheet_end(level, c, "sheet name section");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result) {
    return read_sheet_record(b, level, offset, "Going to read a sheet file", free_sheet_file,
                           "Reading of Sheet File failed", nullptr, result,
                           [&](sheet_file *file, reader_cursor &) -> status_code {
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
    return read_sheet_record(b, level, offset, "Going to read the sheet status section", free_sheet_status_section,
                             "Reading of Sheet Status Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_status_parts(level, record, c);
                             });
}

status_code read_sheet_workbook_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_workbook_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet workbook section", free_sheet_workbook_section,
                             "Reading of Sheet Workbook Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_workbook_parts(level, record, c);
                             });
}

status_code read_sheet_info_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_info_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet info section", free_sheet_info_section,
                             "Reading of Sheet Info Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_info_parts(level, record, c);
                             });
}

status_code read_sheet_name_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_name_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet name section", free_sheet_name_section,
                             "Reading of Sheet Name Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_name_parts(level, record, c);
                             });
}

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
