// Formula nodes and their release, and the reader of a stored formula: the
// postfix elements are pushed on a stack, each operator or function takes
// its arguments from the stack's top, and a function with a variable
// number of arguments reads each of them as an element list of its own.
#include "formula.h"

#include <cstdlib>

#include "diagnostics.h"
#include "encodings.h"
#include "formula_table.h"
#include "reader_support.h"
#include "sheet_reading.h"

namespace {

// Functions with a variable number of arguments may nest, and each level is
// one nested read; deeper formulas are refused rather than exhausting the
// stack (a formula of 8191 bytes could otherwise nest thousands deep).
constexpr int max_function_nesting = 64;

// The most arguments of a function with a fixed count.
constexpr int max_fixed_arguments = 4;

// The three markers that close an element list. read_elements leaves such a marker unread, so its
// caller decides what follows it.
bool is_terminator(uint8_t type) {
    return type == FORMULA_END_OF_FORMULA || type == FORMULA_OPERAND_SEPARATOR ||
           type == FORMULA_OPERAND_LIST_END;
}

// The element type of a raw marker byte, from the formula table.
uint8_t marker_type(uint8_t marker) {
    return find_formula_element(marker).type;
}

// Argument lists never grow once built: their block is cut down to their
// nodes, so that a formula's tree costs memory in proportion to its bytes
// (a fresh list block holds sixteen nodes).
void fit_argument_list(list *arguments) {
    // An empty list, or one whose block already holds exactly its nodes, is left as it is. For
    // example, 3 nodes in a fresh block of 16 get a block of 3 * element_size bytes. When no
    // smaller block comes back, the list keeps its old block and stays usable.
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
    // Any failure of add_list_element is reported as STATUS_NO_MEMORY. In that case the node is
    // not cleared, so its contents still belong to the caller.
    if (add_list_element(l, node) != STATUS_OK) return STATUS_NO_MEMORY;
    *node = formula{};
    return STATUS_OK;
}

status_code corrupted(int level, uint32_t offset) {
    report_warning(level, offset, "Formula corrupted!");
    return STATUS_NO_MEMORY;  // the corruption sets no status of its own
}

// read_element_list and take_variable_arguments call each other. Each nested level passes nesting
// + 1, and read_elements checks that depth against max_function_nesting.
status_code read_element_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              formula **result, uint32_t end, int nesting);

// The work records of one element list: the stack, the node being built and
// the argument slots; whatever they still hold is released with them.
struct element_list_work {
    list *stack = new_empty_formula_list();
    formula node{};
    formula slots[max_fixed_arguments]{};

    // This runs on every return from read_elements, so each early failure releases the partly
    // built stack, node and slots. Nodes already moved elsewhere were cleared by move_node, so
    // nothing is released twice.
    ~element_list_work() {
        free_formula_list(stack);
        free_formula_contents(&node);
        for (formula &slot : slots) free_formula_contents(&slot);
    }
    // False when the stack's list could not be made.
    bool ready() const { return stack != nullptr; }
};

// An operand's value behind its marker at p; adds its length to r.
status_code read_operand(const buffer *b, int level, uint32_t p, formula &node, uint32_t *r) {
    status_code status = STATUS_OK;
    uint32_t length = 0;
    switch (node.type) {
    case FORMULA_INTEGER_NUMBER:
        report_progress(level + 2, p, "Next item: an integer");
        node.value.integer = static_cast<int32_t>(read_long(b, level + 2, p, &status));
        RETURN_IF_FAILED(status);
        report_debug(level + 2, p, "Value: %08x", static_cast<uint32_t>(node.value.integer));
        length = 4;
        break;
    case FORMULA_FLOAT_NUMBER:
        report_progress(level + 2, p, "Next item: a float");
        node.value.number = read_float(b, level + 2, p, &length, &status);
        RETURN_IF_FAILED(status);
        report_debug(level + 2, p, "Value: %f", node.value.number);
        break;
    case FORMULA_CELL_REFERENCE:
        report_progress(level + 2, p, "Next item: a cell reference");
        RETURN_IF_FAILED(
            read_formula_cell_reference(b, level + 2, p, &length, &node.value.reference));
        break;
    case FORMULA_CELL_BLOCK:
    case FORMULA_CELL_BLOCK_VARARGS:
        report_progress(level + 2, p, "Next item: a cell block");
        RETURN_IF_FAILED(read_formula_cell_block(b, level + 2, p, &length, &node.value.block));
        break;
    case FORMULA_STRING_LITERAL:
        report_progress(level + 2, p, "Next item: a string");
        node.value.string = read_short_string(b, level + 2, p, &length, &status);
        RETURN_IF_FAILED(status);
        break;
    default:  // FORMULA_NAMED_VARIABLE
        report_progress(level + 2, p, "Next item: a variable reference");
        node.value.variable = read_long(b, level + 2, p, &status);
        RETURN_IF_FAILED(status);
        length = 4;
        break;
    }
    *r += length;
    return STATUS_OK;
}

