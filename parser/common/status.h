// Status codes: the int result of every parser routine and list operation.
// Any nonzero status is a failure and is passed upwards unchanged.
#pragma once

using status_code = int;

enum : status_code {
    STATUS_OK = 0,
    STATUS_FAILED = -1,     // container misuse: index past the end, pop from empty, size mismatch
    STATUS_NO_MEMORY = -2,  // allocation failed, or a failure that set no other code
    STATUS_BAD_DATA = -3,   // malformed file data
};

// Returns the status of a step that failed; goes on after one that did not.
#define RETURN_IF_FAILED(status_expression)                      \
    do {                                                         \
        status_code failed_status_ = (status_expression);        \
        if (failed_status_ != STATUS_OK) return failed_status_;  \
    } while (0)
