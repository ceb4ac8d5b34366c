// Extended attributes on Linux: user extended attributes, followed through
// symbolic links as the programs' other file calls are.
#include "extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os_errors.h"

namespace {

std::string linux_name(const char *name) {
    return std::string("user.") + name;
}

}  // namespace

int write_extended_attribute(const char *path, const char *name, const void *value, size_t length) {
    if (setxattr(path, linux_name(name).c_str(), value, length, 0) != 0)
        return os_error_from_errno(errno);
    return 0;
}

int read_extended_attribute(const char *path, const char *name, void *value, size_t capacity, size_t *length) {
    std::string attribute = linux_name(name);
    // The value may change between the two calls: read again while it grows.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = getxattr(path, attribute.c_str(), nullptr, 0);
        if (size < 0 || static_cast<size_t>(size) > EXTENDED_ATTRIBUTE_MAX_VALUE)
            return 0;
        std::vector<char> whole(static_cast<size_t>(size) + 1);
        ssize_t got = getxattr(path, attribute.c_str(), whole.data(), whole.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return 0;
        size_t copied = static_cast<size_t>(got) < capacity ? static_cast<size_t>(got) : capacity;
        if (copied > 0)
            memcpy(value, whole.data(), copied);
        *length = static_cast<size_t>(got);
        return 1;
    }
    return 0;
}
