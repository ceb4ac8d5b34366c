// Formulas of Sheet files: the node types of a formula tree, the row, column,
// cell and block references that formulas carry, the nodes themselves with
// their release routines, and the readers of a stored formula (postfix bytes
// turned into a tree on a stack) and of its references.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"

// A node's type, from the formula element table (formula_table.h): the
// operators 1 to 18, the operands and terminators 19 to 28 and the functions
// 29 to 133 (the function's marker minus 22).
enum formula_type : uint8_t {
    FORMULA_UNKNOWN = 0,
    FORMULA_LESS = 1,
    FORMULA_LESS_EQUAL,
    FORMULA_GREATER,
    FORMULA_GREATER_EQUAL,
    FORMULA_NOT_EQUAL,
    FORMULA_EQUAL,
    FORMULA_ADD,
    FORMULA_SUBTRACT,
    FORMULA_MULTIPLY,
    FORMULA_DIVIDE,
    FORMULA_POWER,
    FORMULA_UNARY_PLUS,
    FORMULA_UNARY_MINUS,
    FORMULA_NOT,
    FORMULA_AND,
    FORMULA_OR,
    FORMULA_CONCATENATE,
    FORMULA_BRACKETS = 18,
    FORMULA_END_OF_FORMULA = 19,
    FORMULA_FLOAT_NUMBER,
    FORMULA_INTEGER_NUMBER,
    FORMULA_NAMED_VARIABLE,
    FORMULA_STRING_LITERAL,
    FORMULA_CELL_REFERENCE,
    FORMULA_CELL_BLOCK,
    FORMULA_CELL_BLOCK_VARARGS,
    FORMULA_OPERAND_SEPARATOR,
    FORMULA_OPERAND_LIST_END = 28,
    FORMULA_FALSE = 29,
    FORMULA_IF,
    FORMULA_TRUE,
    FORMULA_CELL,
    FORMULA_ERRORTYPE,
    FORMULA_ISBLANK,
    FORMULA_ISERR,
    FORMULA_ISERROR,
    FORMULA_ISLOGICAL,
    FORMULA_ISNA,
    FORMULA_ISNONTEXT,
    FORMULA_ISNUMBER,
    FORMULA_ISTEXT,
    FORMULA_N,
    FORMULA_TYPE,
    FORMULA_ADDRESS,
    FORMULA_COLUMN,
    FORMULA_COLUMNS,
    FORMULA_HLOOKUP,
    FORMULA_INDEX,
    FORMULA_INDIRECT,
    FORMULA_LOOKUP,
    FORMULA_OFFSET,
    FORMULA_ROW,
    FORMULA_ROWS,
    FORMULA_VLOOKUP,
    FORMULA_CHAR,
    FORMULA_CODE,
    FORMULA_EXACT,
    FORMULA_FIND,
    FORMULA_LEFT,
    FORMULA_LEN,
    FORMULA_LOWER,
    FORMULA_MID,
    FORMULA_PROPER,
    FORMULA_REPLACE,
    FORMULA_REPT,
    FORMULA_RIGHT,
    FORMULA_STRING,
    FORMULA_T,
    FORMULA_TRIM,
    FORMULA_UPPER,
    FORMULA_VALUE,
    FORMULA_DATE,
    FORMULA_DATEVALUE,
    FORMULA_DAY,
    FORMULA_HOUR,
    FORMULA_MINUTE,
    FORMULA_MONTH,
    FORMULA_NOW,
    FORMULA_SECOND,
    FORMULA_TODAY,
    FORMULA_TIME,
    FORMULA_TIMEVALUE,
    FORMULA_YEAR,
    FORMULA_ABS,
    FORMULA_ACOS,
    FORMULA_ASIN,
    FORMULA_ATAN,
    FORMULA_ATAN2,
    FORMULA_COS,
    FORMULA_DEGREES,
    FORMULA_EXP,
    FORMULA_FACT,
    FORMULA_INT,
    FORMULA_LN,
    FORMULA_LOG10,
    FORMULA_MOD,
    FORMULA_PI,
    FORMULA_RADIANS,
    FORMULA_RAND,
    FORMULA_ROUND,
    FORMULA_SIGN,
    FORMULA_SIN,
    FORMULA_SQRT,
    FORMULA_SUMPRODUCT,
    FORMULA_TAN,
    FORMULA_TRUNC,
    FORMULA_CTERM,
    FORMULA_DDB,
    FORMULA_FV,
    FORMULA_IRR,
    FORMULA_NPV,
    FORMULA_PMT,
    FORMULA_PV,
    FORMULA_RATE,
    FORMULA_SLN,
    FORMULA_SYD,
    FORMULA_TERM,
    FORMULA_COMBIN,
    FORMULA_PERMUT,
    FORMULA_AVERAGE,
    FORMULA_CHOOSE,
    FORMULA_COUNT,
    FORMULA_COUNTA,
    FORMULA_COUNTBLANK,
    FORMULA_MAX,
    FORMULA_MIN,
    FORMULA_PRODUCT,
    FORMULA_STDEVP,
    FORMULA_STDEV,
    FORMULA_SUM,
    FORMULA_SUMSQ,
    FORMULA_VARP,
    FORMULA_VAR = 133,
};

// One row or column reference.
struct sheet_ref {
    int16_t offset;
    uint8_t absolute;  // 1 absolute, 0 relative
};

struct sheet_cell_reference {
    sheet_ref row;
    sheet_ref column;
};

struct sheet_cell_block {
    sheet_cell_reference first;
    sheet_cell_reference last;
};

// One node of a formula tree. The value is a union of its members, so it
// holds the largest of them (a cell block) whatever its type.
struct formula {
    uint8_t type;  // a formula_type
    union {
        int32_t integer;                 // FORMULA_INTEGER_NUMBER
        double number;                   // FORMULA_FLOAT_NUMBER
        uint32_t variable;               // FORMULA_NAMED_VARIABLE: the variable number
        char *string;                    // FORMULA_STRING_LITERAL: owned, NUL-terminated
        sheet_cell_reference reference;  // FORMULA_CELL_REFERENCE
        sheet_cell_block block;          // FORMULA_CELL_BLOCK(_VARARGS)
        list *arguments;                 // operators and functions: a formula_list, owned
    } value;
};

// Whether nodes of the type own an argument list (operators and functions).
bool formula_type_has_arguments(uint8_t type);

// A formula list is a list of formula nodes by value.
list *new_empty_formula_list();
void free_formula(formula *node);
void free_formula_contents(formula *node);
void free_formula_list(list *formulas);

// One stored formula: S length indicator B giving n, then n bytes of
// elements ended by 0x15. Consumed length n + B.
status_code read_formula(const buffer *b, int level, uint32_t offset, uint32_t *length,
                         formula **result);
// An element list that must end with a terminator before end (absolute) and
// leave exactly one node, which is the result.
status_code read_formula_element_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, formula **result, uint32_t end);

// The reference readers fill the caller's record; on failure they set the
// length to 0 and return the status without a failure warning of their own.
status_code read_formula_cell_reference(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_cell_reference *reference);
status_code read_formula_cell_block(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_cell_block *block);
status_code read_sheet_ref(const buffer *b, int level, uint32_t offset, uint32_t *length,
                           sheet_ref *ref);
