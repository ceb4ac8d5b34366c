// The test kit for Sheet files: stored formulas (every marker of the
// formula element table), cell layouts and number formats, cells of every
// kind, row and column defaults, grid sections, worksheets, variables of
// every kind, the status, info, name and workbook sections, and whole Sheet
// files built from plans whose defaults make a small valid file.
//
// API (namespace kit, on top of kit.h and kit_word.h):
//   Formula elements (bytes, concatenated with cat):
//     f_integer f_float f_variable f_string f_cell f_block f_block_varargs
//     f_op(marker)                 an operator or fixed-argument function marker
//     f_vararg(marker, args, close_with_separator, stated_count)
//     ref_word(offset, absolute)   a stored row or column reference
//     stored_formula(elements[, stated_length])   indicator, elements, 0x15
//   numberformat(code, decimals[, initial])        3 stored bytes
//   cell_layout_plan, cell_layout(plan)            a stored cell layout
//   cell_plan and its makers blank_cell integer_cell bool_cell error_cell
//     float_cell string_cell; cell_bytes(plan)
//   line_plan, grid_plan, worksheet_plan           written by sheet_file
//   variable_plan and its makers integer_variable float_variable string_variable
//     reference_variable block_variable; variable_bytes(plan)
//   sheet_status_plan, sheet_status_section(plan)
//   workbook_plan, sheet_plan, sheet_file(plan)    whole files; omit sections by id
//   marker_arguments(marker), every_marker_formulas()   a formula per marker
//   full_sheet()                   a plan with every cell kind, layout and variable kind
//   formula_elements(text, row, column, variables, keep_brackets)
//                                  a formula's stored elements from its text
//   every_element_formula_texts(), bracket_formula_texts(), formula_sheet(texts, keep_brackets)
//   layout_sheet(), far_corner_sheet(), realistic_large_sheet(rows), hostile_sheet_shapes()
//   sheet_seed_files()             seeds for the fuzzer
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"
#include "kit_word.h"

