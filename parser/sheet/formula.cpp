// Formula nodes and their release, and the reader of a stored formula: the
// postfix elements are pushed on a stack, each operator or function takes
// its arguments from the stack's top, and a function with a variable
// number of arguments reads each of them as an element list of its own.
#include "sheet/formula.h"

#include <cstdlib>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "sheet/formula_table.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// Functions with a variable number of arguments may nest, and each level is
// one nested read; deeper formulas are refused rather than exhausting the
// stack (a formula of 8191 bytes could otherwise nest thousands deep).
constexpr int max_function_nesting = 64;

// The most arguments of a function with a fixed count.
constexpr int max_fixed_arguments = 4;

bool is_terminator(uint8_t type) {
    return type == FORMULA_END_OF_FORMULA || type == FORMULA_OPERAND_SEPARATOR ||
           type == FORMULA_OPERAND_LIST_END;
}

uint8_t marker_type(uint8_t marker) {
    return find_formula_element(marker).type;
}

// Argument lists never grow once built: their block is cut down to their
// nodes, so that a formula's tree costs memory in proportion to its bytes
// (a fresh list block holds sixteen nodes).
void fit_argument_list(list *arguments) {
    if (arguments->count == 0 || arguments->count == arguments->capacity) return;
    void *block = list_block_allocator(
        arguments->data, static_cast<size_t>(arguments->count) * arguments->element_size);
    if (block) {
        arguments->data = block;
        arguments->capacity = arguments->count;
    }
}

// Moves a node into a list: the list's copy owns what the node held, and
// the node is cleared so that nothing is released twice.
status_code move_node(list *l, formula *node) {
    if (add_list_element(l, node) != STATUS_OK) return STATUS_NO_MEMORY;
    *node = formula{};
    return STATUS_OK;
}

// "Formula corrupted!" at the field reports' depth and at; such corruption
// sets no status of its own.
status_code corrupted(const reader_cursor &c, uint32_t at) {
    report_warning(c.level, at, "Formula corrupted!");
    return STATUS_NO_MEMORY;
}

status_code read_element_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              formula **result, uint32_t end, int nesting);

// The work records of one element list: the stack, the node being built and
// the argument slots; whatever they still hold is released with them.
struct element_list_work {
    list *stack = new_empty_formula_list();
    formula node{};
    formula slots[max_fixed_arguments]{};

    ~element_list_work() {
        free_formula_list(stack);
        free_formula_contents(&node);
        for (formula &slot : slots) free_formula_contents(&slot);
    }
    bool ready() const { return stack != nullptr; }
};

// An operand's value behind its marker.
status_code read_operand(reader_cursor &c, formula &node) {
    switch (node.type) {
    case FORMULA_INTEGER_NUMBER:
        cursor_progress(c, "Next item: an integer");
        RETURN_IF_FAILED(next_long(c, &node.value.integer));
        cursor_debug(c, "Value: %08x", static_cast<uint32_t>(node.value.integer));
        return STATUS_OK;
    case FORMULA_FLOAT_NUMBER:
        cursor_progress(c, "Next item: a float");
        RETURN_IF_FAILED(next_value(c, read_float, &node.value.number));
        cursor_debug(c, "Value: %f", node.value.number);
        return STATUS_OK;
    case FORMULA_CELL_REFERENCE:
        cursor_progress(c, "Next item: a cell reference");
        return next_part(c, read_formula_cell_reference, &node.value.reference);
    case FORMULA_CELL_BLOCK:
    case FORMULA_CELL_BLOCK_VARARGS:
        cursor_progress(c, "Next item: a cell block");
        return next_part(c, read_formula_cell_block, &node.value.block);
    case FORMULA_STRING_LITERAL:
        cursor_progress(c, "Next item: a string");
        return next_value(c, read_short_string, &node.value.string);
    default:  // FORMULA_NAMED_VARIABLE
        cursor_progress(c, "Next item: a variable reference");
        return next_long(c, &node.value.variable);
    }
}

