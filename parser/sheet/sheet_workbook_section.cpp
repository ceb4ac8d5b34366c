// Reader of the Sheet Workbook Section: the offsets of its parts, then the
// info section, variables, formulas, worksheets and (when the initial byte
// says so) the name section, read at those offsets in that order.
#include "sheet/sheet_workbook_section.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"
#include "sheet/sheet_variable.h"
#include "sheet/sheet_worksheet.h"

namespace {

enum workbook_part { INFO, FORMULAS, WORKSHEETS, VARIABLES, NAME, WORKBOOK_PART_COUNT };

const char *const workbook_offset_progress[WORKBOOK_PART_COUNT] = {
    "Going to read the offset of the sheet info Section",
    "Going to read the offset of the Formulas List",
    "Going to read the offset of the Worksheet List",
    "Going to read the offset of the Variable List",
    "Going to read the offset of the Name Section",
};

status_code read_workbook_parts(int level, sheet_workbook_section *w, reader_cursor &c) {
    // Any initial byte other than 0x04 only draws a warning and is read as the layout without a
    // name section.
    cursor_progress(c, "Going to read the initial byte (%02x or %02x expected)", 2, 4);
    uint8_t initial = 0;
    RETURN_IF_FAILED(next_byte(c, &initial));
    if (initial != 0x02 && initial != 0x04) {
        cursor_warning(c, "Sheet workbook section initial byte unknown value (ignored)");
        cursor_debug(c, "Initial byte: %02x", initial);
    }
    bool named = initial == 0x04;
    // An initial byte of 0x02 gives part_count = NAME = 4 offsets, and 0x04 gives all 5. With the
    // initial byte first, that is 1 + 4 × 4 = 17 or 1 + 5 × 4 = 21 bytes.
    int part_count = named ? WORKBOOK_PART_COUNT : NAME;
    // Zero-initialised so that parts[NAME] has a defined value even when its offset is not read.
    uint32_t parts[WORKBOOK_PART_COUNT] = {};
    for (int i = 0; i < part_count; i++) {
        cursor_progress(c, "%s", workbook_offset_progress[i]);
        // The offsets are read in the order of workbook_part, which is the order they are stored
        // in. Both the enum and workbook_offset_progress must keep that order.
        RETURN_IF_FAILED(next_long(c, &parts[i]));
        cursor_debug(c, "Offset: %04x", parts[i]);
    }
    // The parts lie at their offsets, read in this order.
    const buffer *b = c.b;
    int l2 = c.level;
    // Each part is read at its absolute offset with a null length, so its bytes add nothing to
    // this section's length. Variables are read before formulas, which differs from the stored
    // order of the offsets.
    report_progress(l2, parts[INFO], "Going to read the info section");
    RETURN_IF_FAILED(read_sheet_info_section(b, l2, parts[INFO], nullptr, &w->info));
    report_progress(l2, parts[VARIABLES], "Going to read the variables list");
    // Each part's result goes straight into w, so a failure partway leaves the earlier parts
    // already stored in the section.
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

}  // namespace

// Reading is delegated to read_sheet_record, with free_sheet_workbook_section as the release
// function and read_workbook_parts doing the work on the cursor.
status_code read_sheet_workbook_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_workbook_section **result) {
    return read_sheet_record(b, level, offset, "Going to read the sheet workbook section", free_sheet_workbook_section,
                             "Reading of Sheet Workbook Section failed", length, result,
                             [&](auto *record, reader_cursor &c) {
                                 return read_workbook_parts(level, record, c);
                             });
}

sheet_workbook_section *new_empty_sheet_workbook_section() {
    // Value-initialised, so every pointer starts null. Only the formula list is created here; the
    // other parts stay null until they are read.
    sheet_workbook_section *w = new (std::nothrow) sheet_workbook_section{};
    if (!w) return nullptr;
    w->formulas = new_empty_formula_list();
    if (!w->formulas) {
        delete w;
        return nullptr;
    }
    return w;
}

void free_sheet_workbook_section(sheet_workbook_section *section) {
    // A null section is accepted and does nothing.
    if (!section) return;
    free_sheet_worksheet_list(section->worksheets);
    free_formula_list(section->formulas);
    free_sheet_variable_list(section->variables);
    free_sheet_info_section(section->info);
    free_sheet_name_section(section->name);
    delete section;
}
