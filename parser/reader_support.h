// Shared pieces of the section readers: the early return on a failed step
// and the common ending of every reader (hand the record over with its
// consumed length, or release it, warn and leave the destinations empty).
#pragma once

#include <cstdint>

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