namespace kit {

constexpr uint32_t section_sheet_workbook = 0x1000011D;
constexpr uint32_t section_sheet_status = 0x1000011F;

bytes cat(const std::vector<bytes> &parts);

uint16_t ref_word(int offset, bool absolute);
bytes f_integer(int32_t value);
bytes f_float(double value);
bytes f_variable(uint32_t number);
bytes f_string(const std::string &text);
bytes f_cell(uint16_t row, uint16_t column, uint8_t trailing = 0);
bytes f_block(uint16_t first_row, uint16_t first_column, uint16_t last_row, uint16_t last_column);
bytes f_block_varargs(uint16_t first_row, uint16_t first_column, uint16_t last_row,
                      uint16_t last_column);
bytes f_op(uint8_t marker);
// stated_count: the stored argument count, by default the true one.
bytes f_vararg(uint8_t marker, const std::vector<bytes> &args, bool close_with_separator = false,
               int stated_count = -1);
// The S length indicator (elements + 1 by default), the elements, 0x15.
bytes stored_formula(const bytes &elements, int stated_length = -1);

bytes numberformat(uint8_t code, uint8_t decimals, uint8_t initial = 2);

struct cell_layout_plan {
    uint8_t initial = 2;
    uint8_t extra_flags = 0;  // bits 3 to 7
    std::optional<codes> paragraph;
    std::optional<codes> character;
    std::optional<bytes> numberformat;
};

bytes cell_layout(const cell_layout_plan &plan);

struct cell_plan {
    uint16_t column = 0;
    uint16_t row = 0;
    uint8_t type = 0;
    bytes value;  // stored as it stands
    std::optional<cell_layout_plan> layout;
    std::optional<uint32_t> formula;  // a formula reference: the cell is calculated
    uint8_t position_flags = 0;       // bits 0-1 of the position
    uint8_t low_type_bits = 0;        // bits 0-2 of the type byte
};

cell_plan blank_cell(uint16_t column, uint16_t row);
cell_plan integer_cell(uint16_t column, uint16_t row, int32_t value);
cell_plan bool_cell(uint16_t column, uint16_t row, uint8_t stored);
cell_plan error_cell(uint16_t column, uint16_t row, uint16_t code);
cell_plan float_cell(uint16_t column, uint16_t row, double value);
cell_plan string_cell(uint16_t column, uint16_t row, const std::string &text);
bytes cell_bytes(const cell_plan &plan);

struct line_plan {
    uint32_t line;
    cell_layout_plan layout;
};

struct grid_plan {
    uint8_t first_flags = 0x3F;
    uint8_t second_flags = 0x80;
    uint8_t third = 0x90;
    uint8_t fourth_flags = 0x04;
    uint32_t visible[4] = {0, 0, 20, 8};
    double default_row_height = 0.5;
    std::vector<std::pair<uint32_t, double>> row_heights;
    double default_column_width = 2.0;
    std::vector<std::pair<uint32_t, double>> column_widths;
    uint16_t unknown_word = 0;
    std::vector<uint32_t> row_breaks;
    std::vector<uint32_t> column_breaks;
    bytes zeros = bytes(22, 0);
    uint32_t frozen[4] = {0, 0, 0, 0};  // written when rows or columns are frozen
    bytes trailer{0xFF, 0xFF, 0xFF};
};

bytes grid_section(const grid_plan &plan);

struct worksheet_plan {
    uint8_t initial = 4;
    uint8_t flags = 0;
    cell_layout_plan default_layout;
    std::vector<line_plan> rows;
    std::vector<line_plan> columns;
    std::vector<cell_plan> cells;
    // Cells already stored (cell_bytes of each, or written straight), after
    // those of cells: for sheets of very many cells.
    bytes stored_cells;
    uint32_t stored_cell_count = 0;
    grid_plan grid;
    uint32_t fifth = 0;
};

// Appends the stored form of a blank cell (no layout, no formula) to a
// worksheet's stored cells; with an integer value if given.
void store_cell(worksheet_plan &worksheet, uint16_t column, uint16_t row,
                std::optional<int32_t> integer = std::nullopt);

struct variable_plan {
    std::string name;
    uint8_t marker = 0;
    bytes value;
    uint32_t number = 0;
};

variable_plan integer_variable(const std::string &name, int32_t value, uint32_t number);
variable_plan float_variable(const std::string &name, double value, uint32_t number);
variable_plan string_variable(const std::string &name, const std::string &text, uint32_t number);
variable_plan reference_variable(const std::string &name, uint32_t row, uint32_t column,
                                 uint32_t number);
variable_plan block_variable(const std::string &name, uint32_t first_row, uint32_t first_column,
                             uint32_t last_row, uint32_t last_column, uint32_t number);
bytes variable_bytes(const variable_plan &plan);

struct sheet_status_plan {
    uint8_t initial = 2;
    uint32_t cursor_row = 0;
    uint32_t cursor_column = 0;
    uint8_t show_graph = 0;
    uint8_t toolbars = 0x0F;
    uint8_t scrollbars = 0x0A;
    uint8_t unknown = 0;
    uint32_t sheet_display_size = 1000;
    uint32_t graph_display_size = 1000;
};

bytes sheet_status_section(const sheet_status_plan &plan);

struct workbook_plan {
    uint8_t initial = 2;  // 4 writes the name section
    uint8_t info_flags = 0x03;
    uint32_t info_value = 0;
    std::vector<variable_plan> variables;
    std::vector<bytes> formulas;  // stored formulas
    std::vector<worksheet_plan> worksheets{worksheet_plan{}};
    std::string name = "Sheet1";
};

struct sheet_plan {
    sheet_status_plan status;
    uint32_t application = uid_sheet;
    std::string application_name = "Sheet.app";
    page_layout_plan page;
    workbook_plan workbook;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // more table entries, last
    std::set<uint32_t> omit;
};

bytes sheet_file(const sheet_plan &plan);

// The number of arguments a marker takes: -1 for a variable number, 0 for
// operands and unknown markers.
int marker_arguments(uint8_t marker);
// One stored formula per operator and function marker: integer operands
// 1, 2, ... then the marker; a variable-argument function of an integer and
// a varargs cell block.
std::vector<std::pair<uint8_t, bytes>> every_marker_formulas();

sheet_plan full_sheet();

// Compiles a formula's text as a spreadsheet shows it ("=SUM(A1:A9)*$B$2")
// into its stored elements, for a formula of the cell at row and column
// (counted from 0; relative references count from there, "$" makes a part
// absolute). Precedence and grouping as the formula texts of tavdoc have
// them; the functions by the element table's names, their block arguments
// as varargs blocks when the function takes a variable number; variables
// by the names given. Parentheses group, and with keep_brackets are stored
// as the brackets element too. Throws std::invalid_argument for a text it
// cannot read.
bytes formula_elements(const std::string &text, uint16_t row, uint16_t column,
                       const std::map<std::string, uint32_t> &variables, bool keep_brackets);
// Texts of every operator, operand kind and function, with the fewest
// parentheses that their grouping needs.
std::vector<std::string> every_element_formula_texts();
// Texts whose parentheses are kept as bracket elements.
std::vector<std::string> bracket_formula_texts();
// The cell that formula_sheet gives text i: column B, row i + 2 (counted from 0).
constexpr uint16_t formula_sheet_column = 1;
constexpr uint32_t formula_sheet_row(size_t i) {
    return static_cast<uint32_t>(i + 2);
}
// A sheet of one formula per cell (with the variables Count, Rate and
// Title), cell i holding the number i.
sheet_plan formula_sheet(const std::vector<std::string> &texts, bool keep_brackets);

// Strings in column A, one per character layout code and alignment
// ("Plain", "Bold", "Italic", "Under", "Struck", "Red", "Yellow", "Arial",
// "Courier", "Big", "Right", "Centre", "All"), on a default of 10 points;
// row 5 bold and column E centred by their defaults, with integer cells in
// them (B5 5, E2 6, E5 7); columns 2 cm wide, A 4 cm and C 1 cm.
sheet_plan layout_sheet();
// One integer cell, 1, at IV16384: the grid's far corner.
sheet_plan far_corner_sheet();
// Rows as a handheld's account sheet has them: a label, five amounts, their
// SUM, a note on every fourth.
sheet_plan realistic_large_sheet(uint32_t rows);
// Shapes that a hostile file may take, by name.
std::vector<std::pair<std::string, sheet_plan>> hostile_sheet_shapes();
std::vector<std::pair<std::string, bytes>> sheet_seed_files();

}  // namespace kit
