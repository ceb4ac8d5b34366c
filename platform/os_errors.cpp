// Mapping of Linux errno values to the operating-system error codes that the
// link tools' message tables and the system message file know.
#include "os_errors.h"

#include <cerrno>

int os_error_from_errno(int error_number) {
    switch (error_number) {
    case 0: return 0;
    case ENOENT: return OS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return OS_ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return OS_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return OS_ERROR_ACCESS_DENIED;
    case EBADF: return OS_ERROR_INVALID_HANDLE;
    case ENOMEM: return OS_ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return OS_ERROR_WRITE_PROTECT;
    case EIO: return OS_ERROR_WRITE_FAULT;
    case EEXIST: return OS_ERROR_FILE_EXISTS;
    case EINVAL: return OS_ERROR_INVALID_PARAMETER;
    case EINTR: return OS_ERROR_INTERRUPT;
    case EBUSY: return OS_ERROR_DEVICE_IN_USE;
    case EPIPE: return OS_ERROR_BROKEN_PIPE;
    case ENXIO:
    case ENODEV: return OS_ERROR_OPEN_FAILED;
    case ENOSPC:
    case EDQUOT: return OS_ERROR_DISK_FULL;
    case EAGAIN: return OS_ERROR_MAX_THREADS_REACHED;
    case ENAMETOOLONG: return OS_ERROR_FILENAME_EXCEEDS_RANGE;
    case ETIMEDOUT: return OS_ERROR_TIMEOUT;
    default: return 31;  // general failure
    }
}
