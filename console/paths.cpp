// join_path, its PC counterpart, the name parts of paths, and the bounded
// copies that build paths in fixed buffers.
#include "paths.h"

#include <cstring>

int copy_path(char *out, const char *text, size_t out_size) {
    size_t length = strlen(text);
    if (length >= out_size) {
        if (out_size > 0)
            out[0] = '\0';
        return ERROR_PATH_TOO_LONG;
    }
    memcpy(out, text, length + 1);
    return 0;
}

int append_to_path(char *out, const char *tail, size_t out_size) {
    size_t length = strlen(out);
    size_t more = strlen(tail);
    if (length + more >= out_size)
        return ERROR_PATH_TOO_LONG;
    memcpy(out + length, tail, more + 1);
    return 0;
}

namespace {

// Joins name to dir with one separator, or copies name alone when it stands alone.
char *join_with(char *out, const char *dir, const char *name, char separator, bool stands_alone,
                size_t out_size) {
    if (stands_alone)
        return copy_path(out, name, out_size) == 0 ? out : nullptr;
    size_t dir_length = strlen(dir);
    bool has_separator = dir_length > 0 && dir[dir_length - 1] == separator;
    size_t total = dir_length + (has_separator ? 0 : 1) + strlen(name);
    if (total >= out_size) {
        if (out_size > 0)
            out[0] = '\0';
        return nullptr;
    }
    memcpy(out, dir, dir_length + 1);
    if (!has_separator) {
        out[dir_length] = separator;
        out[dir_length + 1] = '\0';
    }
    strcat(out, name);
    return out;
}

}  // namespace

char *join_path(char *out, const char *dir, const char *name, size_t out_size) {
    return join_with(out, dir, name, '\\', name[0] != '\0' && name[1] == ':', out_size);
}

char *join_local_path(char *out, const char *dir, const char *name, size_t out_size) {
    // No PC folder (the current one could not be read): a name has nothing
    // to be joined to, as when the path does not fit.
    if (dir[0] == '\0' && name[0] != '/') {
        if (out_size > 0)
            out[0] = '\0';
        return nullptr;
    }
    return join_with(out, dir, name, '/', name[0] == '/', out_size);
}

size_t name_part_offset(const char *path) {
    const char *separator = strrchr(path, '\\');
    if (separator != nullptr)
        return static_cast<size_t>(separator - path) + 1;
    if (path[0] != '\0' && path[1] == ':')
        return 2;
    return 0;
}

size_t local_name_part_offset(const char *path) {
    const char *separator = strrchr(path, '/');
    return separator == nullptr ? 0 : static_cast<size_t>(separator - path) + 1;
}

bool is_plain_name(const char *name) {
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    if (strpbrk(name, "/\\") != nullptr)
        return false;
    return name[1] != ':';
}
