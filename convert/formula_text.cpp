// The text of a formula tree: a walk over the tree with a stack of its own
// (a formula of 8191 bytes may nest thousands of operators deep), writing
// each node's opening when it is reached, its separators between its
// arguments and its closing once they are written.
#include "formula_text.h"

#include <algorithm>
#include <vector>

#include "sheet/formula_table.h"
#include "sheet/sheet_variable.h"
#include "sheet_cell_text.h"

namespace {

const char unknown_text[] = "*UNKNOWN*";

// How a node is written.
enum node_form : uint8_t {
    FORM_OPERAND,   // a value of its own
    FORM_INFIX,     // operator between its two arguments
    FORM_PREFIX,    // operator before its one argument
    FORM_BRACKETS,  // its one argument in parentheses
    FORM_FUNCTION,  // name, then its arguments in parentheses
    FORM_UNKNOWN,
};

// Precedences; operands, functions and brackets bind tightest.
constexpr int PRECEDENCE_OR = 1;
constexpr int PRECEDENCE_AND = 2;
constexpr int PRECEDENCE_NOT = 3;
constexpr int PRECEDENCE_COMPARISON = 4;
constexpr int PRECEDENCE_CONCATENATE = 5;
constexpr int PRECEDENCE_ADD = 6;
constexpr int PRECEDENCE_MULTIPLY = 7;
constexpr int PRECEDENCE_SIGN = 8;
constexpr int PRECEDENCE_POWER = 9;
constexpr int PRECEDENCE_ATOM = 10;

int precedence_of(uint8_t type) {
    switch (type) {
    case FORMULA_OR: return PRECEDENCE_OR;
    case FORMULA_AND: return PRECEDENCE_AND;
    case FORMULA_NOT: return PRECEDENCE_NOT;
    case FORMULA_LESS: case FORMULA_LESS_EQUAL: case FORMULA_GREATER:
    case FORMULA_GREATER_EQUAL: case FORMULA_NOT_EQUAL: case FORMULA_EQUAL:
        return PRECEDENCE_COMPARISON;
    case FORMULA_CONCATENATE: return PRECEDENCE_CONCATENATE;
    case FORMULA_ADD: case FORMULA_SUBTRACT: return PRECEDENCE_ADD;
    case FORMULA_MULTIPLY: case FORMULA_DIVIDE: return PRECEDENCE_MULTIPLY;
    case FORMULA_UNARY_PLUS: case FORMULA_UNARY_MINUS: return PRECEDENCE_SIGN;
    case FORMULA_POWER: return PRECEDENCE_POWER;
    default: return PRECEDENCE_ATOM;
    }
}

uint32_t argument_count(const formula *node) {
    return formula_type_has_arguments(node->type) ? get_list_length(node->value.arguments) : 0;
}

node_form form_of(const formula *node) {
    const uint8_t type = node->type;
    if (type >= FORMULA_FLOAT_NUMBER && type <= FORMULA_CELL_BLOCK_VARARGS) return FORM_OPERAND;
    if (type >= FORMULA_FALSE && type <= FORMULA_VAR) return FORM_FUNCTION;
    if (type < FORMULA_LESS || type > FORMULA_BRACKETS) return FORM_UNKNOWN;
    // An operator whose argument list has another count than its own (which
    // the reader never builds) is written as a function of its name.
    const uint32_t count = argument_count(node);
    if (type == FORMULA_BRACKETS) return count == 1 ? FORM_BRACKETS : FORM_FUNCTION;
    const bool prefix = type == FORMULA_UNARY_PLUS || type == FORMULA_UNARY_MINUS ||
                        type == FORMULA_NOT;
    if (prefix) return count == 1 ? FORM_PREFIX : FORM_FUNCTION;
    return count == 2 ? FORM_INFIX : FORM_FUNCTION;
}

// The precedence with which a node stands as an argument: a negative
// number is written with its sign, and stands like a signed operand.
int standing_precedence(const formula *node) {
    const node_form form = form_of(node);
    if (form == FORM_INFIX || form == FORM_PREFIX) return precedence_of(node->type);
    if ((node->type == FORMULA_INTEGER_NUMBER && node->value.integer < 0) ||
        (node->type == FORMULA_FLOAT_NUMBER && node->value.number < 0))
        return PRECEDENCE_SIGN;
    return PRECEDENCE_ATOM;
}

// The element table's name of an operator or function type.
const char *name_of(uint8_t type) {
    const uint8_t marker = static_cast<uint8_t>(type >= FORMULA_FALSE ? type + 22 : type);
    return find_formula_element(marker).name;
}

// Whether argument index of parent must be parenthesized.
bool needs_parentheses(const formula *parent, uint32_t index, const formula *argument) {
    const node_form form = form_of(parent);
    if (form != FORM_INFIX && form != FORM_PREFIX) return false;
    const int outer = precedence_of(parent->type);
    const int inner = standing_precedence(argument);
    const bool power_and_sign = (outer == PRECEDENCE_POWER && inner == PRECEDENCE_SIGN) ||
                                (outer == PRECEDENCE_SIGN && inner == PRECEDENCE_POWER);
    if (power_and_sign) return true;
    if (form == FORM_INFIX && index == 1) return inner <= outer;
    return inner < outer;
}

void append_infix_name(std::string &text, uint8_t type) {
    if (type == FORMULA_AND || type == FORMULA_OR) {
        text += ' ';
        text += name_of(type);
        text += ' ';
    } else {
        text += name_of(type);
    }
}

const char *find_variable_name(const formula_variables &variables, uint32_t number) {
    const auto &names = variables.by_number;
    auto found = std::lower_bound(names.begin(), names.end(), number,
                                  [](const auto &entry, uint32_t n) { return entry.first < n; });
    return found != names.end() && found->first == number ? found->second : nullptr;
}

void append_string_literal(std::string &text, const char *bytes) {
    text += '"';
    for (const char *c = bytes != nullptr ? bytes : ""; *c != '\0'; c++) {
        if (*c == '"') text += '"';
        text += *c;
    }
    text += '"';
}

// A reference of a formula: a relative part counts from the cell the
// formula belongs to.
void append_reference(std::string &text, const sheet_cell_reference &reference, uint32_t row,
                      uint32_t column) {
    const int32_t r = reference.row.offset + (reference.row.absolute ? 0 : static_cast<int32_t>(row));
    const int32_t c =
        reference.column.offset + (reference.column.absolute ? 0 : static_cast<int32_t>(column));
    append_cell_name(text, r, c, reference.row.absolute != 0, reference.column.absolute != 0);
}

void append_operand(std::string &text, const formula *node, const formula_variables &variables,
                    uint32_t row, uint32_t column) {
    switch (node->type) {
    case FORMULA_INTEGER_NUMBER:
        append_sheet_integer(text, node->value.integer);
        break;
    case FORMULA_FLOAT_NUMBER:
        append_sheet_number(text, node->value.number);
        break;
    case FORMULA_NAMED_VARIABLE: {
        const char *name = find_variable_name(variables, node->value.variable);
        text += name != nullptr && name[0] != '\0' ? name : unknown_text;
        break;
    }
    case FORMULA_STRING_LITERAL:
        append_string_literal(text, node->value.string);
        break;
    case FORMULA_CELL_REFERENCE:
        append_reference(text, node->value.reference, row, column);
        break;
    default:  // FORMULA_CELL_BLOCK, FORMULA_CELL_BLOCK_VARARGS
        append_reference(text, node->value.block.first, row, column);
        text += ':';
        append_reference(text, node->value.block.last, row, column);
        break;
    }
}

// A node on the walk's stack: the next argument to write, and whether the
// node stands in parentheses of its parent's.
struct pending_node {
    const formula *node;
    uint32_t next;
    bool parenthesized;
};

}  // namespace

