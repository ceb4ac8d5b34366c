// Operating-system error codes of the link tools: the numbers their message
// tables and the system message file know, and the mapping from Linux errno
// values to them.
#pragma once

enum : int {
    OS_ERROR_INVALID_FUNCTION = 1,
    OS_ERROR_FILE_NOT_FOUND = 2,
    OS_ERROR_PATH_NOT_FOUND = 3,
    OS_ERROR_TOO_MANY_OPEN_FILES = 4,
    OS_ERROR_ACCESS_DENIED = 5,
    OS_ERROR_INVALID_HANDLE = 6,
    OS_ERROR_NOT_ENOUGH_MEMORY = 8,
    OS_ERROR_INVALID_ACCESS = 12,
    OS_ERROR_WRITE_PROTECT = 19,
    OS_ERROR_WRITE_FAULT = 29,
    OS_ERROR_READ_FAULT = 30,
    OS_ERROR_SHARING_VIOLATION = 32,
    OS_ERROR_FILE_EXISTS = 80,
    OS_ERROR_CANNOT_MAKE = 82,
    OS_ERROR_INVALID_PARAMETER = 87,
    OS_ERROR_INTERRUPT = 95,
    OS_ERROR_DEVICE_IN_USE = 99,
    OS_ERROR_BROKEN_PIPE = 109,
    OS_ERROR_OPEN_FAILED = 110,
    OS_ERROR_DISK_FULL = 112,
    OS_ERROR_INVALID_NAME = 123,
    OS_ERROR_MAX_THREADS_REACHED = 164,
    OS_ERROR_FILENAME_EXCEEDS_RANGE = 206,
    OS_ERROR_TIMEOUT = 640,
};

// The operating-system code for a Linux errno value (unknown ones: 31, general failure).
int os_error_from_errno(int error_number);