// An operator or function of k fixed arguments takes them from the stack,
// the top one being the last argument.
status_code take_fixed_arguments(element_list_work &w, int32_t k) {
    for (int32_t i = k - 1; i >= 0; i--)
        if (pop_list_element(w.stack, &w.slots[i]) != STATUS_OK) return STATUS_FAILED;
    w.node.value.arguments = new_empty_formula_list();
    if (!w.node.value.arguments) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < k; i++) RETURN_IF_FAILED(move_node(w.node.value.arguments, &w.slots[i]));
    fit_argument_list(w.node.value.arguments);
    return STATUS_OK;
}

// The arguments of a function with a variable count (its marker read
// last), each an element list, separated by 0x2A and closed by 0x2B (0x2A
// 0x2B also closes), then the marker again and the count.
status_code take_variable_arguments(reader_cursor &c, uint8_t marker, uint32_t end, int nesting,
                                    element_list_work &w) {
    cursor_progress(c, "Going to parse a vararg function");
    w.node.value.arguments = new_empty_formula_list();
    if (!w.node.value.arguments) return STATUS_NO_MEMORY;
    list *arguments = w.node.value.arguments;
    uint8_t m1 = 0;
    for (int count = 1;; count++) {
        cursor_progress(c, "Going to read vararg argument %d", count);
        formula *argument = nullptr;
        uint32_t length = 0;
        status_code status =
            read_element_list(c.b, c.level, c.position, &length, &argument, end, nesting + 1);
        if (status != STATUS_OK) return c.status = status;
        skip_bytes(c, length);
        status = move_node(arguments, argument);
        if (status != STATUS_OK) free_formula_contents(argument);
        delete argument;
        RETURN_IF_FAILED(status);
        cursor_progress(c, "Going to read the next marker");
        RETURN_IF_FAILED(next_byte(c, &m1));
        uint8_t m2 = read_byte(c.b, c.level, c.position, &status);
        if (status != STATUS_OK) return c.status = status;
        if (marker_type(m1) == FORMULA_OPERAND_SEPARATOR) {
            if (marker_type(m2) != FORMULA_OPERAND_LIST_END) continue;
            skip_bytes(c, 1);
            m1 = m2;
        }
        break;
    }
    fit_argument_list(arguments);
    if (marker_type(m1) != FORMULA_OPERAND_LIST_END) {
        status_code status = corrupted(c, c.position - 1);
        report_debug(c.level, c.position - 1, "Found unexpected marker %02x", m1);
        return status;
    }
    cursor_progress(c, "Going to read the repeated marker %02x", marker);
    uint8_t repeated = 0;
    RETURN_IF_FAILED(next_byte(c, &repeated));
    if (repeated != marker) {
        status_code status = corrupted(c, c.field);
        cursor_debug(c, "Expected marker %02x, found %02x", marker, repeated);
        return status;
    }
    uint32_t count = get_list_length(arguments);
    cursor_progress(c, "Going to read the number of arguments (%d expected)",
                    static_cast<int>(count));
    uint16_t stored = 0;
    RETURN_IF_FAILED(next_word(c, &stored));
    if (stored != static_cast<uint16_t>(count)) {
        status_code status = corrupted(c, c.field);
        cursor_debug(c, "Read %d arguments, but formula says there are %d",
                     static_cast<int>(count), static_cast<int>(stored));
        return status;
    }
    return STATUS_OK;
}

