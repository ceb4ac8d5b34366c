// Sheet files of chosen shapes: cells of every character layout and
// alignment, a grid with one cell in its far corner, a large sheet as a
// handheld keeps it, and shapes that a hostile file may take (cells out of
// order or all on one place, a grid full of blank cells, formulas nested
// thousands deep, many variables, many cells of one long formula).
#include <string>

#include "kit_sheet.h"

namespace kit {

sheet_plan layout_sheet() {
    sheet_plan plan;
    worksheet_plan &sheet = plan.workbook.worksheets[0];
    sheet.default_layout.character = codes{}.font_size(10);
    // Row 4 (the fifth) bold, column E (the fifth) centred.
    sheet.rows = {{4, {2, 0, std::nullopt, codes{}.bold(), std::nullopt}}};
    sheet.columns = {{4, {2, 0, codes{}.horizontal_justify(1), std::nullopt, std::nullopt}}};
    struct styled {
        const char *text;
        std::optional<codes> paragraph;
        std::optional<codes> character;
    };
    const styled cells[] = {
        {"Plain", std::nullopt, std::nullopt},
        {"Bold", std::nullopt, codes{}.bold()},
        {"Italic", std::nullopt, codes{}.italic()},
        {"Under", std::nullopt, codes{}.underline()},
        {"Struck", std::nullopt, codes{}.strikethrough()},
        {"Red", std::nullopt, codes{}.text_color(255, 0, 0)},
        {"Yellow", std::nullopt, codes{}.background_color(255, 255, 0)},
        {"Arial", std::nullopt, codes{}.font("Arial", 1)},
        {"Courier", std::nullopt, codes{}.font("Courier New", 2)},
        {"Big", std::nullopt, codes{}.font_size(20)},
        {"Right", codes{}.horizontal_justify(2), std::nullopt},
        {"Centre", codes{}.horizontal_justify(1), std::nullopt},
        {"All", codes{}.horizontal_justify(2),
         codes{}.bold().italic().underline().text_color(0, 0, 255).font_size(14)},
    };
    uint16_t row = 0;
    for (const styled &s : cells) {
        cell_plan cell = string_cell(0, row++, s.text);
        if (s.paragraph || s.character)
            cell.layout = cell_layout_plan{2, 0, s.paragraph, s.character, std::nullopt};
        sheet.cells.push_back(cell);
    }
    // Cells that take their row's or column's layout, and one in both.
    sheet.cells.push_back(integer_cell(1, 4, 5));
    sheet.cells.push_back(integer_cell(4, 1, 6));
    sheet.cells.push_back(integer_cell(4, 4, 7));
    sheet.grid.default_column_width = 2.0;
    sheet.grid.column_widths = {{0, 4.0}, {2, 1.0}};
    return plan;
}

sheet_plan far_corner_sheet() {
    sheet_plan plan;
    plan.workbook.worksheets[0].cells = {integer_cell(255, 16383, 1)};
    return plan;
}

sheet_plan realistic_large_sheet(uint32_t rows) {
    sheet_plan plan;
    workbook_plan &wb = plan.workbook;
    worksheet_plan &sheet = wb.worksheets[0];
    sheet.columns = {{0, {2, 0, std::nullopt, codes{}.bold(), std::nullopt}}};
    // Each row: a label, five amounts, their sum, and a note.
    for (uint32_t r = 0; r < rows; r++) {
        const uint16_t row = static_cast<uint16_t>(r);
        sheet.cells.push_back(string_cell(0, row, "Item " + std::to_string(r)));
        for (uint16_t c = 1; c <= 5; c++)
            sheet.cells.push_back(float_cell(c, row, (r * 7 + c) * 0.25));
        cell_plan sum = float_cell(6, row, (r * 35 + 15) * 0.25);
        sum.formula = 0;
        sheet.cells.push_back(sum);
        if (r % 4 == 0) sheet.cells.push_back(string_cell(7, row, "checked"));
    }
    wb.formulas = {stored_formula(formula_elements("=SUM(B1:F1)", 0, 6, {}, false))};
    return plan;
}

std::vector<std::pair<std::string, sheet_plan>> hostile_sheet_shapes() {
    std::vector<std::pair<std::string, sheet_plan>> shapes;
    {  // Cells from IV4096 back to A3697: the writers must sort them.
        sheet_plan plan;
        for (int i = 0; i < 100000; i++)
            store_cell(plan.workbook.worksheets[0], static_cast<uint16_t>(255 - i % 256),
                       static_cast<uint16_t>(4095 - i / 256));
        shapes.push_back({"reversed cells", plan});
    }
    {  // Every cell on one place, IV4096.
        sheet_plan plan;
        for (int i = 0; i < 100000; i++) store_cell(plan.workbook.worksheets[0], 255, 4095, i);
        shapes.push_back({"one place", plan});
    }
    {  // A grid full of blank cells, 4 bytes each.
        sheet_plan plan;
        for (uint16_t row = 0; row < 512; row++)
            for (int column = 0; column < 256; column++)
                store_cell(plan.workbook.worksheets[0], static_cast<uint16_t>(column), row);
        shapes.push_back({"full of blanks", plan});
    }
    {  // Formulas of 8,000 signs, of 4,000 brackets, each a tree thousands deep.
        sheet_plan plan;
        bytes signs = f_integer(1), brackets = f_integer(2);
        for (int i = 0; i < 8000; i++) signs.push_back(0x0D);
        for (int i = 0; i < 4000; i++) brackets.push_back(0x12);
        plan.workbook.formulas = {stored_formula(signs), stored_formula(brackets)};
        cell_plan a = float_cell(0, 0, -1), b = float_cell(1, 0, 2);
        a.formula = 0;
        b.formula = 1;
        plan.workbook.worksheets[0].cells = {a, b};
        shapes.push_back({"deep formulas", plan});
    }
    {  // Many variables and a formula of many variable references.
        sheet_plan plan;
        workbook_plan &wb = plan.workbook;
        for (uint32_t i = 0; i < 50000; i++)
            wb.variables.push_back(integer_variable("V" + std::to_string(i), 1, i));
        std::vector<bytes> args;
        for (uint32_t i = 0; i < 700; i++) args.push_back(f_variable(i * 71));
        wb.formulas = {stored_formula(f_vararg(0x98, args))};
        for (uint16_t row = 0; row < 500; row++) {
            cell_plan cell = integer_cell(0, row, row);
            cell.formula = 0;
            wb.worksheets[0].cells.push_back(cell);
        }
        shapes.push_back({"many variables", plan});
    }
    {  // Many cells of one formula of 255-byte strings of quotes.
        sheet_plan plan;
        workbook_plan &wb = plan.workbook;
        bytes elements = f_string(std::string(255, '"'));
        for (int i = 0; i < 30; i++) elements = cat({elements, f_string(std::string(255, '"')), f_op(0x11)});
        wb.formulas = {stored_formula(elements)};
        for (uint16_t row = 0; row < 50; row++) {
            cell_plan cell = string_cell(0, row, "x");
            cell.formula = 0;
            wb.worksheets[0].cells.push_back(cell);
        }
        shapes.push_back({"long formula in many cells", plan});
    }
    return shapes;
}

}  // namespace kit
