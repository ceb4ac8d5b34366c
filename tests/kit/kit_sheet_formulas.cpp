// Formulas of Sheet files from their text as a spreadsheet shows it: a
// small compiler from "=SUM(A1:A9)*$B$2" to the stored postfix elements,
// with the operators' precedence, the function names of the element table,
// references relative to the cell that the formula belongs to, and
// variables by name; and the kit's formula texts of every element.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kit_sheet.h"

namespace kit {

namespace {

// The function names of markers 0x33 to 0x9B, in marker order.
const char *const function_names[] = {
    "FALSE", "IF", "TRUE", "CELL", "ERRORTYPE", "ISBLANK", "ISERR", "ISERROR", "ISLOGICAL",
    "ISNA", "ISNONTEXT", "ISNUMBER", "ISTEXT", "N", "TYPE", "ADDRESS", "COLUMN", "COLUMNS",
    "HLOOKUP", "INDEX", "INDIRECT", "LOOKUP", "OFFSET", "ROW", "ROWS", "VLOOKUP", "CHAR", "CODE",
    "EXACT", "FIND", "LEFT", "LEN", "LOWER", "MID", "PROPER", "REPLACE", "REPT", "RIGHT", "STRING",
    "T", "TRIM", "UPPER", "VALUE", "DATE", "DATEVALUE", "DAY", "HOUR", "MINUTE", "MONTH", "NOW",
    "SECOND", "TODAY", "TIME", "TIMEVALUE", "YEAR", "ABS", "ACOS", "ASIN", "ATAN", "ATAN2", "COS",
    "DEGREES", "EXP", "FACT", "INT", "LN", "LOG10", "MOD", "PI", "RADIANS", "RAND", "ROUND", "SIGN",
    "SIN", "SQRT", "SUMPRODUCT", "TAN", "TRUNC", "CTERM", "DDB", "FV", "IRR", "NPV", "PMT", "PV",
    "RATE", "SLN", "SYD", "TERM", "COMBIN", "PERMUT", "AVERAGE", "CHOOSE", "COUNT", "COUNTA",
    "COUNTBLANK", "MAX", "MIN", "PRODUCT", "STDEVP", "STDEV", "SUM", "SUMSQ", "VARP", "VAR"};
// The table must hold exactly one name for each marker from 0x33 through 0x9B, 105 in all, because
// primary and every_element_formula_texts both turn an index i into the marker 0x33 + i. Adding or
// removing a name without changing the range stops the build here.
static_assert(sizeof function_names / sizeof *function_names == 0x9B - 0x33 + 1);

// One binary operator. It holds its spelling in the text, the marker that is written after both of
// its operands, and its precedence. A larger precedence binds tighter, and expression only takes
// an operator whose precedence is above the level it was called with.
struct infix_operator {
    const char *text;
    uint8_t marker;
    int precedence;
};

// Longer texts first, so that "<=" is not read as "<".
const infix_operator infix_operators[] = {
    {" AND ", 0x0F, 2}, {" OR ", 0x10, 1}, {"<=", 0x02, 4}, {">=", 0x04, 4}, {"<>", 0x05, 4},
    {"<", 0x01, 4},     {">", 0x03, 4},    {"=", 0x06, 4},  {"&", 0x11, 5},  {"+", 0x07, 6},
    {"-", 0x08, 6},     {"*", 0x09, 7},    {"/", 0x0A, 7},  {"^", 0x0B, 9},
};

// The operand of NOT is parsed at level 3. It takes in comparisons (4) and anything tighter, but
// stops before AND (2) and OR (1). So "NOT A1=1 AND B1" compiles as (NOT (A1=1)) AND B1.
constexpr int precedence_not = 3;
// The operand of a sign is parsed at level 8, so only ^ (9) binds inside it. "-2^2" compiles as
// -(2^2), so the power comes before the negation.
constexpr int precedence_sign = 8;

// A recursive-descent parser that reads text once, left to right. The position at is advanced only
// by the take, reference, number, string and name steps. row and column are the formula's own
// cell, used to make references relative. variables maps names to the numbers that f_variable
// stores. keep_brackets decides whether parentheses leave a 0x12 marker. Each parsing method
// returns the postfix elements for exactly the text it consumed.
struct compiler {
    const std::string &text;
    size_t at = 0;
    uint16_t row, column;
    const std::map<std::string, uint32_t> &variables;
    bool keep_brackets;

