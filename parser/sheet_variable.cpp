// The variable list and Sheet Variable readers (name, type marker, value,
// number), the stored cell reference and cell block of a variable, and the
// sheet formula list, which is read like the variable list.
#include "sheet_variable.h"

#include <cstdlib>

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"
#include "sheet_reading.h"

namespace {

// One stored row or column value at at: a u32 of which the low 16 bits are
// kept, marked absolute; a larger value gives the warning.
status_code read_absolute_ref(const buffer *b, int level, uint32_t at, const char *warning,
                              sheet_ref *ref) {
    // The u32 is read at at; any value above 0xFFFF is warned about but not rejected. Only the low
    // 16 bits are kept, e.g. 0x00012345 gives offset 0x2345 after the warning.
    status_code status;
    uint32_t value = read_long(b, level, at, &status);
    RETURN_IF_FAILED(status);
    if (value > 0xFFFF) report_warning(level, at, "%s", warning);
    ref->offset = static_cast<int16_t>(value & 0xFFFF);
    ref->absolute = 1;
    return STATUS_OK;
}

// Pairs a destination reference with the warning given when its stored value does not fit in 16
// bits.
struct stored_ref {
    const char *warning;
    sheet_ref *ref;
};

// The references behind a byte 0: count u32 values, 4 bytes apart.
template <size_t N>
status_code read_stored_refs(const buffer *b, int level, uint32_t offset, const char *opening,
                             const char *initial_warning, const stored_ref (&refs)[N]) {
    // Byte 0 is at offset and reference i at offset + 1 + 4 * i. Two references span 9 bytes and
    // four span 17; these are the lengths the two cell readers report.
    report_progress(level + 1, offset, "%s", opening);
    RETURN_IF_FAILED(read_expected_byte(b, level + 2, offset, 0,
                                        "byte",
                                        initial_warning));
    // The first failing read stops the loop; references not yet read keep their zeroed values.
    for (size_t i = 0; i < N; i++)
        RETURN_IF_FAILED(read_absolute_ref(b, level + 2, offset + 1 + 4 * static_cast<uint32_t>(i),
                                           refs[i].warning, refs[i].ref));
    return STATUS_OK;
}

// Ends a value reader: the length and status destinations, and on failure
// the warning.
void end_value_reader(status_code status, uint32_t *length, status_code *status_out,
                      uint32_t consumed, int level, uint32_t offset, const char *failure_warning) {
    // On failure the reported length is forced to 0. Either destination may be null and is then
    // skipped.
    if (status != STATUS_OK) {
        report_warning(level + 1, offset, "%s", failure_warning);
        consumed = 0;
    }
    if (length) *length = consumed;
    if (status_out) *status_out = status;
}

// Chooses the value reader by variable->type. Any type that reaches the default is read as a cell
// block; read_variable_parts rejects markers above VARIABLE_TYPE_CELL_BLOCK before calling. length
// is set by whichever reader runs.
status_code read_variable_value(const buffer *b, int level, uint32_t at, sheet_variable *variable,
                                uint32_t *length) {
    status_code status = STATUS_OK;
    switch (variable->type) {
    case VARIABLE_TYPE_INTEGER:
        report_progress(level, at, "Going to read a signed integer");
        variable->value.integer = read_signed_integer(b, level, at, length, &status);
        RETURN_IF_FAILED(status);
        report_debug(level, at, "Value: %d", variable->value.integer);
        break;
    case VARIABLE_TYPE_FLOAT:
        report_progress(level, at, "Going to read a floating point number");
        variable->value.number = read_float(b, level, at, length, &status);
        RETURN_IF_FAILED(status);
        report_debug(level, at, "Value: %f", variable->value.number);
        break;
    // The string and reference readers leave their status to be returned at the end instead of
    // checking it here.
    case VARIABLE_TYPE_STRING:
        report_progress(level, at, "Going to read a string");
        variable->value.string = read_string(b, level, at, length, &status);
        break;
    case VARIABLE_TYPE_CELL_REFERENCE:
        report_progress(level, at, "Going to read a cell reference");
        variable->value.reference = read_sheet_cell_reference(b, level, at, length, &status);
        break;
    default:
        report_progress(level, at, "Going to read a cell block reference");
        variable->value.block = read_sheet_cell_block_reference(b, level, at, length, &status);
        break;
    }
    return status;
}

// Layout: a string name, a one-byte type marker, the value, then a u32 number. Example: a 6-byte
// name and a 2-byte integer put the marker at offset + 6, the value at + 7 and the number at + 9,
// so consumed is 13 and the end is reported at offset + 12.
status_code read_variable_parts(const buffer *b, int level, uint32_t offset,
                                sheet_variable *variable, uint32_t *consumed) {
    status_code status;
    int l2 = level + 2;
    uint32_t name_length = 0, value_length = 0;
    report_progress(l2, offset, "Going to read the variable name");
    variable->name = read_string(b, l2, offset, &name_length, &status);
    RETURN_IF_FAILED(status);
    uint32_t at = offset + name_length;
    report_progress(l2, at, "Going to read the type marker");
    uint8_t marker = read_byte(b, l2, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(l2, at, "Marker: %02x", marker);
    if (marker > VARIABLE_TYPE_CELL_BLOCK) {
        report_warning(l2, at, "Sheet variable unknown type marker");
        return STATUS_BAD_DATA;
    }
    // The type is set once the value is there, so that a failed string
    // read leaves nothing to release.
    sheet_variable value{};
    value.type = marker;
    status = read_variable_value(b, l2, at + 1, &value, &value_length);
    // Value and type are copied before the status is checked, so the variable's release sees
    // exactly what the value reader produced.
    variable->value = value.value;
    variable->type = marker;
    RETURN_IF_FAILED(status);
    at += 1 + value_length;
    report_progress(l2, at, "Going to read the variable number");
    variable->number = read_long(b, l2, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(l2, at, "Number: %08x", variable->number);
    *consumed = at + 4 - offset;
    report_progress(level, at + 3, "End of sheet variable (total length: %08x)", *consumed);
    return STATUS_OK;
}

// The shape of the variable and formula lists: an initial byte 0x02, a
// count, the elements one after the other.
struct sheet_list_texts {
    // opening and failure go to the list frame; the other texts are used by the body of
    // read_counted_list.
    const char *opening;
    const char *initial_warning;
    const char *count_progress;
    const char *count_debug;
    const char *all_progress;
    const char *element;  // as in "Going to read <element> <i>"
    const char *closing;  // as in "End of <closing> (total length: ...)"
    const char *failure;
};

// Only these texts tell the two lists apart; the reading itself is shared.
const sheet_list_texts variable_list_texts = {
    "Going to read the sheet variable list",
    "Sheet variable list initial byte unknown value (ignored)",
    "Going to read the number of variables",
    "Number of variables",
    "Going to read all variables",
    "variable",
    "sheet variabels list",  // sic
    "Reading of Sheet Variable list failed",
};

const sheet_list_texts formula_list_texts = {
    "Going to read the sheet formula list",
    "Sheet formula list initial byte unknown value (ignored)",
    "Going to read the number of formulas",
    "Number of formulas",
    "Going to read all formulas",
    "formula",
    "sheet formula list",
    "Reading of Sheet Formula list failed",
};

// Same shape as the sheet line list: a 0x02 byte that is only checked with a warning, a count
// indicator at offset + 1, then count elements. read_element allocates each element on the heap;
// move_record_into_list copies it into the list by value and frees the shell. release frees an
// element fully when the append fails.
template <typename T>
status_code read_counted_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result, const sheet_list_texts &texts,
                              void (*release_list)(list *), void (*release)(T *),
                              status_code (*read_element)(const buffer *, int, uint32_t,
                                                          uint32_t *, T **)) {
    return read_new_list(
        b, level, offset, texts.opening, sizeof(T), release_list, texts.failure, length, result,
        [&](list *elements, uint32_t *consumed) -> status_code {
            RETURN_IF_FAILED(read_expected_byte(b, level + 2, offset, 2,
                                                "byte",
                                                texts.initial_warning));
            uint32_t count = 0, indicator = 0;
            RETURN_IF_FAILED(read_list_count(b, level + 2, offset + 1, texts.count_progress,
                                             texts.count_debug, &count, &indicator));
            // Example: a 1-byte count indicator puts the first element at offset + 2.
            uint32_t at = offset + 1 + indicator;
            report_progress(level + 2, at, "%s", texts.all_progress);
            for (uint32_t i = 0; i < count; i++) {
                report_progress(level + 3, at, "Going to read %s %d", texts.element, static_cast<int>(i));
                T *element = nullptr;
                uint32_t element_length = 0;
                RETURN_IF_FAILED(read_element(b, level + 3, at, &element_length, &element));
                RETURN_IF_FAILED(move_record_into_list(elements, element, release));
                at += element_length;
            }
            *consumed = at - offset;
            report_progress(level, at - 1, "End of %s (total length: %08x)", texts.closing, *consumed);
            return STATUS_OK;
        });
}

}  // namespace

// Reads 9 bytes: byte 0, the row as a u32 and the column as a u32, both marked absolute. The
// reference is returned even on failure, with the unread fields zeroed; length is 9 on success and
// 0 on failure.
sheet_cell_reference read_sheet_cell_reference(const buffer *b, int level, uint32_t offset,
                                               uint32_t *length, status_code *status) {
    sheet_cell_reference reference{};
    const stored_ref refs[] = {
        {"Sheet cell row reference to unknown row (reset)", &reference.row},
        {"Sheet cell column reference to unknown column (reset)", &reference.column},
    };
    status_code result = read_stored_refs(b, level, offset, "Going to read a sheet cell reference",
                                          "Sheet cell reference initial byte unknown value (ignored)",
                                          refs);
    if (result == STATUS_OK)
        report_progress(level, offset + 8, "End of sheet column reference (total length: %08x)", 9);
    end_value_reader(result, length, status, 9, level, offset,
                     "Reading of Sheet Column Reference failed");
    return reference;
}

// Reads 17 bytes: byte 0, then the first row, first column, last row and last column as u32 values
// 4 bytes apart. On failure it returns the partly filled block and a length of 0.
sheet_cell_block read_sheet_cell_block_reference(const buffer *b, int level, uint32_t offset,
                                                 uint32_t *length, status_code *status) {
    sheet_cell_block block{};
    const stored_ref refs[] = {
        {"Sheet block initial row reference to unknown row (reset)", &block.first.row},
        {"Sheet block initial column reference to unknown column (reset)", &block.first.column},
        {"Sheet block final row reference to unknown row (reset)", &block.last.row},
        {"Sheet block final column reference to unknown column (reset)", &block.last.column},
    };
    status_code result = read_stored_refs(
        b, level, offset, "Going to read a sheet cell block reference",
        "Sheet cell block reference initial byte unknown value (ignored)", refs);
    if (result == STATUS_OK)
        report_progress(level, offset + 16,
                        "End of sheet cell block reference (total length: %08x)", 17);
    end_value_reader(result, length, status, 17, level, offset,
                     "Reading of Sheet Cell Block Reference failed");
    return block;
}

// read_variable_parts runs inside the record frame, which releases the variable with
// free_sheet_variable if it fails.
status_code read_sheet_variable(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sheet_variable **result) {
    return read_sheet_record(b, level, offset, "Going to read a sheet variable", read_variable_parts,
                           free_sheet_variable, "Reading of Sheet Variable failed", length, result);
}

status_code read_sheet_variable_list(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, list **result) {
    return read_counted_list<sheet_variable>(b, level, offset, length, result, variable_list_texts,
                                             free_sheet_variable_list, free_sheet_variable,
                                             read_sheet_variable);
}

// Formulas use the same counted-list reader as variables, with read_formula for each element and
// free_formula when an append fails.
status_code read_sheet_formula_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    list **result) {
    return read_counted_list<formula>(b, level, offset, length, result, formula_list_texts,
                                      free_formula_list, free_formula, read_formula);
}

// The name is always freed, and the value only when it is a string, since the other value kinds
// own no memory. Zeroing the variable afterwards makes a second call harmless.
void free_sheet_variable_contents(sheet_variable *variable) {
    if (!variable) return;
    free(variable->name);
    if (variable->type == VARIABLE_TYPE_STRING) free(variable->value.string);
    *variable = sheet_variable{};
}

void free_sheet_variable(sheet_variable *variable) {
    free_sheet_variable_contents(variable);
    delete variable;
}

// Elements are held by value, so only their contents are freed per element.
void free_sheet_variable_list(list *variables) {
    free_list_and_elements(variables, [](void *variable) {
        free_sheet_variable_contents(static_cast<sheet_variable *>(variable));
    });
}
