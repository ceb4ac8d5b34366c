// Formulas: every marker of the element table read into its node with its
// arguments in order, the operand kinds, functions with variable argument
// lists, the sheet references, and corrupt formulas that fail cleanly
// (nesting too deep among them) without leaking or releasing twice.
#include <gtest/gtest.h>

#include <memory>

#include "sheet/formula.h"
#include "sheet/formula_table.h"
#include "kit_sheet.h"
#include "parser_support.h"
#include "trace_support.h"

namespace {

// Deleter that hands a formula tree to free_formula, so each test releases what it read once, even
// when an ASSERT ends the test early; a null root is never passed to it.
struct formula_release {
    void operator()(formula *node) const { free_formula(node); }
};
using formula_ptr = std::unique_ptr<formula, formula_release>;

// Result of one read_formula call: its status, the bytes it consumed and the root node it
// produced, now owned by root.
struct formula_read {
    status_code status;
    uint32_t length;
    formula_ptr root;
};

// Reads a stored formula from offset 0 of a fresh buffer and takes ownership of whatever root the
// reader stored.
formula_read read_stored(const kit::bytes &bytes) {
    buffer_ptr b = make_buffer(bytes);
    formula *root = nullptr;
    // Starts at 99, not 0, so the corrupt cases prove that a failing read resets the length to 0
    // rather than leaving it untouched.
    uint32_t length = 99;
    status_code status = read_formula(b.get(), 0, 0, &length, &root);
    return {status, length, formula_ptr(root)};
}

// Returns the i-th argument node of a function or operator; callers check the list length first,
// since list_at is not bounded here.
const formula &argument(const formula &node, uint32_t i) {
    return *list_at<formula>(node.value.arguments, i);
}

// Markers up to 0x12 carry their own value as the node type, and later markers are shifted down by
// 22: 0x29 (41) gives type 19, the varargs cell block.
uint8_t expected_type(uint8_t marker) {
    return marker <= 0x12 ? marker : static_cast<uint8_t>(marker - 22);
}

}  // namespace

TEST(Formula, EveryOperatorAndFunctionMarkerTakesItsArgumentsInOrder) {
    // Captures at warning level so the last line can require that no marker in the table produced
    // any warning.
    diagnostics_capture capture(MESSAGE_WARNING);
    for (const auto &[marker, stored] : kit::every_marker_formulas()) {
        SCOPED_TRACE(marker);
        formula_read r = read_stored(stored);
        // The scoped trace names the marker, so a failed ASSERT here reports which table entry
        // stopped the loop.
        ASSERT_EQ(r.status, STATUS_OK);
        // The length must equal the whole stored formula, so the reader consumed every byte, end
        // marker included.
        EXPECT_EQ(r.length, stored.size());
        EXPECT_EQ(r.root->type, expected_type(marker));
        EXPECT_TRUE(formula_type_has_arguments(r.root->type));
        // The kit's own count for the marker must agree with the element table, keeping the test
        // data and the parser's table in step.
        int k = kit::marker_arguments(marker);
        EXPECT_EQ(find_formula_element(marker).arguments, k);
        list *args = r.root->value.arguments;
        // A negative count marks a function with a variable argument list; the kit stores these
        // with one integer and one varargs block, so exactly those two nodes must come back.
        if (k < 0) {
            ASSERT_EQ(get_list_length(args), 2u);
            EXPECT_EQ(argument(*r.root, 0).type, FORMULA_INTEGER_NUMBER);
            EXPECT_EQ(argument(*r.root, 1).type, FORMULA_CELL_BLOCK_VARARGS);
            continue;
        }
        ASSERT_EQ(get_list_length(args), static_cast<uint32_t>(k));
        // For a fixed count k the kit stores the integers 1 to k, so argument i holding i + 1
        // shows the operands are taken off in their stored order, not reversed.
        for (int i = 0; i < k; i++) {
            EXPECT_EQ(argument(*r.root, i).type, FORMULA_INTEGER_NUMBER);
            EXPECT_EQ(argument(*r.root, i).value.integer, i + 1);
        }
        EXPECT_EQ(args->capacity, args->count);  // argument lists hold only their nodes
    }
    EXPECT_TRUE(capture.warnings().empty());
}

