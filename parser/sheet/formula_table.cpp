// The formula element table, one row per known marker: the operators and
// operands by marker, the functions (markers 0x33 to 0x9B, types 29 to 133)
// in marker order. The 256-entry table indexed by marker is built from the
// rows at compile time.
#include "sheet/formula_table.h"

#include <array>

#include "sheet/formula.h"

namespace {

// A short alias that keeps the variable-count rows of function_rows compact.
constexpr int32_t VARIABLE = FORMULA_VARIABLE_ARGUMENTS;

// Rows with an explicit marker, used for operators, operands and terminators whose markers have
// gaps. For example, 0x13, 0x14 and 0x1B stay unknown.
struct marker_row {
    uint8_t marker;
    uint8_t type;
    int32_t arguments;
    const char *name;
};

// For operators, arguments is how many nodes the reader pops from the stack: 2 for binary
// operators, and 1 for unary ones and brackets. Operands and terminators take 0.
constexpr marker_row operator_rows[] = {
    {0x01, FORMULA_LESS, 2, "<"},
    {0x02, FORMULA_LESS_EQUAL, 2, "<="},
    {0x03, FORMULA_GREATER, 2, ">"},
    {0x04, FORMULA_GREATER_EQUAL, 2, ">="},
    {0x05, FORMULA_NOT_EQUAL, 2, "<>"},
    {0x06, FORMULA_EQUAL, 2, "="},
    {0x07, FORMULA_ADD, 2, "+"},
    {0x08, FORMULA_SUBTRACT, 2, "-"},
    {0x09, FORMULA_MULTIPLY, 2, "*"},
    {0x0A, FORMULA_DIVIDE, 2, "/"},
    {0x0B, FORMULA_POWER, 2, "^"},
    {0x0C, FORMULA_UNARY_PLUS, 1, "+"},
    {0x0D, FORMULA_UNARY_MINUS, 1, "-"},
    {0x0E, FORMULA_NOT, 1, "NOT"},
    {0x0F, FORMULA_AND, 2, "AND"},
    {0x10, FORMULA_OR, 2, "OR"},
    {0x11, FORMULA_CONCATENATE, 2, "&"},
    {0x12, FORMULA_BRACKETS, 1, "()"},
    {0x15, FORMULA_END_OF_FORMULA, 0, "End of formula"},
    {0x1F, FORMULA_FLOAT_NUMBER, 0, "Floating point number"},
    {0x20, FORMULA_INTEGER_NUMBER, 0, "Signed integer number"},
    {0x25, FORMULA_NAMED_VARIABLE, 0, "Named variable"},
    {0x26, FORMULA_STRING_LITERAL, 0, "String"},
    {0x27, FORMULA_CELL_REFERENCE, 0, "Cell reference"},
    {0x28, FORMULA_CELL_BLOCK, 0, "Cell block"},
    {0x29, FORMULA_CELL_BLOCK_VARARGS, 0, "Cell block {varargs}"},
    {0x2A, FORMULA_OPERAND_SEPARATOR, 0, "Operand separator"},
    {0x2B, FORMULA_OPERAND_LIST_END, 0, "Operand list end"},
};

// Function rows carry no marker and no type, because both come from the row's position.
struct function_row {
    const char *name;
    int32_t arguments;
};

// Markers 0x33 onwards; the counts are those the stored formulas use
// ("DEGREES" takes none).
constexpr uint8_t first_function_marker = 0x33;
// Row i gets marker 0x33 + i and type FORMULA_FALSE + i. SUM is row 101, so its marker is 0x98 and
// its type is 130. The order must match formula_type exactly, because inserting, removing or
// swapping a row shifts every later marker and type.
constexpr function_row function_rows[] = {
    {"FALSE", 0},      {"IF", 3},         {"TRUE", 0},        {"CELL", 2},
    {"ERRORTYPE", 0},  {"ISBLANK", 1},    {"ISERR", 1},       {"ISERROR", 1},
    {"ISLOGICAL", 1},  {"ISNA", 1},       {"ISNONTEXT", 1},   {"ISNUMBER", 1},
    {"ISTEXT", 1},     {"N", 1},          {"TYPE", 1},        {"ADDRESS", 2},
    {"COLUMN", 1},     {"COLUMNS", 1},    {"HLOOKUP", 3},     {"INDEX", 3},
    {"INDIRECT", 1},   {"LOOKUP", 3},     {"OFFSET", 3},      {"ROW", 1},
    {"ROWS", 1},       {"VLOOKUP", 3},    {"CHAR", 1},        {"CODE", 1},
    {"EXACT", 2},      {"FIND", 3},       {"LEFT", 2},        {"LEN", 1},
    {"LOWER", 1},      {"MID", 3},        {"PROPER", 1},      {"REPLACE", 4},
    {"REPT", 2},       {"RIGHT", 2},      {"STRING", 2},      {"T", 1},
    {"TRIM", 1},       {"UPPER", 1},      {"VALUE", 1},       {"DATE", 3},
    {"DATEVALUE", 1},  {"DAY", 1},        {"HOUR", 1},        {"MINUTE", 1},
    {"MONTH", 1},      {"NOW", 0},        {"SECOND", 1},      {"TODAY", 0},
    {"TIME", 3},       {"TIMEVALUE", 1},  {"YEAR", 1},        {"ABS", 1},
    {"ACOS", 1},       {"ASIN", 1},       {"ATAN", 1},        {"ATAN2", 2},
    {"COS", 1},        {"DEGREES", 0},    {"EXP", 1},         {"FACT", 1},
    {"INT", 1},        {"LN", 1},         {"LOG10", 1},       {"MOD", 2},
    {"PI", 0},         {"RADIANS", 1},    {"RAND", 0},        {"ROUND", 2},
    {"SIGN", 1},       {"SIN", 1},        {"SQRT", 1},        {"SUMPRODUCT", 2},
    {"TAN", 1},        {"TRUNC", 1},      {"CTERM", 3},       {"DDB", 4},
    {"FV", 3},         {"IRR", 2},        {"NPV", 2},         {"PMT", 3},
    {"PV", 3},         {"RATE", 3},       {"SLN", 3},         {"SYD", 4},
    {"TERM", 3},       {"COMBIN", 2},     {"PERMUT", 2},      {"AVERAGE", VARIABLE},
    {"CHOOSE", VARIABLE}, {"COUNT", VARIABLE}, {"COUNTA", VARIABLE}, {"COUNTBLANK", VARIABLE},
    {"MAX", VARIABLE},    {"MIN", VARIABLE},   {"PRODUCT", VARIABLE}, {"STDEVP", VARIABLE},
    {"STDEV", VARIABLE},  {"SUM", VARIABLE},   {"SUMSQ", VARIABLE},   {"VARP", VARIABLE},
    {"VAR", VARIABLE},
};
// Requires exactly 105 rows, 133 - 29 + 1, so a missing or extra row stops the build.
static_assert(sizeof function_rows / sizeof function_rows[0] == FORMULA_VAR - FORMULA_FALSE + 1,
              "one row per function type");

// Every entry starts as FORMULA_UNKNOWN with no arguments. Operator rows then overwrite their own
// markers, and functions fill 0x33 to 0x9B one after another. These two ranges never overlap,
// since the highest operator marker is 0x2B, so the order of the two loops does not matter.
constexpr std::array<formula_element, 256> build_table() {
    std::array<formula_element, 256> table{};
    for (formula_element &element : table) element = {FORMULA_UNKNOWN, 0, "*UNKNOWN*"};
    for (const marker_row &row : operator_rows)
        table[row.marker] = {row.type, row.arguments, row.name};
    uint8_t type = FORMULA_FALSE;
    uint32_t marker = first_function_marker;
    for (const function_row &row : function_rows)
        table[marker++] = {type++, row.arguments, row.name};
    return table;
}

// Built during compilation, and the checks below pin the first and last function markers to their
// types.
constexpr std::array<formula_element, 256> formula_elements = build_table();
static_assert(formula_elements[0x9B].type == FORMULA_VAR, "VAR is the last function");
static_assert(formula_elements[0x98].type == FORMULA_SUM, "SUM's marker");

}  // namespace

// Any byte is a valid index into the 256 entries, so every marker yields an element and unlisted
// ones come back as FORMULA_UNKNOWN. The reference points into the static table and stays valid
// for the whole run.
const formula_element &find_formula_element(uint8_t marker) {
    return formula_elements[marker];
}
