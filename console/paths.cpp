// join_path and the bounded copies that build paths in fixed buffers.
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

char *join_path(char *out, const char *dir, const char *name, size_t out_size) {
    if (name[0] != '\0' && name[1] == ':')
        return copy_path(out, name, out_size) == 0 ? out : nullptr;
    size_t dir_length = strlen(dir);
    bool has_separator = dir_length > 0 && dir[dir_length - 1] == '\\';
    size_t total = dir_length + (has_separator ? 0 : 1) + strlen(name);
    if (total >= out_size) {
        if (out_size > 0)
            out[0] = '\0';
        return nullptr;
    }
    memcpy(out, dir, dir_length + 1);
    if (!has_separator)
        strcat(out, "\\");
    strcat(out, name);
    return out;
}