    // The error names the whole text and the current offset. Because of [[noreturn]], callers can
    // go on straight after a failed check.
    [[noreturn]] void fail(const std::string &what) const {
        throw std::invalid_argument("formula \"" + text + "\" at " + std::to_string(at) + ": " + what);
    }
    // Consumes the word only when it matches in full at the position. On a mismatch, at stays
    // where it was.
    bool take(const char *word) {
        const size_t n = strlen(word);
        if (text.compare(at, n, word) != 0) return false;
        at += n;
        return true;
    }
    // Returns '\0' at the end of the text, so the character loops stop there without a separate
    // bounds test.
    char peek() const { return at < text.size() ? text[at] : '\0'; }

    // A row or column reference word: absolute, or relative to the cell.
    uint16_t ref(int value, bool absolute, int own) const {
        // A relative value is stored as the distance from the formula's own cell. For example, row
        // 3 ("A3", zero-based 2) in a formula of zero-based row 5 passes 2 - 5 = -3 to ref_word.
        return ref_word(absolute ? value : value - own, absolute);
    }

    // A reference "$B$2" at the position, if there is one there.
    bool reference(uint16_t *row_word, uint16_t *column_word) {
        // start is kept so that any rejection below can restore at. primary then goes on to read
        // the same text as a function or variable name.
        const size_t start = at;
        const bool absolute_column = take("$");
        int letters = 0, column_number = 0;
        // Letters count in base 26 with A as 1. "IV" gives 9*26+22 = 256, which becomes column
        // word 255 after the minus one below. A fourth letter stops the counting, but the loop
        // still consumes it.
        while (isupper(static_cast<unsigned char>(peek()))) {
            // A name longer than three letters is no column (and is not counted).
            if (++letters <= 3) column_number = column_number * 26 + (text[at] - 'A' + 1);
            at++;
        }
        // Up to five row digits are counted. "16384" gives 16384, which becomes row 16383 once it
        // is made zero-based.
        const bool absolute_row = take("$");
        int digits = 0, row_number = 0;
        while (isdigit(static_cast<unsigned char>(peek()))) {
            if (++digits <= 5) row_number = row_number * 10 + (text[at] - '0');
            at++;
        }
        // Rejected when there are no letters, more than three letters, no digits, more than five
        // digits, a letter or digit straight after, or a "(" after. So "LOG10(" stays a function
        // call and "Rate" stays a variable. Accepted numbers are made zero-based before ref, so
        // "A1" is column 0, row 0.
        if (letters == 0 || letters > 3 || digits == 0 || digits > 5 || isalnum(static_cast<unsigned char>(peek())) ||
            peek() == '(') {
            at = start;
            return false;
        }
        *column_word = ref(column_number - 1, absolute_column, column);
        *row_word = ref(row_number - 1, absolute_row, row);
        return true;
    }

    // Scans digits, '.', 'E', and a sign only when it directly follows E. So "1E+15" is one
    // number, while in "2+3" the scan stops at '+'. A leading sign never reaches this point,
    // because primary treats it as a unary operator.
    bytes number() {
        const size_t start = at;
        while (isdigit(static_cast<unsigned char>(peek())) || peek() == '.' || peek() == 'E' ||
               ((peek() == '+' || peek() == '-') && at > start && text[at - 1] == 'E'))
            at++;
        const std::string digits = text.substr(start, at - start);
        // Only plain digit strings that fit INT32_MAX become integer elements. "2147483648" and
        // "1.5" both go on to the float element, and "=-2147483647" becomes a sign applied to the
        // integer 2147483647.
        if (digits.find_first_of(".E") == std::string::npos) {
            const long long value = std::stoll(digits);
            if (value <= INT32_MAX) return f_integer(static_cast<int32_t>(value));
        }
        return f_float(std::strtod(digits.c_str(), nullptr));
    }

