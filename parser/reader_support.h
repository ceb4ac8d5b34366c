// Shared pieces of the section readers: the early return on a failed step,
// the common ending of every reader (hand the record over with its consumed
// length, or release it, warn and leave the destinations empty) and the
// whole frame of a reader that allocates its own record.
#pragma once

#include <cstdint>
#include <new>

#include "buffer.h"
#include "diagnostics.h"
#include "status.h"

#define RETURN_IF_FAILED(status_expression)                      \
    do {                                                         \
        status_code failed_status_ = (status_expression);        \
        if (failed_status_ != STATUS_OK) return failed_status_;  \
    } while (0)

// Ends a reader whose body returned status: on success the caller gets the
// record and the consumed length; on failure the record is released and
// the failure warning is reported at level + 1 and the reader's offset.
template <typename T>
status_code hand_over_record(status_code status, T *record, void (*release)(T *), T **result,
                             uint32_t *length, uint32_t consumed, int level, uint32_t offset,
                             const char *failure_warning) {
    if (status == STATUS_OK) {
        *result = record;
        if (length) *length = consumed;
        return STATUS_OK;
    }
    release(record);
    report_warning(level + 1, offset, "%s", failure_warning);
    *result = nullptr;
    if (length) *length = 0;
    return status;
}

// The frame of a reader that allocates its record: the opening report at
// level + 1 and the offset, a new empty record, the body (which fills it and
// gives the consumed length), then the common ending above. A record that
// cannot be had fails with STATUS_NO_MEMORY.
template <typename T, typename Body>
status_code read_new_record(int level, uint32_t offset, const char *opening,
                            void (*release)(T *), const char *failure_warning, uint32_t *length,
                            T **result, Body &&body) {
    report_progress(level + 1, offset, "%s", opening);
    T *record = new (std::nothrow) T{};
    uint32_t consumed = 0;
    status_code status = record ? body(record, &consumed) : STATUS_NO_MEMORY;
    return hand_over_record(status, record, release, result, length, consumed, level, offset,
                            failure_warning);
}

// The same for a body that is one function of the reader's own arguments.
template <typename T>
status_code read_new_record(const buffer *b, int level, uint32_t offset, const char *opening,
                            status_code (*parts)(const buffer *, int, uint32_t, T *, uint32_t *),
                            void (*release)(T *), const char *failure_warning, uint32_t *length,
                            T **result) {
    return read_new_record(level, offset, opening, release, failure_warning, length, result,
                           [&](T *record, uint32_t *consumed) {
                               return parts(b, level, offset, record, consumed);
                           });
}
