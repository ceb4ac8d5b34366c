// The variable list and Sheet Variable readers (name, type marker, value,
// number), the stored cell reference and cell block of a variable, and the
// sheet formula list, which is read like the variable list.
#include "sheet/sheet_variable.h"

#include <cstdlib>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// One stored row or column value: a u32 of which the low 16 bits are kept,
// marked absolute; a larger value gives the warning.
status_code read_absolute_ref(reader_cursor &c, const char *warning, sheet_ref *ref) {
    // Each stored row or column takes a full u32, even though only 16 bits are kept.
    uint32_t value = 0;
    RETURN_IF_FAILED(next_long(c, &value));
    // Larger values only warn. The low 16 bits are then taken as int16_t, so 0x0001FFFE keeps
    // 0xFFFE, and 0x8000 becomes -32768 under C++20's modular conversion.
    if (value > 0xFFFF) cursor_warning(c, "%s", warning);
    ref->offset = static_cast<int16_t>(value & 0xFFFF);
    // Every reference read here is marked absolute, whatever its value.
    ref->absolute = 1;
    return STATUS_OK;
}

// Pairs the warning for an oversized value with the reference that value fills.
struct stored_ref {
    const char *warning;
    sheet_ref *ref;
};

// The references behind a byte 0, as a value reader: the opening, the
// closing at the reader's own level, and on failure the warning.
template <size_t N>
void read_stored_refs(const buffer *b, int level, uint32_t offset, const reader_texts &texts,
                      const char *initial_warning, const char *what, const stored_ref (&refs)[N],
                      uint32_t *length, status_code *status) {
    // The refs are filled in array order. If a read fails partway, the earlier refs stay set and
    // the rest keep the zeros of the caller's value-initialised result.
    status_code result = read_into(b, level, offset, texts, length, [&](reader_cursor &c) -> status_code {
        RETURN_IF_FAILED(read_expected_byte(c, 0, "byte", initial_warning));
        for (const stored_ref &r : refs) RETURN_IF_FAILED(read_absolute_ref(c, r.warning, r.ref));
        report_sheet_end(level, c, what);
        return STATUS_OK;
    });
    // The outcome is written only when the caller passed a place for it; the return type is void.
    if (status) *status = result;
}

// The type picks the union member to fill. Any type not matched by the first four cases,
// VARIABLE_TYPE_CELL_BLOCK among them, reads a cell block.
status_code read_variable_value(reader_cursor &c, sheet_variable *variable) {
    switch (variable->type) {
    case VARIABLE_TYPE_INTEGER:
        cursor_progress(c, "Going to read a signed integer");
        RETURN_IF_FAILED(next_value(c, read_signed_integer, &variable->value.integer));
        cursor_debug(c, "Value: %d", variable->value.integer);
        return STATUS_OK;
    case VARIABLE_TYPE_FLOAT:
        cursor_progress(c, "Going to read a floating point number");
        RETURN_IF_FAILED(next_value(c, read_float, &variable->value.number));
        cursor_debug(c, "Value: %f", variable->value.number);
        return STATUS_OK;
    case VARIABLE_TYPE_STRING:
        cursor_progress(c, "Going to read a string");
        // On a string, next_string's pointer lands in value.string. free_sheet_variable_contents
        // frees it only while type is VARIABLE_TYPE_STRING.
        return next_string(c, &variable->value.string);
    case VARIABLE_TYPE_CELL_REFERENCE:
        cursor_progress(c, "Going to read a cell reference");
        return next_value(c, read_sheet_cell_reference, &variable->value.reference);
    default:
        cursor_progress(c, "Going to read a cell block reference");
        return next_value(c, read_sheet_cell_block_reference, &variable->value.block);
    }
}

// Reads in order: name string, a type marker byte, the value the marker selects, and a u32 number.
status_code read_variable_parts(int level, sheet_variable *variable, reader_cursor &c) {
    cursor_progress(c, "Going to read the variable name");
    RETURN_IF_FAILED(next_string(c, &variable->name));
    cursor_progress(c, "Going to read the type marker");
    uint8_t marker = 0;
    RETURN_IF_FAILED(next_byte(c, &marker));
    cursor_debug(c, "Marker: %02x", marker);
    // An unknown marker fails the whole variable with STATUS_BAD_DATA instead of warning, because
    // the value after it cannot be read without a known type. The name already read is freed by
    // the frame's release.
    if (marker > VARIABLE_TYPE_CELL_BLOCK) {
        cursor_warning(c, "Sheet variable unknown type marker");
        return STATUS_BAD_DATA;
    }
    // The type is the variable's once the value is there (a string's, once
    // the read was tried), so that a failed read leaves nothing to release.
    sheet_variable value{};
    value.type = marker;
    status_code status = read_variable_value(c, &value);
    variable->value = value.value;
    variable->type = marker;
    RETURN_IF_FAILED(status);
    cursor_progress(c, "Going to read the variable number");
    // The number is read only after the value has been read successfully.
    RETURN_IF_FAILED(next_long(c, &variable->number));
    cursor_debug(c, "Number: %08x", variable->number);
    report_sheet_end(level, c, "sheet variable");
    return STATUS_OK;
}