TEST(Formula, UnknownMarkersAndTheTableNames) {
    // Markers that fall in the gaps of the table, plus 0x00 and 0xFF; each must give the unknown
    // type and the placeholder name.
    for (int marker : {0x00, 0x13, 0x14, 0x16, 0x1E, 0x21, 0x24, 0x2C, 0x32, 0x9C, 0xFF}) {
        EXPECT_EQ(find_formula_element(static_cast<uint8_t>(marker)).type, FORMULA_UNKNOWN);
        EXPECT_STREQ(find_formula_element(static_cast<uint8_t>(marker)).name, "*UNKNOWN*");
    }
    EXPECT_STREQ(find_formula_element(0x0D).name, "-");
    EXPECT_STREQ(find_formula_element(0x29).name, "Cell block {varargs}");
    EXPECT_STREQ(find_formula_element(0x70).name, "DEGREES");
    // DEGREES is listed with an argument count of 0 in the table, and marker 0x9B reads as a
    // variable node.
    EXPECT_EQ(find_formula_element(0x70).arguments, 0);
    EXPECT_EQ(find_formula_element(0x9B).type, FORMULA_VAR);
}

TEST(Formula, OnePlusTwoIsAnAdditionOfTwoIntegers) {
    // Postfix order: both integer operands come before the addition marker 0x07, and all 13 bytes,
    // the end marker 0x15 among them, must be consumed.
    formula_read r = read_stored({0x32, 0x20, 0x01, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00,
                                  0x00, 0x07, 0x15});
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.length, 13u);
    ASSERT_EQ(r.root->type, FORMULA_ADD);
    ASSERT_EQ(get_list_length(r.root->value.arguments), 2u);
    EXPECT_EQ(argument(*r.root, 0).value.integer, 1);
    EXPECT_EQ(argument(*r.root, 1).value.integer, 2);
}

TEST(Formula, OperandsKeepTheirValues) {
    using namespace kit;
    // CHOOSE(-1, 2.5, "ab", var 7, B3 relative, block, varargs block)
    bytes elements = f_vararg(0x8F, {f_integer(-1), f_float(2.5), f_string("ab"), f_variable(7),
                                     f_cell(ref_word(-2, false), ref_word(3, true)),
                                     f_block(1, 2, 300, 4), f_block_varargs(5, 6, 7, 8)});
    // stored_formula wraps the kit's element bytes into the full stored form that read_formula
    // expects.
    formula_read r = read_stored(stored_formula(elements));
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(r.root->type, FORMULA_CHOOSE);
    ASSERT_EQ(get_list_length(r.root->value.arguments), 7u);
    EXPECT_EQ(argument(*r.root, 0).value.integer, -1);
    EXPECT_EQ(argument(*r.root, 1).value.number, 2.5);
    EXPECT_STREQ(argument(*r.root, 2).value.string, "ab");
    EXPECT_EQ(argument(*r.root, 3).value.variable, 7u);
    // ref_word(-2, false) and ref_word(3, true) give a relative row two back and an absolute
    // column three on; each part keeps its own sign and flag.
    const sheet_cell_reference &ref = argument(*r.root, 4).value.reference;
    EXPECT_EQ(ref.row.offset, -2);
    EXPECT_EQ(ref.row.absolute, 0);
    EXPECT_EQ(ref.column.offset, 3);
    EXPECT_EQ(ref.column.absolute, 1);
    // The whole block survives the node's copies into the lists.
    const sheet_cell_block &block = argument(*r.root, 5).value.block;
    // The last row offset of 300 does not fit in a byte, so this also checks that the wider field
    // is kept whole.
    EXPECT_EQ(block.first.row.offset, 1);
    EXPECT_EQ(block.first.column.offset, 2);
    EXPECT_EQ(block.last.row.offset, 300);
    EXPECT_EQ(block.last.column.offset, 4);
    // A varargs block is its own node type, not a plain block, yet it carries the same block
    // value.
    EXPECT_EQ(argument(*r.root, 6).type, FORMULA_CELL_BLOCK_VARARGS);
    EXPECT_EQ(argument(*r.root, 6).value.block.last.column.offset, 8);
}