// An operator or function of k fixed arguments takes them from the stack,
// the top one being the last argument.
status_code take_fixed_arguments(element_list_work &w, int32_t k) {
    // Arguments are popped from the last slot down to slot 0, so slot 0 gets the deepest node. For
    // a stack [A, B] and k = 2, B goes to slot 1 and A to slot 0, and the argument list becomes
    // [A, B]. A stack with fewer than k nodes fails here; the slots already filled are released
    // with w.
    for (int32_t i = k - 1; i >= 0; i--)
        if (pop_list_element(w.stack, &w.slots[i]) != STATUS_OK) return STATUS_FAILED;
    // For k = 0 the list stays empty, and fit_argument_list leaves it alone.
    w.node.value.arguments = new_empty_formula_list();
    if (!w.node.value.arguments) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < k; i++) RETURN_IF_FAILED(move_node(w.node.value.arguments, &w.slots[i]));
    fit_argument_list(w.node.value.arguments);
    return STATUS_OK;
}

// The arguments of a function with a variable count (its marker at
// offset + r - 1), each an element list, separated by 0x2A and closed by
// 0x2B (0x2A 0x2B also closes), then the marker again and the count.
status_code take_variable_arguments(const buffer *b, int level, uint32_t offset, uint8_t marker,
                                    uint32_t end, int nesting, element_list_work &w,
                                    uint32_t *r) {
    // Each argument is read from offset + *r as an element list of its own. Such a list stops
    // before its closing marker, which is read here as m1. For f(A, B), after A the marker is a
    // separator and another argument follows. After B it is a list end, and the function's marker
    // and a 16-bit count of 2 come next.
    status_code status;
    report_progress(level + 2, offset + *r, "Going to parse a vararg function");
    w.node.value.arguments = new_empty_formula_list();
    if (!w.node.value.arguments) return STATUS_NO_MEMORY;
    list *arguments = w.node.value.arguments;
    uint8_t m1 = 0;
    for (int c = 1;; c++) {
        report_progress(level + 2, offset + *r, "Going to read vararg argument %d", c);
        formula *argument = nullptr;
        uint32_t length = 0;
        RETURN_IF_FAILED(
            read_element_list(b, level + 2, offset + *r, &length, &argument, end, nesting + 1));
        *r += length;
        // The argument's copy in the list owns its contents. If the move fails, those contents are
        // released here. The node read_element_list returned is deleted either way.
        status = move_node(arguments, argument);
        if (status != STATUS_OK) free_formula_contents(argument);
        delete argument;
        RETURN_IF_FAILED(status);
        report_progress(level + 2, offset + *r, "Going to read the next marker");
        m1 = read_byte(b, level + 2, offset + *r, &status);
        RETURN_IF_FAILED(status);
        *r += 1;
        // m2 is only peeked at, and *r does not move past it. A separator followed by something
        // other than a list end starts the next argument at m2. A separator followed by a list end
        // consumes both and closes the list.
        uint8_t m2 = read_byte(b, level + 2, offset + *r, &status);
        RETURN_IF_FAILED(status);
        if (marker_type(m1) == FORMULA_OPERAND_SEPARATOR) {
            if (marker_type(m2) != FORMULA_OPERAND_LIST_END) continue;
            *r += 1;
            m1 = m2;
        }
        break;
    }
    // The list is fitted before the checks. On a failure below, it is still held by w.node and
    // goes with w.
    fit_argument_list(arguments);
    if (marker_type(m1) != FORMULA_OPERAND_LIST_END) {
        // offset + *r - 1 is the byte of m1, which has already been consumed.
        status = corrupted(level + 2, offset + *r - 1);
        report_debug(level + 2, offset + *r - 1, "Found unexpected marker %02x", m1);
        return status;
    }
    report_progress(level + 2, offset + *r, "Going to read the repeated marker %02x", marker);
    uint8_t repeated = read_byte(b, level + 2, offset + *r, &status);
    RETURN_IF_FAILED(status);
    if (repeated != marker) {
        status = corrupted(level + 2, offset + *r);
        report_debug(level + 2, offset + *r, "Expected marker %02x, found %02x", marker, repeated);
        return status;
    }
    *r += 1;
    uint32_t count = get_list_length(arguments);
    report_progress(level + 2, offset + *r, "Going to read the number of arguments (%d expected)",
                    static_cast<int>(count));
    // The stored count is 16 bits, so it is compared with the list's length cut to 16 bits.
    uint16_t stored = read_word(b, level + 2, offset + *r, &status);
    RETURN_IF_FAILED(status);
    if (stored != static_cast<uint16_t>(count)) {
        status = corrupted(level + 2, offset + *r);
        report_debug(level + 2, offset + *r, "Read %d arguments, but formula says there are %d",
                     static_cast<int>(count), static_cast<int>(stored));
        return status;
    }
    *r += 2;
    return STATUS_OK;
}