status_code read_elements(uint32_t end, int nesting, formula *result, reader_cursor &c) {
    element_list_work w;
    if (!w.ready()) return STATUS_NO_MEMORY;
    if (nesting > max_function_nesting) {
        cursor_warning(c, "Formula nested too deeply (more than %d functions)",
                       max_function_nesting);
        return STATUS_BAD_DATA;
    }
    bool terminated = false;
    while (!terminated && c.position < end) {
        cursor_progress(c, "Going to read a formula item marker");
        uint8_t marker = 0;
        RETURN_IF_FAILED(next_byte(c, &marker));
        const formula_element &element = find_formula_element(marker);
        cursor_debug(c, "Marker: %02x (%s)", marker, element.name);
        w.node = formula{};
        w.node.type = element.type;
        if (element.type == FORMULA_UNKNOWN) {
            cursor_warning(c, "Unknown formula marker found!");
            return STATUS_NO_MEMORY;  // sets no status of its own
        }
        if (is_terminator(element.type)) {
            c.position = c.field;  // the terminator stays unread
            cursor_progress(c, "End of this formula list");
            terminated = true;
            continue;
        }
        if (element.type >= FORMULA_FLOAT_NUMBER && element.type <= FORMULA_CELL_BLOCK_VARARGS) {
            RETURN_IF_FAILED(read_operand(c, w.node));
        } else if (element.arguments == FORMULA_VARIABLE_ARGUMENTS) {
            RETURN_IF_FAILED(take_variable_arguments(c, marker, end, nesting, w));
        } else {
            RETURN_IF_FAILED(take_fixed_arguments(w, element.arguments));
        }
        RETURN_IF_FAILED(move_node(w.stack, &w.node));
    }
    if (!terminated || c.position > end) {
        status_code status = corrupted(c, c.position);
        report_debug(c.level, c.position, "Expected end: %04x, found end: %04x", end, c.position);
        return status;
    }
    if (get_list_length(w.stack) != 1) {
        status_code status = corrupted(c, c.position);
        report_debug(c.level, c.position, "More than one item left on the stack (%d)",
                     static_cast<int>(get_list_length(w.stack)));
        return status;
    }
    pop_list_element(w.stack, result);
    return STATUS_OK;
}

status_code read_element_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              formula **result, uint32_t end, int nesting) {
    static constexpr reader_texts texts = {"Going to read a formula element list",
                                           "End of formula element list (total length: %08x)",
                                           "Reading of formula element list failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) formula{}, free_formula, length,
                       result, [&](formula *node, reader_cursor &c) {
                           return read_elements(end, nesting, node, c);
                       });
}

status_code read_formula_parts(formula **root, reader_cursor &c) {
    cursor_progress(c, "Going to read the formula byte length");
    uint32_t byte_length = 0;
    RETURN_IF_FAILED(next_value(c, read_s_length_indicator, &byte_length));
    cursor_debug(c, "Formula byte length: %d", static_cast<int>(byte_length));
    uint32_t end = c.position + byte_length;
    cursor_progress(c, "Going to read the formula elements list");
    RETURN_IF_FAILED(next_part(c, read_formula_element_list, root, end));
    cursor_progress(c, "Going to read the eof marker");
    uint8_t marker = 0;
    RETURN_IF_FAILED(next_byte(c, &marker));
    if (marker_type(marker) != FORMULA_END_OF_FORMULA) {
        status_code status = corrupted(c, c.field);
        cursor_debug(c, "Expected marker: %02x, found byte: %02x", 0x15, marker);
        return status;
    }
    if (c.position != end) {
        status_code status = corrupted(c, c.field);
        cursor_debug(c, "Expected end: %04x, found end: %04x", end, c.position);
        return status;
    }
    return STATUS_OK;
}

// The reference readers fill their caller's record: the opening report, the
// fields, and the length; no failure warning of their own.
template <typename Body>
status_code read_reference(const buffer *b, int level, uint32_t offset, const char *opening,
                           uint32_t *length, Body &&body) {
    report_progress(level + 1, offset, "%s", opening);
    reader_cursor c = open_cursor(b, level, offset);
    status_code status = body(c);
    if (length) *length = status == STATUS_OK ? cursor_consumed(c) : 0;
    return status;
}

}  // namespace

bool formula_type_has_arguments(uint8_t type) {
    return (type >= FORMULA_LESS && type <= FORMULA_BRACKETS) ||
           (type >= FORMULA_FALSE && type <= FORMULA_VAR);
}