    // Called with at on the opening quote. Two quotes in a row stand for one quote in the value,
    // so "say ""hi""" yields say "hi". Reaching the end of the text without a closing quote fails.
    bytes string_literal() {
        std::string value;
        for (at++;; at++) {
            if (at >= text.size()) fail("string not closed");
            if (text[at] == '"') {
                if (peek_at(at + 1) != '"') break;
                at++;
            }
            value += text[at];
        }
        // Steps past the closing quote, which the loop found but did not consume.
        at++;
        return f_string(value);
    }
    // Like peek, but at any offset, so the check for a doubled quote can look one character ahead
    // without reading past the end.
    char peek_at(size_t i) const { return i < text.size() ? text[i] : '\0'; }

    // A function's arguments after its "(", up to and with its ")".
    std::vector<bytes> arguments(bool varargs) {
        // An empty list "()" gives no arguments. Each argument is a full expression at level 0, so
        // commas end it. The varargs flag goes only to the argument's first operand, which is
        // where a block such as "B1:C3" can receive marker 0x29.
        std::vector<bytes> args;
        if (take(")")) return args;
        for (;;) {
            args.push_back(expression(0, varargs));
            if (take(")")) return args;
            if (!take(",")) fail("',' or ')' expected");
        }
    }

    // The order of the tests matters. "(" comes first. "NOT " is matched before any name scan, so
    // NOT is never looked up as a variable. "-" and "+" are read as signs, because primary is only
    // reached where an operand is expected. References are tried before names, so "A1" is a cell
    // and "Rate" falls through to the name lookup.
    bytes primary(bool varargs_argument) {
        if (take("(")) {
            bytes inner = expression(0, false);
            if (!take(")")) fail("')' expected");
            // With keep_brackets, the 0x12 marker follows the inner postfix, so "(A1)" gives the
            // A1 element and then 0x12. Without it, the brackets leave no trace and only the
            // postfix order records the grouping.
            return keep_brackets ? cat({inner, f_op(0x12)}) : inner;
        }
        // The trailing space is part of the match. "NOT(A1)" is therefore read as a call to a
        // function named NOT, which fails as unknown.
        if (take("NOT ")) return cat({expression(precedence_not, false), f_op(0x0E)});
        // A sign applies to whatever primary reads next, so "A1--5" is A1 minus (minus 5), and
        // "--A1" emits two 0x0D markers after A1.
        if (take("-")) return cat({expression(precedence_sign, false), f_op(0x0D)});
        if (take("+")) return cat({expression(precedence_sign, false), f_op(0x0C)});
        if (peek() == '"') return string_literal();
        if (isdigit(static_cast<unsigned char>(peek()))) return number();
        uint16_t r1, c1;
        if (reference(&r1, &c1)) {
            // A single cell is marker 0x27, then the row word, the column word and a zero byte. A
            // block repeats that triple for its second corner.
            if (!take(":")) return writer{}.u8(0x27).u16(r1).u16(c1).u8(0).data;
            uint16_t r2, c2;
            // After ':' a second reference is required, so "A1:" or "A1:Rate" fails instead of
            // falling back to something else.
            if (!reference(&r2, &c2)) fail("block end expected");
            return writer{}
                .u8(varargs_argument ? 0x29 : 0x28)
                .u16(r1).u16(c1).u8(0)
                .u16(r2).u16(c2).u8(0)
                .data;
        }
        // A name may hold letters, digits and '_'. It cannot start with a digit, because number
        // has already taken those. An empty name means the current character starts no operand, as
        // with ")" or the end of the text.
        size_t start = at;
        while (isalnum(static_cast<unsigned char>(peek())) || peek() == '_') at++;
        const std::string name = text.substr(start, at - start);
        if (name.empty()) fail("operand expected");
        // A "(" directly after the name makes it a function call; a space in between turns it into
        // a variable lookup. The name is matched exactly against the table, and its index gives
        // the marker: "IF" at index 1 is 0x34, and "SUM" at index 101 is 0x98. A negative count
        // from marker_arguments selects the variable-argument element form.
        if (take("(")) {
            for (uint8_t i = 0; i < sizeof function_names / sizeof *function_names; i++) {
                if (name != function_names[i]) continue;
                const uint8_t marker = static_cast<uint8_t>(0x33 + i);
                const int count = marker_arguments(marker);
                std::vector<bytes> args = arguments(count < 0);
                if (count < 0) return f_vararg(marker, args);
                if (static_cast<int>(args.size()) != count) fail(name + ": wrong argument count");
                // Fixed-count functions are stored in postfix order: every argument's elements in
                // order, then the function marker.
                return cat({cat(args), f_op(marker)});
            }
            fail("unknown function " + name);
        }
        // Any other name must be a key of variables, matched case-sensitively. It compiles to
        // f_variable with that key's number.
        auto variable = variables.find(name);
        if (variable == variables.end()) fail("unknown variable " + name);
        return f_variable(variable->second);
    }