// Each marker is followed by its operand value, or builds its node from arguments already on the
// stack. The node is then pushed. A terminator stops the loop without being consumed. In the end
// exactly one node, the root, must be left on the stack. *consumed does not include the
// terminator.
status_code read_elements(const buffer *b, int level, uint32_t offset, uint32_t end, int nesting,
                          formula *result, uint32_t *consumed) {
    element_list_work w;
    if (!w.ready()) return STATUS_NO_MEMORY;
    // The check comes after the work records are made, so refusing a deep formula also releases
    // them.
    if (nesting > max_function_nesting) {
        report_warning(level + 2, offset, "Formula nested too deeply (more than %d functions)",
                       max_function_nesting);
        return STATUS_BAD_DATA;
    }
    status_code status;
    uint32_t r = 0;
    bool terminated = false;
    // Reaching end without a terminator ends the loop with terminated still false, and the list is
    // refused below.
    while (!terminated && offset < end && offset + r < end) {
        report_progress(level + 2, offset + r, "Going to read a formula item marker");
        uint8_t marker = read_byte(b, level + 2, offset + r, &status);
        RETURN_IF_FAILED(status);
        const formula_element &element = find_formula_element(marker);
        report_debug(level + 2, offset + r, "Marker: %02x (%s)", marker, element.name);
        r += 1;
        // The previous node was moved onto the stack and cleared, so resetting it here loses
        // nothing.
        w.node = formula{};
        w.node.type = element.type;
        if (element.type == FORMULA_UNKNOWN) {
            report_warning(level + 2, offset + r - 1, "Unknown formula marker found!");
            return STATUS_NO_MEMORY;  // sets no status of its own
        }
        if (is_terminator(element.type)) {
            r -= 1;
            report_progress(level + 2, offset + r, "End of this formula list");
            terminated = true;
            continue;
        }
        // The operand types are the values that lie between FORMULA_FLOAT_NUMBER and
        // FORMULA_CELL_BLOCK_VARARGS in the enum.
        if (element.type >= FORMULA_FLOAT_NUMBER && element.type <= FORMULA_CELL_BLOCK_VARARGS) {
            RETURN_IF_FAILED(read_operand(b, level, offset + r, w.node, &r));
        } else if (element.arguments == FORMULA_VARIABLE_ARGUMENTS) {
            RETURN_IF_FAILED(take_variable_arguments(b, level, offset, marker, end, nesting, w, &r));
        } else {
            RETURN_IF_FAILED(take_fixed_arguments(w, element.arguments));
        }
        RETURN_IF_FAILED(move_node(w.stack, &w.node));
    }
    // An operand is read without regard to end, so its value can run past end. For example, with
    // end = offset + 3, an integer marker at offset + 2 reads up to offset + 7, and the loop stops
    // with no terminator.
    if (!terminated || offset + r > end) {
        status = corrupted(level + 2, offset + r);
        report_debug(level + 2, offset + r, "Expected end: %04x, found end: %04x", end, offset + r);
        return status;
    }
    // Two operands with no operator between them leave two nodes. A list that holds only its
    // terminator leaves none. Both are refused.
    if (get_list_length(w.stack) != 1) {
        status = corrupted(level + 2, offset + r);
        report_debug(level + 2, offset + r, "More than one item left on the stack (%d)",
                     static_cast<int>(get_list_length(w.stack)));
        return status;
    }
    // The stack holds exactly one node here, so this pop cannot fail.
    pop_list_element(w.stack, result);
    *consumed = r;
    report_progress(level + 1, offset + r - 1, "End of formula element list (total length: %08x)",
                    r);
    return STATUS_OK;
}

