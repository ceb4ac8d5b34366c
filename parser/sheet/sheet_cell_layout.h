// Cell layouts of Sheet files: the number format, the cell layout (a
// character layout, a paragraph layout and a number format), the readers
// that apply a stored number format and a stored cell layout to a layout,
// the default layout, the copy, and the lookup of the layout a cell starts
// from.
//
// Lines and cells mostly take the layout they start from unchanged, and a
// copy for each of them would cost far more memory than the bytes of the
// file: so a layout can be held more than once (share_sheet_cell_layout),
// and a layout built from another holds shares of the character and
// paragraph layouts that its own codes leave alone (share_character_layout,
// share_paragraph_layout); a part that codes change is a copy of its own.
// From outside a layout reads as three parts; free_sheet_cell_layout
// releases it once per holder.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/character_layout.h"
#include "common/list.h"
#include "text/paragraph_layout.h"
#include "common/status.h"

enum sheet_numberformat_code : uint8_t {
    NUMBERFORMAT_GENERAL = 0,  // the formats 1 to 30 have no names
};

struct sheet_numberformat {
    uint8_t code;      // a sheet_numberformat_code, 0 to 30
    uint8_t decimals;  // 0 to 127
};

struct sheet_cell_layout {
    character_layout *character;
    paragraph_layout *paragraph;
    sheet_numberformat *numberformat;

    uint32_t further_holders;  // holders beside the first (see share_sheet_cell_layout)
};

// Decodes a stored number format (3 bytes) into the caller's record.
status_code read_sheet_numberformat(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_numberformat *target);
// Applies a stored cell layout to the caller's layout: the codes lists change
// the fields they name, a number format overwrites both bytes.
status_code read_sheet_cell_layout(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   sheet_cell_layout *target);
// The layout that a stored cell layout at offset makes of base, read as
// read_sheet_cell_layout reads it (the same reports); the parts it does not
// change are shares of base's, and a stored layout that changes nothing
// gives base itself, held once more.
status_code read_derived_sheet_cell_layout(const buffer *b, int level, uint32_t offset,
                                           uint32_t *length, sheet_cell_layout *base,
                                           sheet_cell_layout **result);

// Default character and paragraph layouts, general format with 2 decimals.
sheet_cell_layout *new_default_sheet_cell_layout();
// A deep copy that owns all its parts.
sheet_cell_layout *clone_sheet_cell_layout(const sheet_cell_layout *layout);
// The layout, held once more; release it once more too.
sheet_cell_layout *share_sheet_cell_layout(sheet_cell_layout *layout);
void free_sheet_cell_layout(sheet_cell_layout *layout);

// The layout a cell starts from: the first row line for its row, else the
// first column line for its column, else the worksheet default. Borrowed.
sheet_cell_layout *find_default_cell_layout(const list *row_defaults, const list *column_defaults,
                                            sheet_cell_layout *worksheet_default, uint32_t row,
                                            uint32_t column);
