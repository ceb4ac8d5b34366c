// Sheet cell layouts: the stored number format and cell layout readers, the
// default layout, copies, sharing between the layouts of a worksheet, its
// lines and its cells, and the lookup of a cell's starting layout.
#include "sheet_cell_layout.h"

#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "layout_codes.h"
#include "reader_support.h"
#include "sheet_line.h"

namespace {

// Ends a reader that fills the caller's record: the length on success; the
// failure warning and a length of 0 otherwise.
status_code end_filling_reader(status_code status, uint32_t *length, uint32_t consumed, int level,
                               uint32_t offset, const char *failure_warning) {
    // On success the caller's consumed count becomes the length; on failure the warning goes one
    // level deeper than the reader's own progress and the length is zeroed, so callers never
    // advance past a record that failed.
    if (status != STATUS_OK) {
        report_warning(level + 1, offset, "%s", failure_warning);
        consumed = 0;
    }
    if (length) *length = consumed;
    return status;
}

// Zero maps to general, and other even values up to 60 are halved (byte 0x0A gives code 5). Odd
// values and values above 60 warn and fall back to general instead of failing the read.
uint8_t decode_numberformat_code(int level, uint32_t offset, uint8_t byte) {
    if (byte == 0) return NUMBERFORMAT_GENERAL;
    if (byte % 2 == 0 && byte <= 60) return byte / 2;
    report_warning(level, offset, "Unknown number format (assumed general)");
    return NUMBERFORMAT_GENERAL;
}

// Reads a fixed three-byte record: the initial byte, the code byte and the decimals byte. A wrong
// initial byte only warns; only a failed byte read ends the reader early.
status_code read_numberformat_parts(const buffer *b, int level, uint32_t offset,
                                    sheet_numberformat *target) {
    status_code status;
    report_progress(level + 1, offset, "Going to read a sheet numberformat");
    report_progress(level + 2, offset, "Going to read the initial byte (%02x expected)", 2);
    uint8_t initial = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    if (initial != 0x02) {
        report_warning(level + 2, offset, "Sheet numberformat initial byte unknown value (ignored)");
        report_debug(level + 2, offset, "Initial byte: %02x", initial);
    }
    report_progress(level + 2, offset + 1, "Going to read the code byte");
    uint8_t code = read_byte(b, level + 2, offset + 1, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 1, "Code: %02x", code);
    target->code = decode_numberformat_code(level + 2, offset + 1, code);
    report_progress(level + 2, offset + 2, "Going to read the number of decimals");
    uint8_t decimals = read_byte(b, level + 2, offset + 2, &status);
    RETURN_IF_FAILED(status);
    // The decimals are stored doubled and the low bit is dropped, so 0x04 gives 2 and 0x05 also
    // gives 2.
    target->decimals = decimals >> 1;
    report_debug(level + 2, offset + 2, "Decimals: %d", target->decimals);
    report_progress(level, offset + 2, "End of sheet number format (total length: %08x)", 3);
    return STATUS_OK;
}

// Makes the borrowed part the layout's own before codes change it.
template <typename Part>
status_code own_part(Part *&part, sheet_cell_layout *&lender, Part *(*clone)(const Part *)) {
    if (!lender) return STATUS_OK;
    Part *copy = clone(part);
    if (!copy) return STATUS_NO_MEMORY;
    part = copy;
    free_sheet_cell_layout(lender);
    lender = nullptr;
    return STATUS_OK;
}

// The flags byte chooses which parts follow the two header bytes, in this order: 0x01 paragraph
// codes, 0x02 character codes, 0x04 number format. Other bits are not checked. For flags 0x05 with
// a 10-byte paragraph list, running goes 2, 12, then 15 after the 3-byte number format.
status_code read_cell_layout_parts(const buffer *b, int level, uint32_t offset,
                                   sheet_cell_layout *target, uint32_t *consumed) {
    status_code status;
    report_progress(level + 1, offset, "Going to read a sheet cell layout");
    report_progress(level + 2, offset, "Going to read the first byte (%02x expected)", 2);
    uint8_t initial = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    if (initial != 0x02) {
        report_warning(level + 2, offset, "Sheet cell layout initial byte unknown value (ignored)");
        report_debug(level + 2, offset, "Initial byte: %02x", initial);
    }
    report_progress(level + 2, offset + 1, "Going to read the default formats flag");
    uint8_t flags = read_byte(b, level + 2, offset + 1, &status);
    RETURN_IF_FAILED(status);
    uint32_t running = 2;
    // Reused by each sub-reader for the bytes it took; only a part whose flag is set adds to
    // running.
    uint32_t length = 0;
    if (flags & 0x01) {
        report_progress(level + 3, offset + running, "Going to read the default paragraph codes");
        // The paragraph must be owned before its codes are read, or the new codes would be written
        // into the lender's shared paragraph layout.
        RETURN_IF_FAILED(own_part(target->paragraph, target->paragraph_lender,
                                  clone_paragraph_layout));
        RETURN_IF_FAILED(read_paragraph_layout_list(b, level + 3, offset + running, &length,
                                                    target->paragraph));
        running += length;
    }
    if (flags & 0x02) {
        report_progress(level + 3, offset + running, "Going to read the default character codes");
        // The same ownership step as for the paragraph, applied to the character part.
        RETURN_IF_FAILED(own_part(target->character, target->character_lender,
                                  clone_character_layout));
        RETURN_IF_FAILED(read_character_layout_list(b, level + 3, offset + running, &length,
                                                    target->character));
        running += length;
    }
    if (flags & 0x04) {
        report_progress(level + 3, offset + running, "Going to read the default number format");
        // The number format is written in place with no ownership step; a derived layout gets its
        // own copy from new_borrowing_layout.
        RETURN_IF_FAILED(read_sheet_numberformat(b, level + 3, offset + running, &length,
                                                 target->numberformat));
        running += length;
    }
    *consumed = running;
    // Reports the offset of the record's last byte, one before the end.
    report_progress(level, offset + running - 1, "End of sheet cell layout (total length: %08x)",
                    running);
    return STATUS_OK;
}

// A layout that borrows both parts of base and has its own number format.
sheet_cell_layout *new_borrowing_layout(sheet_cell_layout *base) {
    // Takes two holds on base, one for each borrowed part. This way each lender pointer is later
    // released on its own by free_sheet_cell_layout or own_part. If either allocation fails, no
    // hold has been taken yet.
    sheet_cell_layout *layout = new (std::nothrow) sheet_cell_layout{};
    if (!layout) return nullptr;
    layout->numberformat = new (std::nothrow) sheet_numberformat{*base->numberformat};
    if (!layout->numberformat) {
        delete layout;
        return nullptr;
    }
    layout->character = base->character;
    layout->character_lender = share_sheet_cell_layout(base);
    layout->paragraph = base->paragraph;
    layout->paragraph_lender = share_sheet_cell_layout(base);
    return layout;
}

// Both lenders still being set means neither part was replaced by codes read from the file.
// Together with an equal code and decimals, this means the read changed nothing relative to base.
bool borrows_everything_from(const sheet_cell_layout *layout, const sheet_cell_layout *base) {
    return layout->character_lender && layout->paragraph_lender &&
           layout->numberformat->code == base->numberformat->code &&
           layout->numberformat->decimals == base->numberformat->decimals;
}

}  // namespace

