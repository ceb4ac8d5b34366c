// Pieces that both backends' calls end with: a listing handed out in name
// order, and a copy's bytes written whole to a PC file.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "link_internal.h"

int hand_out_listing(std::vector<dir_entry> &entries) {
    std::sort(entries.begin(), entries.end(),
              [](const dir_entry &a, const dir_entry &b) { return strcmp(a.name, b.name) < 0; });
    if (!entries.empty()) {
        link_dir_list = static_cast<dir_entry *>(malloc(entries.size() * sizeof(dir_entry)));
        if (link_dir_list == nullptr) {
            return LINK_ERROR_NO_MEMORY;
        }
        memcpy(link_dir_list, entries.data(), entries.size() * sizeof(dir_entry));
    }
    link_dir_count = static_cast<int32_t>(entries.size());
    return 0;
}

bool write_all_bytes(int fd, const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}