status_code read_element_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              formula **result, uint32_t end, int nesting) {
    // read_sheet_record frames the read with its reports, and free_formula is the release of the
    // node it passes to read_elements.
    return read_sheet_record(b, level, offset, "Going to read a formula element list", free_formula,
                           "Reading of formula element list failed", length, result,
                           [&](formula *node, uint32_t *consumed) -> status_code {
                               return read_elements(b, level, offset, end, nesting, node,
                                                    consumed);
                           });
}

// The length indicator's value counts the elements and the end-of-formula marker; its own size
// comes back in indicator. For indicator 1 and byte length 6 at offset 100: start is 101 and end
// is 107. Elements of 5 bytes end at 105, the marker is at 106, at + 1 equals end, and consumed =
// 1 + 5 + 1 = 7.
status_code read_formula_parts(const buffer *b, int level, uint32_t offset, formula **root,
                               uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read the formula byte length");
    uint32_t indicator = 0;
    uint32_t byte_length = read_s_length_indicator(b, level + 2, offset, &indicator, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Formula byte length: %d", static_cast<int>(byte_length));
    uint32_t end = offset + indicator + byte_length;
    uint32_t start = offset + indicator;
    report_progress(level + 2, start, "Going to read the formula elements list");
    uint32_t elements = 0;
    // The top-level list stops before its terminator, so the byte at `at` is that terminator. A
    // separator or list end found there is refused below.
    RETURN_IF_FAILED(read_formula_element_list(b, level + 2, start, &elements, root, end));
    uint32_t at = start + elements;
    report_progress(level + 2, at, "Going to read the eof marker");
    uint8_t marker = read_byte(b, level + 2, at, &status);
    RETURN_IF_FAILED(status);
    if (marker_type(marker) != FORMULA_END_OF_FORMULA) {
        status = corrupted(level + 2, at);
        report_debug(level + 2, at, "Expected marker: %02x, found byte: %02x", 0x15, marker);
        return status;
    }
    // Bytes left between the marker and end are refused as well.
    if (at + 1 != end) {
        status = corrupted(level + 2, at);
        report_debug(level + 2, at, "Expected end: %04x, found end: %04x", end, at + 1);
        return status;
    }
    *consumed = indicator + elements + 1;
    report_progress(level + 1, offset + *consumed - 1, "End of formula (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

status_code read_ref_parts(const buffer *b, int level, uint32_t offset, sheet_ref *ref) {
    status_code status;
    report_progress(level + 1, offset, "Going to read a sheet ref");
    report_progress(level + 2, offset, "Going to read the offset encoding");
    uint16_t word = read_word(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Encoded word: %04x", word);
    // Bit 0x4000 marks an absolute reference, the low 14 bits are the magnitude, and bit 0x8000
    // negates it. 0x8005 reads as relative -5, and 0x4003 as absolute 3. Offsets range from -16383
    // to 16383.
    ref->absolute = (word & 0x4000) ? 1 : 0;
    int magnitude = word & 0x3FFF;
    ref->offset = static_cast<int16_t>((word & 0x8000) ? -magnitude : magnitude);
    report_debug(level + 2, offset, "Reference: %s offset %d",
                 ref->absolute ? "absolute" : "relative", ref->offset);
    return STATUS_OK;
}

status_code read_reference_parts(const buffer *b, int level, uint32_t offset,
                                 sheet_cell_reference *reference) {
    status_code status;
    report_progress(level + 1, offset, "Going to read a sheet cell reference");
    report_progress(level + 2, offset, "Going to read the row reference");
    // The row and the column are 2-byte refs each, followed by one byte that should be zero. A
    // nonzero byte only draws a warning, and the reference is still 5 bytes long.
    RETURN_IF_FAILED(read_sheet_ref(b, level + 2, offset, nullptr, &reference->row));
    report_progress(level + 2, offset + 2, "Going to read the column reference");
    RETURN_IF_FAILED(read_sheet_ref(b, level + 2, offset + 2, nullptr, &reference->column));
    report_progress(level + 2, offset + 4, "Going to read the trailing byte (%02x expected)", 0);
    uint8_t trailing = read_byte(b, level + 2, offset + 4, &status);
    RETURN_IF_FAILED(status);
    if (trailing != 0) {
        report_warning(level + 2, offset + 4, "Unknown byte in cell reference (ignored");  // sic
        report_debug(level + 2, offset + 4, "Trailing byte: %02x", trailing);
    }
    report_progress(level + 1, offset + 4, "End of cell reference (total length: %08x)", 5);
    return STATUS_OK;
}

status_code read_block_parts(const buffer *b, int level, uint32_t offset, sheet_cell_block *block) {
    report_progress(level + 1, offset, "Going to read a sheet cell block");
    report_progress(level + 2, offset, "Going to read the first cell");
    // A block is two 5-byte cell references, the first and the last cell, so 10 bytes in all.
    RETURN_IF_FAILED(read_formula_cell_reference(b, level + 2, offset, nullptr, &block->first));
    report_progress(level + 2, offset + 5, "Going to read the last cell");
    RETURN_IF_FAILED(read_formula_cell_reference(b, level + 2, offset + 5, nullptr, &block->last));
    report_progress(level + 1, offset + 9, "End of cell block (total length: %08x)", 10);
    return STATUS_OK;
}

// Ends a reference reader: its fixed length on success, 0 on failure.
status_code with_length(status_code status, uint32_t *length, uint32_t consumed) {
    // length may be none, as when these readers call each other.
    if (length) *length = status == STATUS_OK ? consumed : 0;
    return status;
}

}  // namespace

bool formula_type_has_arguments(uint8_t type) {
    // The types in these two ranges of the enum hold an argument list in value.arguments.
    // free_formula_contents uses this to decide what a node owns.
    return (type >= FORMULA_LESS && type <= FORMULA_BRACKETS) ||
           (type >= FORMULA_FALSE && type <= FORMULA_VAR);
}

list *new_empty_formula_list() {
    return new_list(sizeof(formula));
}

void free_formula_contents(formula *node) {
    if (!node) return;
    // Strings are released with free and argument lists recursively. Other types own nothing.
    if (node->type == FORMULA_STRING_LITERAL) {
        free(node->value.string);
    } else if (formula_type_has_arguments(node->type)) {
        free_formula_list(node->value.arguments);
    }
    *node = formula{};
}

void free_formula(formula *node) {
    // Accepts none: the contents release returns on none, and deleting none does nothing.
    free_formula_contents(node);
    delete node;
}

void free_formula_list(list *formulas) {
    // Releases each node's contents, and through them every subtree below it, before the list
    // itself.
    free_list_and_elements(formulas,
                           [](void *node) { free_formula_contents(static_cast<formula *>(node)); });
}

status_code read_formula(const buffer *b, int level, uint32_t offset, uint32_t *length,
                         formula **result) {
    // The root is the element list's node, so the frame updates no record
    // of its own and the root is released here on failure.
    static constexpr reader_texts texts = {"Going to read a formula", nullptr,
                                           "Reading of formula failed"};
    formula *root = nullptr;
    // The frame's cursor is moved past the formula's bytes, so the length the frame gives is the
    // consumed count.
    status_code status = read_into(b, level, offset, texts, length, [&](reader_cursor &c) -> status_code {
        uint32_t consumed = 0;
        RETURN_IF_FAILED(read_formula_parts(b, level, offset, &root, &consumed));
        skip_bytes(c, consumed);
        return STATUS_OK;
    });
    // A failure after the element list was read, such as a wrong end marker or bytes left before
    // end, leaves a whole tree in root. It is released here.
    if (status != STATUS_OK) {
        free_formula(root);
        root = nullptr;
    }
    *result = root;
    return status;
}

status_code read_formula_element_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, formula **result, uint32_t end) {
    // The top level of a formula starts at nesting 0.
    return read_element_list(b, level, offset, length, result, end, 0);
}

status_code read_sheet_ref(const buffer *b, int level, uint32_t offset, uint32_t *length,
                           sheet_ref *ref) {
    // A ref is always 2 bytes.
    return with_length(read_ref_parts(b, level, offset, ref), length, 2);
}

status_code read_formula_cell_reference(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, sheet_cell_reference *reference) {
    // A cell reference is always 5 bytes: row, column and the trailing byte.
    return with_length(read_reference_parts(b, level, offset, reference), length, 5);
}

status_code read_formula_cell_block(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_cell_block *block) {
    // A cell block is always 10 bytes: two cell references.
    return with_length(read_block_parts(b, level, offset, block), length, 10);
}