status_code read_sheet_numberformat(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_numberformat *target) {
    // The length is always 3 on success, because the record has a fixed size.
    return end_filling_reader(read_numberformat_parts(b, level, offset, target), length, 3, level,
                              offset, "Reading of Sheet Number Format failed");
}

status_code read_sheet_cell_layout(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   sheet_cell_layout *target) {
    uint32_t consumed = 0;
    status_code status = read_cell_layout_parts(b, level, offset, target, &consumed);
    return end_filling_reader(status, length, consumed, level, offset,
                              "Reading of sheet cell layout failed");
}

// Builds a layout that borrows from base and reads the stored changes into it. If nothing differs,
// the new layout is freed, which drops its two holds on base, and one fresh hold on base is
// returned instead. Either way the caller owns one hold on *result and must release it with
// free_sheet_cell_layout.
status_code read_derived_sheet_cell_layout(const buffer *b, int level, uint32_t offset,
                                           uint32_t *length, sheet_cell_layout *base,
                                           sheet_cell_layout **result) {
    *result = nullptr;
    sheet_cell_layout *layout = new_borrowing_layout(base);
    if (!layout) {
        report_warning(level + 1, offset, "Reading of sheet cell layout failed");
        if (length) *length = 0;
        return STATUS_NO_MEMORY;
    }
    status_code status = read_sheet_cell_layout(b, level, offset, length, layout);
    if (status != STATUS_OK) {
        free_sheet_cell_layout(layout);
        return status;
    }
    if (borrows_everything_from(layout, base)) {
        // Freeing first keeps base alive: its two holds drop back to where they were before this
        // call, and the share then adds exactly one.
        free_sheet_cell_layout(layout);
        layout = share_sheet_cell_layout(base);
    }
    *result = layout;
    return STATUS_OK;
}