// The shape of the variable and formula lists: an initial byte 0x02, a
// count, the elements one after the other.
struct sheet_list_texts {
    const char *opening;
    const char *initial_warning;
    // count_progress and counted go to read_list_count, giving a debug line such as "Number of
    // variables: 3".
    const char *count_progress;
    const char *counted;
    const char *all_progress;
    // element and closing are fed into the format strings shown in the comments on each field.
    const char *element;  // as in "Going to read <element> <i>"
    const char *closing;  // as in "End of <closing> (total length: ...)"
    const char *failure;
};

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

// Serves both the variable and formula lists. T sets the element size and fixes the types of the
// per-element reader and release. Elements are copied into the list by value, so release_list must
// free each element's contents and must not delete the elements themselves.
template <typename T>
status_code read_counted_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result, const sheet_list_texts &texts,
                              void (*release_list)(list *), void (*release)(T *),
                              status_code (*read_element)(const buffer *, int, uint32_t,
                                                          uint32_t *, T **)) {
    return read_new_list(
        b, level, offset, texts.opening, sizeof(T), release_list, texts.failure, length, result,
        [&](list *elements, reader_cursor &c) -> status_code {
            RETURN_IF_FAILED(read_expected_byte(c, 2, "byte", texts.initial_warning));
            uint32_t count = 0;
            RETURN_IF_FAILED(read_list_count(c, texts.count_progress, texts.counted, &count));
            cursor_progress(c, "%s", texts.all_progress);
            // Element progress goes three levels deeper, while the closing report stays at the
            // list's level.
            c.level = level + 3;  // the elements, one level deeper
            // A count of 0 gives an empty list. A failing element stops the loop, and the elements
            // already moved stay in the list, which the frame releases with release_list.
            for (uint32_t i = 0; i < count; i++) {
                cursor_progress(c, "Going to read %s %d", texts.element, static_cast<int>(i));
                T *element = nullptr;
                RETURN_IF_FAILED(next_part(c, read_element, &element));
                // The list's copy takes over what the element owns. If the append fails, release
                // frees the element whole.
                RETURN_IF_FAILED(move_record_into_list(elements, element, release));
            }
            report_sheet_end(level, c, texts.closing);
            return STATUS_OK;
        });
}

}  // namespace

// Returns the reference by value; any failure is reported only through status. After a failure,
// the result holds whichever refs were filled before it.
sheet_cell_reference read_sheet_cell_reference(const buffer *b, int level, uint32_t offset,
                                               uint32_t *length, status_code *status) {
    static constexpr reader_texts texts = {"Going to read a sheet cell reference", nullptr,
                                           "Reading of Sheet Column Reference failed"};
    sheet_cell_reference reference{};
    // Row comes before column, matching the stored order after byte 0: one byte and two u32 values
    // in all.
    const stored_ref refs[] = {
        {"Sheet cell row reference to unknown row (reset)", &reference.row},
        {"Sheet cell column reference to unknown column (reset)", &reference.column},
    };
    read_stored_refs(b, level, offset, texts,
                     "Sheet cell reference initial byte unknown value (ignored)",
                     "sheet column reference", refs, length, status);
    return reference;
}

sheet_cell_block read_sheet_cell_block_reference(const buffer *b, int level, uint32_t offset,
                                                 uint32_t *length, status_code *status) {
    static constexpr reader_texts texts = {"Going to read a sheet cell block reference", nullptr,
                                           "Reading of Sheet Cell Block Reference failed"};
    sheet_cell_block block{};
    // First row, first column, last row, last column, as four u32 values after byte 0.
    const stored_ref refs[] = {
        {"Sheet block initial row reference to unknown row (reset)", &block.first.row},
        {"Sheet block initial column reference to unknown column (reset)", &block.first.column},
        {"Sheet block final row reference to unknown row (reset)", &block.last.row},
        {"Sheet block final column reference to unknown column (reset)", &block.last.column},
    };
    read_stored_refs(b, level, offset, texts,
                     "Sheet cell block reference initial byte unknown value (ignored)",
                     "sheet cell block reference", refs, length, status);
    return block;
}

status_code read_sheet_variable(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sheet_variable **result) {
    return read_sheet_record(b, level, offset, "Going to read a sheet variable",
                             free_sheet_variable, "Reading of Sheet Variable failed", length,
                             result, [&](sheet_variable *variable, reader_cursor &c) {
                                 // The variable starts value-initialised, so type and name are
                                 // zero until read. The release then frees no string that was
                                 // never stored.
                                 return read_variable_parts(level, variable, c);
                             });
}

status_code read_sheet_variable_list(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, list **result) {
    // free_sheet_variable_list frees each element's name and string without deleting the element,
    // which matches the by-value copies that read_counted_list puts into the list.
    return read_counted_list<sheet_variable>(b, level, offset, length, result, variable_list_texts,
                                             free_sheet_variable_list, free_sheet_variable,
                                             read_sheet_variable);
}

status_code read_sheet_formula_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    list **result) {
    // Formulas use the same frame and texts shape with read_formula, free_formula and
    // free_formula_list.
    return read_counted_list<formula>(b, level, offset, length, result, formula_list_texts,
                                      free_formula_list, free_formula, read_formula);
}

// Always frees the name, and frees the value only when it is a string, since the integer, float,
// reference and block members own nothing. Zeroing afterwards clears the string type, so the
// string is not freed twice.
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

void free_sheet_variable_list(list *variables) {
    // The list holds sheet_variable structs by value, so only their contents are freed here.
    free_list_and_elements(variables, [](void *variable) {
        free_sheet_variable_contents(static_cast<sheet_variable *>(variable));
    });
}
