// A Sheet formula tree written as a spreadsheet shows it, "=SUM(A1:A9)*$B$2":
// functions by the element table's names with their arguments in
// parentheses, infix operators with the parentheses that their precedence
// needs, references in A1 form (relative ones resolved against the cell
// that the formula belongs to, absolute ones with "$"), blocks as "A1:B9",
// string literals quoted, named variables by their names. An element that
// the table does not know is "*UNKNOWN*".
//
// Precedence, from the loosest: OR; AND; NOT (prefix); the comparisons
// = <> < > <= >=; &; + -; * /; the signs + - (prefix); ^. Infix operators
// group from the left, so an operand on the right of an operator of its own
// precedence is parenthesized. A sign before a power and a power of a signed
// operand are parenthesized both ways ("-(2^2)", "(-2)^2"), since
// spreadsheets differ in which of the two binds tighter.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "sheet/formula.h"

// The names of a workbook's variables by number (of variables of one
// number, the first in the list), looked up in time that grows with the
// logarithm of their number.
struct formula_variables {
    std::vector<std::pair<uint32_t, const char *>> by_number;  // sorted by number
};

// variables: a list of sheet_variable, or none.
formula_variables index_formula_variables(const list *variables);

// Appends the formula's text, beginning with "=", in the handheld's code
// page (the bytes of its strings and names as they stand). row and column:
// the cell the formula belongs to. Works without recursion, so any depth of
// tree is written. A variable that has no name there is "*UNKNOWN*".
void append_formula_text(std::string &text, const formula *root,
                         const formula_variables &variables, uint32_t row, uint32_t column);

// A cell position in A1 form: the column letters (A to Z, AA to IV, ...),
// then the row counted from 1; "$" before the absolute parts. A position
// before the grid's first row or column is "#REF!".
void append_cell_name(std::string &text, int32_t row, int32_t column, bool absolute_row = false,
                      bool absolute_column = false);

// The column letters of a column counted from 0.
void append_column_letters(std::string &text, uint32_t column);