sheet_cell_layout *new_default_sheet_cell_layout() {
    // The defaults are general with 2 decimals. If any part fails to allocate, the partial layout
    // has no lenders, so free_sheet_cell_layout releases only the parts already made.
    sheet_cell_layout *layout = new (std::nothrow) sheet_cell_layout{};
    if (!layout) return nullptr;
    if (!(layout->character = new_default_character_layout()) ||
        !(layout->paragraph = new_default_paragraph_layout()) ||
        !(layout->numberformat = new (std::nothrow) sheet_numberformat{NUMBERFORMAT_GENERAL, 2})) {
        free_sheet_cell_layout(layout);
        return nullptr;
    }
    return layout;
}

// Always produces an independent layout with no lenders, even if source borrowed its parts, so the
// copy can be changed without touching any other layout.
sheet_cell_layout *clone_sheet_cell_layout(const sheet_cell_layout *source) {
    sheet_cell_layout *layout = new (std::nothrow) sheet_cell_layout{};
    if (!layout) return nullptr;
    if (!(layout->character = clone_character_layout(source->character)) ||
        !(layout->paragraph = clone_paragraph_layout(source->paragraph)) ||
        !(layout->numberformat = new (std::nothrow) sheet_numberformat{*source->numberformat})) {
        free_sheet_cell_layout(layout);
        return nullptr;
    }
    return layout;
}

// further_holders counts holders beyond the first, so each share must be matched by one more
// free_sheet_cell_layout call.
sheet_cell_layout *share_sheet_cell_layout(sheet_cell_layout *layout) {
    layout->further_holders++;
    return layout;
}

// For a layout shared twice (further_holders 2), the first two calls only decrement and the third
// destroys it. A borrowed part is not freed directly; instead the hold on its lender is released,
// which may cascade into freeing the lender.
void free_sheet_cell_layout(sheet_cell_layout *layout) {
    if (!layout) return;
    if (layout->further_holders) {
        layout->further_holders--;
        return;
    }
    if (layout->character_lender)
        free_sheet_cell_layout(layout->character_lender);
    else
        free_character_layout(layout->character);
    if (layout->paragraph_lender)
        free_sheet_cell_layout(layout->paragraph_lender);
    else
        free_paragraph_layout(layout->paragraph);
    delete layout->numberformat;
    delete layout;
}

// Row entries are searched before column entries, so a row default wins over a column default for
// the same cell. Within a list the first matching line wins. With no match or empty lists the
// worksheet default is returned. No hold is taken on the returned layout.
sheet_cell_layout *find_default_cell_layout(const list *row_defaults, const list *column_defaults,
                                            sheet_cell_layout *worksheet_default, uint32_t row,
                                            uint32_t column) {
    for (uint32_t i = 0; i < get_list_length(row_defaults); i++) {
        const sheet_line *line = list_at<sheet_line>(row_defaults, i);
        if (line->line == row) return line->layout;
    }
    for (uint32_t i = 0; i < get_list_length(column_defaults); i++) {
        const sheet_line *line = list_at<sheet_line>(column_defaults, i);
        if (line->line == column) return line->layout;
    }
    return worksheet_default;
}