list *new_empty_formula_list() {
    return new_list(sizeof(formula));
}

void free_formula_contents(formula *node) {
    if (!node) return;
    if (node->type == FORMULA_STRING_LITERAL) {
        free(node->value.string);
    } else if (formula_type_has_arguments(node->type)) {
        free_formula_list(node->value.arguments);
    }
    *node = formula{};
}

void free_formula(formula *node) {
    free_formula_contents(node);
    delete node;
}

void free_formula_list(list *formulas) {
    free_list_and_elements(formulas,
                           [](void *node) { free_formula_contents(static_cast<formula *>(node)); });
}

status_code read_formula(const buffer *b, int level, uint32_t offset, uint32_t *length,
                         formula **result) {
    // The root is the element list's node, so the frame updates no record
    // of its own and the root is released here on failure.
    static constexpr reader_texts texts = {"Going to read a formula",
                                           "End of formula (total length: %08x)",
                                           "Reading of formula failed"};
    formula *root = nullptr;
    status_code status = read_into(b, level, offset, texts, length, [&](reader_cursor &c) {
        return read_formula_parts(&root, c);
    });
    if (status != STATUS_OK) {
        free_formula(root);
        root = nullptr;
    }
    *result = root;
    return status;
}

status_code read_formula_element_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, formula **result, uint32_t end) {
    return read_element_list(b, level, offset, length, result, end, 0);
}

status_code read_sheet_ref(const buffer *b, int level, uint32_t offset, uint32_t *length,
                           sheet_ref *ref) {
    return read_reference(b, level, offset, "Going to read a sheet ref", length,
                          [&](reader_cursor &c) -> status_code {
                              cursor_progress(c, "Going to read the offset encoding");
                              uint16_t word = 0;
                              RETURN_IF_FAILED(next_word(c, &word));
                              cursor_debug(c, "Encoded word: %04x", word);
                              ref->absolute = (word & 0x4000) ? 1 : 0;
                              int magnitude = word & 0x3FFF;
                              ref->offset =
                                  static_cast<int16_t>((word & 0x8000) ? -magnitude : magnitude);
                              cursor_debug(c, "Reference: %s offset %d",
                                           ref->absolute ? "absolute" : "relative", ref->offset);
                              return STATUS_OK;
                          });
}

status_code read_formula_cell_reference(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_cell_reference *reference) {
    return read_reference(
        b, level, offset, "Going to read a sheet cell reference", length,
        [&](reader_cursor &c) -> status_code {
            cursor_progress(c, "Going to read the row reference");
            RETURN_IF_FAILED(next_part(c, read_sheet_ref, &reference->row));
            cursor_progress(c, "Going to read the column reference");
            RETURN_IF_FAILED(next_part(c, read_sheet_ref, &reference->column));
            cursor_progress(c, "Going to read the trailing byte (%02x expected)", 0);
            uint8_t trailing = 0;
            RETURN_IF_FAILED(next_byte(c, &trailing));
            if (trailing != 0) {
                cursor_warning(c, "Unknown byte in cell reference (ignored");  // sic
                cursor_debug(c, "Trailing byte: %02x", trailing);
            }
            report_progress(level + 1, c.position - 1, "End of cell reference (total length: %08x)",
                            cursor_consumed(c));
            return STATUS_OK;
        });
}

status_code read_formula_cell_block(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_cell_block *block) {
    return read_reference(b, level, offset, "Going to read a sheet cell block", length,
                          [&](reader_cursor &c) -> status_code {
                              cursor_progress(c, "Going to read the first cell");
                              RETURN_IF_FAILED(next_part(c, read_formula_cell_reference, &block->first));
                              cursor_progress(c, "Going to read the last cell");
                              RETURN_IF_FAILED(next_part(c, read_formula_cell_reference, &block->last));
                              report_progress(level + 1, c.position - 1,
                                              "End of cell block (total length: %08x)",
                                              cursor_consumed(c));
                              return STATUS_OK;
                          });
}