void append_column_letters(std::string &text, uint32_t column) {
    char letters[8];
    size_t count = 0;
    for (uint32_t n = column + 1; n > 0 && count < sizeof letters; n = (n - 1) / 26)
        letters[count++] = static_cast<char>('A' + (n - 1) % 26);
    while (count > 0) text += letters[--count];
}

void append_cell_name(std::string &text, int32_t row, int32_t column, bool absolute_row,
                      bool absolute_column) {
    if (row < 0 || column < 0) {
        text += "#REF!";
        return;
    }
    if (absolute_column) text += '$';
    append_column_letters(text, static_cast<uint32_t>(column));
    if (absolute_row) text += '$';
    append_sheet_integer(text, static_cast<int64_t>(row) + 1);
}

formula_variables index_formula_variables(const list *variables) {
    formula_variables index;
    const uint32_t count = variables != nullptr ? get_list_length(variables) : 0;
    index.by_number.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
        const sheet_variable *variable = list_at<sheet_variable>(variables, i);
        index.by_number.push_back({variable->number, variable->name});
    }
    // Stable, so that the first of one number stays first.
    std::stable_sort(index.by_number.begin(), index.by_number.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return index;
}

void append_formula_text(std::string &text, const formula *root,
                         const formula_variables &variables, uint32_t row, uint32_t column) {
    text += '=';
    if (root == nullptr) {
        text += unknown_text;
        return;
    }
    static thread_local std::vector<pending_node> stack;  // its room kept for the next formula
    stack.clear();
    stack.push_back({root, 0, false});
    while (!stack.empty()) {
        pending_node &top = stack.back();
        const formula *node = top.node;
        const node_form form = form_of(node);
        if (form == FORM_OPERAND || form == FORM_UNKNOWN) {
            if (top.parenthesized) text += '(';
            if (form == FORM_OPERAND)
                append_operand(text, node, variables, row, column);
            else
                text += unknown_text;
            if (top.parenthesized) text += ')';
            stack.pop_back();
            continue;
        }
        const uint32_t count = argument_count(node);
        const uint32_t index = top.next;
        if (index == 0) {  // the opening
            if (top.parenthesized) text += '(';
            if (form == FORM_PREFIX) {
                text += name_of(node->type);
                if (node->type == FORMULA_NOT) text += ' ';
            } else if (form == FORM_BRACKETS) {
                text += '(';
            } else if (form == FORM_FUNCTION) {
                text += name_of(node->type);
                text += '(';
            }
        } else if (index < count) {  // between two arguments
            if (form == FORM_INFIX)
                append_infix_name(text, node->type);
            else
                text += ',';
        }
        if (index < count) {
            top.next++;
            const formula *argument = list_at<formula>(node->value.arguments, index);
            const bool parenthesized = needs_parentheses(node, index, argument);
            stack.push_back({argument, 0, parenthesized});  // top is not used after this
            continue;
        }
        // The closing.
        if (form == FORM_BRACKETS || form == FORM_FUNCTION) text += ')';
        if (top.parenthesized) text += ')';
        stack.pop_back();
    }
}
