// Sheet cell layouts: the stored number format and cell layout readers, the
// default layout, copies, sharing between the layouts of a worksheet, its
// lines and its cells, and the lookup of a cell's starting layout.
#include "sheet/sheet_cell_layout.h"

#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_codes.h"
#include "common/reader_support.h"
#include "sheet/sheet_line.h"
#include "sheet/sheet_reading.h"

namespace {

uint8_t decode_numberformat_code(const reader_cursor &c, uint8_t byte) {
    if (byte == 0) return NUMBERFORMAT_GENERAL;
    if (byte % 2 == 0 && byte <= 60) return byte / 2;
    cursor_warning(c, "Unknown number format (assumed general)");
    return NUMBERFORMAT_GENERAL;
}

status_code read_numberformat_parts(int level, sheet_numberformat *target, reader_cursor &c) {
    RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                        "Sheet numberformat initial byte unknown value (ignored)"));
    cursor_progress(c, "Going to read the code byte");
    uint8_t code = 0;
    RETURN_IF_FAILED(next_byte(c, &code));
    cursor_debug(c, "Code: %02x", code);
    target->code = decode_numberformat_code(c, code);
    cursor_progress(c, "Going to read the number of decimals");
    uint8_t decimals = 0;
    RETURN_IF_FAILED(next_byte(c, &decimals));
    target->decimals = decimals >> 1;
    cursor_debug(c, "Decimals: %d", target->decimals);
    report_sheet_end(level, c, "sheet number format");
    return STATUS_OK;
}

status_code read_cell_layout_parts(int level, sheet_cell_layout *target, reader_cursor &c) {
    cursor_progress(c, "Going to read the first byte (%02x expected)", 2);
    uint8_t initial = 0;
    RETURN_IF_FAILED(next_byte(c, &initial));
    if (initial != 0x02) {
        cursor_warning(c, "Sheet cell layout initial byte unknown value (ignored)");
        cursor_debug(c, "Initial byte: %02x", initial);
    }
    cursor_progress(c, "Going to read the default formats flag");
    uint8_t flags = 0;
    RETURN_IF_FAILED(next_byte(c, &flags));
    c.level = level + 3;  // the parts, one level deeper
    if (flags & 0x01) {
        cursor_progress(c, "Going to read the default paragraph codes");
        RETURN_IF_FAILED(next_part(c, apply_paragraph_layout_list, &target->paragraph));
    }
    if (flags & 0x02) {
        cursor_progress(c, "Going to read the default character codes");
        RETURN_IF_FAILED(next_part(c, apply_character_layout_list, &target->character));
    }
    if (flags & 0x04) {
        cursor_progress(c, "Going to read the default number format");
        RETURN_IF_FAILED(next_part(c, read_sheet_numberformat, target->numberformat));
    }
    report_sheet_end(level, c, "sheet cell layout");
    return STATUS_OK;
}

// A layout that holds shares of both parts of base and a number format of
// its own.
sheet_cell_layout *new_sharing_layout(const sheet_cell_layout *base) {
    sheet_cell_layout *layout = new (std::nothrow) sheet_cell_layout{};
    if (!layout) return nullptr;
    layout->numberformat = new (std::nothrow) sheet_numberformat{*base->numberformat};
    if (!layout->numberformat) {
        delete layout;
        return nullptr;
    }
    layout->character = share_character_layout(base->character);
    layout->paragraph = share_paragraph_layout(base->paragraph);
    return layout;
}

bool same_as(const sheet_cell_layout *layout, const sheet_cell_layout *base) {
    return layout->character == base->character && layout->paragraph == base->paragraph &&
           layout->numberformat->code == base->numberformat->code &&
           layout->numberformat->decimals == base->numberformat->decimals;
}

}  // namespace

status_code read_sheet_numberformat(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_numberformat *target) {
    static constexpr reader_texts texts = {"Going to read a sheet numberformat", nullptr,
                                           "Reading of Sheet Number Format failed"};
    return read_into(b, level, offset, texts, length, [&](reader_cursor &c) {
        return read_numberformat_parts(level, target, c);
    });
}

status_code read_sheet_cell_layout(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   sheet_cell_layout *target) {
    static constexpr reader_texts texts = {"Going to read a sheet cell layout", nullptr,
                                           "Reading of sheet cell layout failed"};
    return read_into(b, level, offset, texts, length, [&](reader_cursor &c) {
        return read_cell_layout_parts(level, target, c);
    });
}

status_code read_derived_sheet_cell_layout(const buffer *b, int level, uint32_t offset,
                                           uint32_t *length, sheet_cell_layout *base,
                                           sheet_cell_layout **result) {
    *result = nullptr;
    sheet_cell_layout *layout = new_sharing_layout(base);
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
    if (same_as(layout, base)) {
        free_sheet_cell_layout(layout);
        layout = share_sheet_cell_layout(base);
    }
    *result = layout;
    return STATUS_OK;
}

sheet_cell_layout *new_default_sheet_cell_layout() {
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

sheet_cell_layout *share_sheet_cell_layout(sheet_cell_layout *layout) {
    layout->further_holders++;
    return layout;
}

void free_sheet_cell_layout(sheet_cell_layout *layout) {
    if (!layout) return;
    if (layout->further_holders) {
        layout->further_holders--;
        return;
    }
    free_character_layout(layout->character);
    free_paragraph_layout(layout->paragraph);
    delete layout->numberformat;
    delete layout;
}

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
