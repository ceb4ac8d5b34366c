// Named variables of a Sheet workbook and its formula list: the variable
// record with its five kinds of value, the readers of the variable list, of
// one variable and of a variable's stored cell reference and cell block,
// and the reader of the workbook's formula list.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "sheet/formula.h"
#include "common/list.h"
#include "common/status.h"

enum sheet_variable_type : uint8_t {
    VARIABLE_TYPE_INTEGER = 0,
    VARIABLE_TYPE_FLOAT = 1,
    VARIABLE_TYPE_STRING = 2,
    VARIABLE_TYPE_CELL_REFERENCE = 3,
    VARIABLE_TYPE_CELL_BLOCK = 4,
};

struct sheet_variable {
    uint32_t number;  // what FORMULA_NAMED_VARIABLE nodes carry
    char *name;       // owned, NUL-terminated raw bytes
    uint8_t type;     // a sheet_variable_type
    union {
        int32_t integer;
        double number;
        char *string;  // owned
        sheet_cell_reference reference;  // every ref absolute, holding the row or column
        sheet_cell_block block;
    } value;
};

status_code read_sheet_variable_list(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, list **result);
status_code read_sheet_variable(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sheet_variable **result);
// Value readers: 9 and 17 bytes.
sheet_cell_reference read_sheet_cell_reference(const buffer *b, int level, uint32_t offset,
                                               uint32_t *length, status_code *status);
sheet_cell_block read_sheet_cell_block_reference(const buffer *b, int level, uint32_t offset,
                                                 uint32_t *length, status_code *status);

// The workbook's formulas, each read with read_formula.
status_code read_sheet_formula_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    list **result);

void free_sheet_variable(sheet_variable *variable);
void free_sheet_variable_contents(sheet_variable *variable);
void free_sheet_variable_list(list *variables);
