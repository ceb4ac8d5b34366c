// Formulas as text: the kit's formulas of every operator, operand kind and
// function, compiled from their text, come back as that text in the TITLE
// of their cell in both HTML types (read by html5lib), with the fewest
// parentheses their grouping needs and with the bracket elements a formula
// keeps; trees that no file gives (unknown elements, references before A1,
// variables without a name, a chain far deeper than any stack) are written
// too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_text.h"
#include "sheet/sheet_variable.h"
#include "kit_sheet.h"
#include "sheet_read_back.h"
#include "sheet_test_support.h"

namespace {

// The TITLE of each formula's cell in both HTML types.
void expect_titles_are_the_texts(const std::vector<std::string> &texts, bool keep_brackets) {
    temporary_directory directory;
    const kit::bytes file = kit::sheet_file(kit::formula_sheet(texts, keep_brackets));
    const std::string html3 = convert_sheet_file(directory, "formulas", file, "HTML3");
    const std::string html4 = convert_sheet_file(directory, "formulas", file, "HTML4");
    const std::vector<read_back_page> pages = read_back_html({html3, html4});
    for (const read_back_page &page : pages) {
        ASSERT_EQ(page.tables.size(), 1u);
        const auto &rows = page.tables[0];
        for (size_t i = 0; i < texts.size(); i++) {
            const size_t row = kit::formula_sheet_row(i) + 1;  // below the column titles
            const size_t column = kit::formula_sheet_column + 1;  // right of the row titles
            ASSERT_LT(row, rows.size());
            ASSERT_LT(column, rows[row].size());
            EXPECT_EQ(rows[row][column].title, texts[i]);
            EXPECT_EQ(rows[row][column].text, std::to_string(i));
        }
    }
}

formula leaf(uint8_t type) {
    formula node{};
    node.type = type;
    return node;
}

formula integer(int32_t value) {
    formula node = leaf(FORMULA_INTEGER_NUMBER);
    node.value.integer = value;
    return node;
}

// An operator or function node of the arguments (moved into its list).
formula node_of(uint8_t type, std::vector<formula> arguments) {
    formula node = leaf(type);
    node.value.arguments = new_empty_formula_list();
    for (formula &argument : arguments) add_list_element(node.value.arguments, &argument);
    return node;
}

std::string text_of(formula root, const list *variables = nullptr, uint32_t row = 0,
                    uint32_t column = 0) {
    std::string text;
    append_formula_text(text, &root, index_formula_variables(variables), row, column);
    free_formula_contents(&root);
    return text;
}

formula reference(int16_t row, bool row_absolute, int16_t column, bool column_absolute) {
    formula node = leaf(FORMULA_CELL_REFERENCE);
    node.value.reference = {{row, static_cast<uint8_t>(row_absolute)},
                            {column, static_cast<uint8_t>(column_absolute)}};
    return node;
}

}  // namespace

TEST(FormulaText, EveryElementPrintsAsItsSourceText) {
    expect_titles_are_the_texts(kit::every_element_formula_texts(), false);
}

TEST(FormulaText, BracketElementsPrintAsTheirSourceText) {
    expect_titles_are_the_texts(kit::bracket_formula_texts(), true);
    // The texts with grouping parentheses only, kept as brackets, print alike.
    expect_titles_are_the_texts(kit::every_element_formula_texts(), true);
}

TEST(FormulaText, UnknownElementsAreWrittenAsUnknown) {
    for (int type : std::initializer_list<int>{FORMULA_UNKNOWN, FORMULA_END_OF_FORMULA, FORMULA_OPERAND_SEPARATOR,
                     FORMULA_OPERAND_LIST_END, 134, 255})
        EXPECT_EQ(text_of(leaf(static_cast<uint8_t>(type))), "=*UNKNOWN*") << type;
    EXPECT_EQ(text_of(node_of(FORMULA_SUM, {leaf(FORMULA_UNKNOWN), integer(1)})),
              "=SUM(*UNKNOWN*,1)");
    EXPECT_EQ(text_of(node_of(FORMULA_ADD, {leaf(200), integer(1)})), "=*UNKNOWN*+1");
}