TEST(Formula, VariableArgumentListsMayEndWithASeparatorAndNest) {
    using namespace kit;
    // trailing = true adds a separator after the last argument; both forms must read as the same
    // two arguments.
    bytes plain = f_vararg(0x98, {f_integer(1), f_integer(2)});
    bytes trailing = f_vararg(0x98, {f_integer(1), f_integer(2)}, true);
    for (const bytes &elements : {plain, trailing}) {
        formula_read r = read_stored(stored_formula(elements));
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.root->type, FORMULA_SUM);
        EXPECT_EQ(get_list_length(r.root->value.arguments), 2u);
    }
    // MAX(SUM(1, 2), -3) : a function inside an argument, and an operator after it.
    bytes nested = f_vararg(0x93, {plain, cat({f_integer(3), f_op(0x0D)})});
    // The second argument is the integer 3 followed by unary minus, so the minus becomes its own
    // node holding 3 instead of being folded into the value.
    formula_read r = read_stored(stored_formula(nested));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(argument(*r.root, 0).type, FORMULA_SUM);
    EXPECT_EQ(argument(*r.root, 1).type, FORMULA_UNARY_MINUS);
    EXPECT_EQ(argument(argument(*r.root, 1), 0).value.integer, 3);
}

TEST(Formula, AFunctionOfNoArgumentsHasAnEmptyList) {
    // Marker 0x77 is PI, a function with no arguments.
    formula_read r = read_stored(kit::stored_formula(kit::f_op(0x77)));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.root->type, FORMULA_PI);
    // A function without arguments still gets an allocated list, just an empty one, so users of
    // the node need no null check.
    ASSERT_NE(r.root->value.arguments, nullptr);
    EXPECT_EQ(get_list_length(r.root->value.arguments), 0u);
}

TEST(Formula, CorruptFormulasFailCleanly) {
    using namespace kit;
    // One malformed input: its label, its bytes, the status it must return and a line its messages
    // must contain.
    struct corrupt_case {
        const char *what;
        bytes stored;
        status_code status;
        const char *shown;  // a line the trace must hold
    };
    bytes sum = f_vararg(0x98, {f_integer(1), f_integer(2)});
    // Copies the good SUM and changes the byte three from its end to the MAX marker 0x93; the
    // reader compares that repeated marker with the one that opened the list and reports the
    // mismatch.
    bytes wrong_repeat = sum;
    wrong_repeat[wrong_repeat.size() - 3] = 0x93;
    // Opens a SUM list and then meets the end marker 0x15 where the list should be closed.
    bytes unclosed = cat({f_op(0x98), f_integer(1), f_op(0x15)});
    // The statuses are not all alike: a stack short of operands gives STATUS_FAILED, a cut-off
    // read gives STATUS_BAD_DATA, and the structural checks give STATUS_NO_MEMORY.
    const corrupt_case cases[] = {
        {"an operator short of operands", stored_formula(cat({f_integer(1), f_op(0x07)})),
         STATUS_FAILED, "Reading of formula element list failed"},
        {"a function short of operands, after popping some",
         stored_formula(cat({f_integer(1), f_integer(2), f_op(0x34)})), STATUS_FAILED,
         "Reading of formula failed"},
        {"two operands and no operator", stored_formula(cat({f_integer(1), f_integer(2)})),
         STATUS_NO_MEMORY, "More than one item left on the stack (2)"},
        {"an empty formula", stored_formula({}), STATUS_NO_MEMORY,
         "More than one item left on the stack (0)"},
        {"an unknown marker", stored_formula(cat({f_integer(1), f_op(0x13)})), STATUS_NO_MEMORY,
         "Unknown formula marker found!"},
        {"a stated count that is wrong", stored_formula(f_vararg(0x98, {f_integer(1), f_integer(2)}, false, 3)),
         STATUS_NO_MEMORY, "Read 2 arguments, but formula says there are 3"},
        {"a wrong repeated marker", stored_formula(wrong_repeat), STATUS_NO_MEMORY,
         "Expected marker 98, found 93"},
        {"an argument list not closed", stored_formula(unclosed), STATUS_NO_MEMORY,
         "Found unexpected marker 15"},
        {"no terminator before the end",
         cat({writer{}.s_indicator(3).data, f_integer(1), {0x15}}), STATUS_NO_MEMORY,
         "Expected end: 0004, found end: 0006"},
        {"an end marker that is not 0x15",
         cat({writer{}.s_indicator(6).data, f_integer(1), {0x2B}}), STATUS_NO_MEMORY,
         "Expected marker: 15, found byte: 2b"},
        {"the end marker before the stated end",
         cat({writer{}.s_indicator(7).data, f_integer(1), {0x15, 0x00}}), STATUS_NO_MEMORY,
         "Expected end: 0008, found end: 0007"},
        {"a value cut off by the end of the file", bytes{0x1A, 0x20, 0x01, 0x00},
         STATUS_BAD_DATA, "Reading of formula failed"},
    };
    // Every case must leave no root and a zero length, and the final warning is always the general
    // one, whatever inner step failed first.
    for (const corrupt_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so a line left by an earlier case cannot satisfy
        // contains.
        diagnostics_capture capture;
        formula_read r = read_stored(c.stored);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.root, nullptr);
        EXPECT_EQ(r.length, 0u);
        EXPECT_TRUE(capture.contains(c.shown)) << c.shown;
        EXPECT_EQ(warning_texts(capture).back(), "Reading of formula failed");
    }
}

