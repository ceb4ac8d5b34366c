// What the Sheet readers share: the check of an expected byte, the count of
// a list, the hand-over of a list read into a new list, and the move of a
// record read on its own into a list by value.
#pragma once

#include <cstdint>
#include <new>

#include "buffer.h"
#include "diagnostics.h"
#include "encodings.h"
#include "list.h"
#include "reader_support.h"
#include "status.h"

// Progress "Going to read the initial <byte or bytes> (<expected> expected)"
// at level and at, the byte; a different byte gives the warning and the
// debug "Initial byte: %02x".
inline status_code read_expected_byte(const buffer *b, int level, uint32_t at, uint8_t expected,
                                      const char *byte_or_bytes, const char *warning) {
    status_code status;
    report_progress(level, at, "Going to read the initial %s (%02x expected)", byte_or_bytes,
                    expected);
    uint8_t byte = read_byte(b, level, at, &status);
    RETURN_IF_FAILED(status);
    if (byte != expected) {
        report_warning(level, at, "%s", warning);
        report_debug(level, at, "Initial byte: %02x", byte);
    }
    return STATUS_OK;
}

// Progress, an X length indicator at at and the debug "<counted>: <count>";
// indicator gets the indicator's length.
inline status_code read_list_count(const buffer *b, int level, uint32_t at, const char *progress,
                                   const char *counted, uint32_t *count, uint32_t *indicator) {
    status_code status;
    report_progress(level, at, "%s", progress);
    *count = read_x_length_indicator(b, level, at, indicator, &status);
    RETURN_IF_FAILED(status);
    report_debug(level, at, "%s: %d", counted, static_cast<int>(*count));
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

// The reader frame (read_record) for a body that gives its consumed length
// and reports its own ending: (record, consumed destination) -> status.
template <typename T, typename Body>
status_code read_sheet_record(const buffer *b, int level, uint32_t offset, const char *opening,
                              void (*release)(T *), const char *failure_warning, uint32_t *length,
                              T **result, Body &&body) {
    const reader_texts texts{opening, nullptr, failure_warning};
    return read_record(b, level, offset, texts, new (std::nothrow) T{}, release, length, result,
                       [&](T *record, reader_cursor &c) -> status_code {
                           uint32_t consumed = 0;
                           RETURN_IF_FAILED(body(record, &consumed));
                           skip_bytes(c, consumed);
                           return STATUS_OK;
                       });
}

// The same for a body that is one function of the reader's own arguments.
template <typename T>
status_code read_sheet_record(const buffer *b, int level, uint32_t offset, const char *opening,
                              status_code (*parts)(const buffer *, int, uint32_t, T *, uint32_t *),
                              void (*release)(T *), const char *failure_warning, uint32_t *length,
                              T **result) {
    return read_sheet_record(b, level, offset, opening, release, failure_warning, length, result,
                             [&](T *record, uint32_t *consumed) {
                                 return parts(b, level, offset, record, consumed);
                             });
}

// The frame of a list reader: opening progress at level + 1, a new list of
// the element size, the body (which fills it and gives the consumed
// length), then the list and its length to the caller, or on failure the
// list released with its elements, the warning at level + 1 and none. The
// caller's destination gets the list only once it is whole, so a failure
// can never leave it there to be released a second time.
template <typename Body>
status_code read_new_list(const buffer *b, int level, uint32_t offset, const char *opening,
                          uint32_t element_size, void (*release)(list *),
                          const char *failure_warning, uint32_t *length, list **result,
                          Body &&body) {
    const reader_texts texts{opening, nullptr, failure_warning};
    return read_record(b, level, offset, texts, new_list(element_size), release, length, result,
                       [&](list *l, reader_cursor &c) -> status_code {
                           uint32_t consumed = 0;
                           RETURN_IF_FAILED(body(l, &consumed));
                           skip_bytes(c, consumed);
                           return STATUS_OK;
                       });
}