TEST(FormulaText, VariablesByNameAndUnknownWithoutOne) {
    list *variables = new_list(sizeof(sheet_variable));
    char rate[] = "Rate", empty[] = "", first[] = "First", second[] = "Second";
    const sheet_variable entries[] = {
        {7, rate, VARIABLE_TYPE_INTEGER, {}}, {8, empty, VARIABLE_TYPE_INTEGER, {}},
        {9, first, VARIABLE_TYPE_INTEGER, {}}, {9, second, VARIABLE_TYPE_INTEGER, {}}};
    for (const sheet_variable &v : entries) add_list_element(variables, &v);
    auto variable = [](uint32_t number) {
        formula node = leaf(FORMULA_NAMED_VARIABLE);
        node.value.variable = number;
        return node;
    };
    EXPECT_EQ(text_of(node_of(FORMULA_MULTIPLY, {variable(7), variable(3)}), variables),
              "=Rate**UNKNOWN*");
    EXPECT_EQ(text_of(variable(8), variables), "=*UNKNOWN*");
    EXPECT_EQ(text_of(variable(9), variables), "=First");  // the first of one number
    EXPECT_EQ(text_of(variable(7)), "=*UNKNOWN*");          // no variables at all
    free_list(variables);
}

TEST(FormulaText, ReferencesResolveAgainstTheirCell) {
    // From C3 (row 2, column 2).
    EXPECT_EQ(text_of(reference(-2, false, -2, false), nullptr, 2, 2), "=A1");
    EXPECT_EQ(text_of(reference(1, false, 3, true), nullptr, 2, 2), "=$D4");
    EXPECT_EQ(text_of(reference(0, true, 0, false), nullptr, 2, 2), "=C$1");
    EXPECT_EQ(text_of(reference(-3, false, 0, false), nullptr, 2, 2), "=#REF!");
    EXPECT_EQ(text_of(reference(0, false, -3, false), nullptr, 2, 2), "=#REF!");
    EXPECT_EQ(text_of(reference(-1, true, 0, true), nullptr, 2, 2), "=#REF!");
    formula block = leaf(FORMULA_CELL_BLOCK_VARARGS);
    block.value.block = {{{0, 1}, {0, 1}}, {{5, 0}, {1, 0}}};
    EXPECT_EQ(text_of(block, nullptr, 2, 2), "=$A$1:D8");
}

TEST(FormulaText, ColumnLetters) {
    const std::pair<uint32_t, const char *> columns[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}, {701, "ZZ"},
        {702, "AAA"}, {16383, "XFD"}};
    for (const auto &[column, letters] : columns) {
        std::string text;
        append_column_letters(text, column);
        EXPECT_EQ(text, letters) << column;
    }
}

TEST(FormulaText, SignsAndNegativeNumbersBesidePowers) {
    EXPECT_EQ(text_of(node_of(FORMULA_POWER, {integer(-2), integer(2)})), "=(-2)^2");
    EXPECT_EQ(text_of(node_of(FORMULA_POWER, {integer(2), integer(-2)})), "=2^(-2)");
    EXPECT_EQ(text_of(node_of(FORMULA_SUBTRACT, {integer(1), integer(-2)})), "=1--2");
    EXPECT_EQ(text_of(node_of(FORMULA_UNARY_MINUS,
                              {node_of(FORMULA_POWER, {integer(2), integer(2)})})),
              "=-(2^2)");
}

TEST(FormulaText, AChainDeeperThanAnyStackIsWritten) {
    // The chain's nodes and argument lists lie in two blocks of this test's
    // own: made by the list routines, they would cost the test program a
    // heap of their size, which the peaks of programs that later tests
    // start would count.
    constexpr size_t depth = 300000;
    std::vector<formula> nodes(depth + 1);
    std::vector<list> arguments(depth);
    nodes[depth] = integer(1);
    for (size_t i = 0; i < depth; i++) {
        nodes[i].type = FORMULA_UNARY_MINUS;
        arguments[i] = {1, 1, sizeof(formula), &nodes[i + 1]};
        nodes[i].value.arguments = &arguments[i];
    }
    std::string text;
    append_formula_text(text, &nodes[0], index_formula_variables(nullptr), 0, 0);
    EXPECT_EQ(text, "=" + std::string(depth, '-') + "1");
}
