// The read-only opens of local_files.h. A name is first opened as a handle
// only (O_PATH), which reads nothing and opens no device or FIFO; the checks
// look at what that handle holds (its kind, and where the system says it
// lies), and the file is then opened for reading through the handle itself,
// so that a name swapped between the check and the open changes nothing.
#include "local_files.h"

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

// The real path of the file a descriptor holds; empty when the system cannot tell.
std::string real_path_of(int descriptor) {
    char path[PATH_MAX];
    ssize_t length = readlink(path_of_descriptor(descriptor).c_str(), path, sizeof path - 1);
    if (length <= 0)
        return "";
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

std::string path_of_descriptor(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

int open_regular_file(const char *path) {
    int handle = open(path, O_PATH | O_CLOEXEC);
    return handle < 0 ? -1 : open_handle_for_reading(handle);
}

int open_regular_file_beneath(const char *folder, const char *name) {
    char *real_folder = realpath(*folder == '\0' ? "." : folder, nullptr);
    if (real_folder == nullptr)
        return -1;
    std::string inside = real_folder;
    free(real_folder);
    if (inside.empty() || inside.back() != '/')
        inside += '/';
    std::string path = std::string(folder) + (*folder == '\0' || std::string(folder).back() == '/' ? "" : "/") + name;
    int handle = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (handle < 0)
        return -1;
    // Where the opened file really lies, links and all.
    if (real_path_of(handle).compare(0, inside.size(), inside) != 0) {
        close(handle);
        errno = EXDEV;
        return -1;
    }
    return open_handle_for_reading(handle);
}
