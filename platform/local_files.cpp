// The read-only opens of local_files.h. A name is first opened as a handle
// only (O_PATH), which reads nothing and opens no device or FIFO, beneath its
// folder where one is given (open_beneath.h); the check looks at what that
// handle holds, and the file is then opened for reading through the handle
// itself, so that a name swapped between the check and the open changes
// nothing.
#include "local_files.h"

#include "open_beneath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens for reading the regular file that handle holds, and closes handle.
int open_handle_for_reading(int handle) {
    struct stat status {};
    int descriptor = -1;
    int error = 0;
    if (fstat(handle, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else if ((descriptor = open(path_of_descriptor(handle).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0)
        error = errno;
    close(handle);
    errno = error;
    return descriptor;
}

}  // namespace

std::string path_of_descriptor(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

int open_regular_file(const char *path) {
    int handle = open(path, O_PATH | O_CLOEXEC);
    return handle < 0 ? -1 : open_handle_for_reading(handle);
}

int open_folder_handle(const char *path) {
    return open(*path == '\0' ? "." : path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int open_regular_file_beneath(int folder, const char *relative) {
    owned_descriptor handle;
    if (int error = open_beneath(folder, relative, O_PATH, &handle); error != 0) {
        errno = error;
        return -1;
    }
    int descriptor = open_handle_for_reading(handle.fd);
    handle.fd = -1;  // closed by open_handle_for_reading
    return descriptor;
}