TEST(Formula, NestingOfFunctionsIsBounded) {
    using namespace kit;
    // Wraps the integer 1 in depth SUM calls of one argument each, so depth is the number of
    // nested functions.
    auto nested_sums = [](int depth) {
        bytes elements = f_integer(1);
        for (int i = 0; i < depth; i++) elements = f_vararg(0x98, {elements});
        return stored_formula(elements);
    };
    {
        diagnostics_capture capture(MESSAGE_WARNING);
        // 64 nested functions still read, matching the limit text "more than 64", so 64 is the
        // deepest accepted.
        formula_read r = read_stored(nested_sums(64));
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.root->type, FORMULA_SUM);
    }
    // The deepest a formula's bytes allow: about a thousand nested sums.
    diagnostics_capture capture(MESSAGE_WARNING);
    // 1000 levels fail with STATUS_BAD_DATA and no root, after the depth message.
    formula_read r = read_stored(nested_sums(1000));
    EXPECT_EQ(r.status, STATUS_BAD_DATA);
    EXPECT_EQ(r.root, nullptr);
    EXPECT_TRUE(capture.contains("Formula nested too deeply (more than 64 functions)"));
}

TEST(Formula, ALongChainOfOperatorsIsReadAndReleased) {
    using namespace kit;
    bytes elements = f_integer(5);
    // 8000 unary minus markers after one integer build a chain 8000 nodes deep; the depth limit on
    // functions does not reject this operator chain, and formula_release frees it at the end of
    // the test.
    for (int i = 0; i < 8000; i++) elements.push_back(0x0D);
    formula_read r = read_stored(stored_formula(elements));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.root->type, FORMULA_UNARY_MINUS);
}

TEST(Formula, SheetRefsDecodeSignAndAbsoluteFlag) {
    struct ref_case {
        uint16_t word;
        int offset;
        uint8_t absolute;
    };
    // Bit 15 gives the sign, bit 14 the absolute flag and the low 14 bits the size: 0xFFFF is
    // -16383 absolute, and 0x8000 is a negative zero that still reads as 0.
    for (const ref_case &c : {ref_case{0x8005, -5, 0}, {0x4003, 3, 1}, {0xC000, 0, 1},
                              {0x8000, 0, 0}, {0x3FFF, 16383, 0}, {0xFFFF, -16383, 1}}) {
        buffer_ptr b = make_buffer(kit::writer{}.u16(c.word).data);
        sheet_ref ref{};
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_ref(b.get(), 0, 0, &length, &ref), STATUS_OK);
        EXPECT_EQ(ref.offset, c.offset) << std::hex << c.word;
        EXPECT_EQ(ref.absolute, c.absolute) << std::hex << c.word;
        EXPECT_EQ(length, 2u);
    }
}

TEST(Formula, ATrailingByteAfterACellReferenceOnlyWarns) {
    // Two reference words, row first (0x4001, 1, absolute) then column (0x8002, -2), followed by
    // one extra byte.
    buffer_ptr b = make_buffer({0x01, 0x40, 0x02, 0x80, 0x01});
    diagnostics_capture capture;
    sheet_cell_reference ref{};
    uint32_t length = 0;
    ASSERT_EQ(read_formula_cell_reference(b.get(), 0, 0, &length, &ref), STATUS_OK);
    // All five bytes count as consumed; the extra byte is reported but does not fail the read.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Unknown byte in cell reference (ignored"});
    EXPECT_TRUE(capture.contains("Trailing byte: 01"));
    EXPECT_EQ(ref.row.offset, 1);
    EXPECT_EQ(ref.column.offset, -2);
    // Cut short: the length is 0 and no warning of its own.
    buffer_ptr cut = make_buffer({0x01, 0x40, 0x02});
    diagnostics_capture cut_capture;
    EXPECT_EQ(read_formula_cell_reference(cut.get(), 0, 0, &length, &ref), STATUS_BAD_DATA);
    EXPECT_EQ(length, 0u);
}