    // Operands and operators binding tighter than the precedence given.
    bytes expression(int precedence, bool varargs_argument) {
        // This is precedence climbing. It reads one operand, then keeps taking operators that bind
        // tighter than the given level. For "A1-B1-C1" at level 0, the right operand of the first
        // '-' is parsed at level 6 and stops before the second '-'. That gives A1 B1 - C1 -, so
        // equal operators, '^' included, group from the left.
        bytes left = primary(varargs_argument);
        for (;;) {
            const infix_operator *found = nullptr;
            for (const infix_operator &op : infix_operators) {
                // Operators are tried in table order and the first match wins. AND and OR need a
                // space on each side, so "A1 AND B1" matches but "A1AND B1" does not.
                if (text.compare(at, strlen(op.text), op.text) == 0) {
                    found = &op;
                    break;
                }
            }
            // An operator too weak for this level is left unconsumed. The caller's loop at a lower
            // level then finds it again and applies it there.
            if (found == nullptr || found->precedence <= precedence) return left;
            at += strlen(found->text);
            // Left-grouping: the right operand binds tighter than the operator.
            bytes right = expression(found->precedence, false);
            left = cat({left, right, f_op(found->marker)});
        }
    }
};

}  // namespace

// row and column are the zero-based cell that the formula belongs to. Relative references are
// measured from that cell, so it must be the same place where the formula is stored.
bytes formula_elements(const std::string &text, uint16_t row, uint16_t column,
                       const std::map<std::string, uint32_t> &variables, bool keep_brackets) {
    compiler c{text, 0, row, column, variables, keep_brackets};
    // The text must begin with "=" and must be consumed completely. A stray token such as the "B1"
    // in "=A1 B1" is not an operator, so it ends the expression and fails the end check below.
    if (!c.take("=")) c.fail("'=' expected");
    bytes elements = c.expression(0, false);
    if (c.at != text.size()) c.fail("end expected");
    return elements;
}

// Returns one text per operator, then precedence and grouping cases, then each kind of operand
// (including the largest references "IV16384" and the variables of formula_sheet), and finally one
// call of every function in the table.
std::vector<std::string> every_element_formula_texts() {
    std::vector<std::string> texts = {
        // Operators, each alone and where precedence needs parentheses.
        "=A1<B1", "=A1<=B1", "=A1>B1", "=A1>=B1", "=A1<>B1", "=A1=B1", "=A1+B1", "=A1-B1",
        "=A1*B1", "=A1/B1", "=A1^B1", "=+A1", "=-A1", "=NOT A1", "=A1 AND B1", "=A1 OR B1",
        "=A1&B1",
        "=(A1+B1)*C1", "=A1-(B1-C1)", "=A1-B1-C1", "=A1/(B1*C1)", "=-(2^2)", "=(-2)^2", "=2^(-1)",
        "=A1^B1^C1", "=A1^(B1^C1)", "=NOT A1=1 AND B1", "=NOT (A1 AND B1)", "=(A1 OR B1) AND C1",
        "=A1 OR B1 AND C1", "=A1&B1+1", "=(A1&B1)+1", "=A1*-B1", "=A1--5", "=--A1",
        "=A1=B1=C1", "=A1=(B1=C1)",
        // Operands: numbers, strings, references of every kind, blocks, variables.
        "=12", "=-2147483647", "=2147483648", "=1.5", "=0.1", "=1E+15", "=1.5E+20", "=1E-05",
        "=0.000123", "=\"text\"", "=\"say \"\"hi\"\"\"", "=\"\"", "=$A$1", "=$B2", "=C$3",
        "=IV16384", "=$IV$16384", "=SUM(A1:B9)", "=SUM($A$1:$B$9,C1:D2)", "=Rate*12",
        "=Count+Title",
        // A sum times an absolute reference.
        "=SUM(A1:A9)*$B$2",
    };
    // Every function with its arguments.
    for (uint8_t i = 0; i < sizeof function_names / sizeof *function_names; i++) {
        // Each function gets as many arguments as marker_arguments states, numbered 1, 2, 3 and so
        // on, so a count of 0 gives "()". Variable-argument functions get a cell, a block and a
        // number, so both reference element forms appear as arguments.
        const uint8_t marker = static_cast<uint8_t>(0x33 + i);
        const int count = marker_arguments(marker);
        std::string call = std::string("=") + function_names[i] + "(";
        if (count < 0) {
            call += "A1,B1:C3,2";
        } else {
            for (int k = 0; k < count; k++) call += (k > 0 ? "," : "") + std::to_string(k + 1);
        }
        texts.push_back(call + ")");
    }
    return texts;
}

// These texts contain parentheses that precedence does not need, so they differ only when they are
// compiled with keep_brackets on.
std::vector<std::string> bracket_formula_texts() {
    return {"=(A1)", "=((1))", "=(A1+B1)*C1", "=NOT (A1=1)", "=-(A1)", "=(2)^2",
            "=SUM((A1),(B1+1))", "=(\"a\")&(\"b\")"};
}

// The names map must give the same numbers as the third arguments of the three variables, so that
// "=Rate*12" and "=Count+Title" compile. Text i becomes formula i, and the cell for it holds the
// value i and formula index i. Each formula is compiled at the same row and column as its cell,
// which keeps its relative references right.
sheet_plan formula_sheet(const std::vector<std::string> &texts, bool keep_brackets) {
    sheet_plan plan;
    workbook_plan &wb = plan.workbook;
    wb.variables = {integer_variable("Count", -5, 1), float_variable("Rate", 0.25, 2),
                    string_variable("Title", "Costs", 3)};
    const std::map<std::string, uint32_t> names = {{"Count", 1}, {"Rate", 2}, {"Title", 3}};
    worksheet_plan &sheet = wb.worksheets[0];
    for (size_t i = 0; i < texts.size(); i++) {
        const uint16_t row = static_cast<uint16_t>(formula_sheet_row(i));
        wb.formulas.push_back(
            stored_formula(formula_elements(texts[i], row, formula_sheet_column, names, keep_brackets)));
        cell_plan cell = float_cell(formula_sheet_column, row, static_cast<double>(i));
        cell.formula = static_cast<uint32_t>(i);
        sheet.cells.push_back(cell);
    }
    return plan;
}

}  // namespace kit
