// What the Sheet readers share on top of the reading cursor: the check of an
// expected byte, the count of a list, the move of a record read on its own
// into a list by value, and the frames of a reader of a new record and of a
// new list.
#pragma once

#include <cstdint>
#include <new>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/list.h"
#include "common/reader_cursor.h"
#include "common/reader_support.h"
#include "common/status.h"

// Progress "Going to read the initial <byte or bytes> (<expected> expected)",
// the byte; a different byte gives the warning and the debug "Initial byte: %02x".
inline status_code read_expected_byte(reader_cursor &c, uint8_t expected,
                                      const char *byte_or_bytes, const char *warning) {
    cursor_progress(c, "Going to read the initial %s (%02x expected)", byte_or_bytes, expected);
    uint8_t byte = 0;
    RETURN_IF_FAILED(next_byte(c, &byte));
    if (byte != expected) {
        cursor_warning(c, "%s", warning);
        cursor_debug(c, "Initial byte: %02x", byte);
    }
    return STATUS_OK;
}

// Progress, an X length indicator and the debug "<counted>: <count>".
inline status_code read_list_count(reader_cursor &c, const char *progress, const char *counted,
                                   uint32_t *count) {
    cursor_progress(c, "%s", progress);
    RETURN_IF_FAILED(next_x_length_indicator(c, count));
    cursor_debug(c, "%s: %d", counted, static_cast<int>(*count));
    return STATUS_OK;
}

// Appends the record by value and releases the record alone (what it owns
// now belongs to the list's copy); when the append fails the record is
// released with what it owns.
template <typename T>
status_code move_record_into_list(list *l, T *record, void (*release)(T *)) {
    if (add_list_element(l, record) != STATUS_OK) {
        release(record);
        return STATUS_NO_MEMORY;
    }
    delete record;
    return STATUS_OK;
}

// The reader frame (read_record) for the Sheet readers, whose end report
// stands at their own level: the body reads the fields and makes that
// report itself.
template <typename T, typename Body>
status_code read_sheet_record(const buffer *b, int level, uint32_t offset, const char *opening,
                              void (*release)(T *), const char *failure_warning, uint32_t *length,
                              T **result, Body &&body) {
    const reader_texts texts{opening, nullptr, failure_warning};
    return read_record(b, level, offset, texts, new (std::nothrow) T{}, release, length, result,
                       static_cast<Body &&>(body));
}

// The same for a list of element_size: the caller's destination gets the
// list only once it is whole, so a failure can never leave it there to be
// released a second time.
template <typename Body>
status_code read_new_list(const buffer *b, int level, uint32_t offset, const char *opening,
                          uint32_t element_size, void (*release)(list *),
                          const char *failure_warning, uint32_t *length, list **result,
                          Body &&body) {
    const reader_texts texts{opening, nullptr, failure_warning};
    return read_record(b, level, offset, texts, new_list(element_size), release, length, result,
                       static_cast<Body &&>(body));
}

// The end report of a Sheet reader, "End of <what> (total length: ...)", at
// its own level and its last byte.
inline void report_sheet_end(int level, const reader_cursor &c, const char *what) {
    report_progress(level, c.position - 1, "End of %s (total length: %08x)", what,
                    cursor_consumed(c));
}
