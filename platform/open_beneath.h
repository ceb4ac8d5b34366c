// Opening a path beneath a directory held open, in one step, so that no name
// swapped for a link between a check and an open can lead a call out of that
// directory: the emulated handheld's drives and the PC folders that backup,
// restore and install read and write.
#pragma once

#include <string>

// A descriptor held while a call runs, closed at the end of its scope.
struct owned_descriptor {
    int fd = -1;
    owned_descriptor() = default;
    explicit owned_descriptor(int descriptor) : fd(descriptor) {}
    owned_descriptor(owned_descriptor &&other) noexcept : fd(other.fd) { other.fd = -1; }
    owned_descriptor &operator=(owned_descriptor &&other) noexcept;
    owned_descriptor(const owned_descriptor &) = delete;
    owned_descriptor &operator=(const owned_descriptor &) = delete;
    ~owned_descriptor();
};

// Closes the descriptor now (a write's last error may show in the close) and
// gives close's result; the descriptor is then empty.
int close_descriptor(owned_descriptor *descriptor);

// Opens relative (a path of "/"-separated names below the directory base;
// "" or "." for base itself) with open flags, resolving every name and every
// symbolic link on the way in one step beneath base: a path or link that
// would lead out of base (an absolute link, ".." above base) fails with
// EXDEV. The kernel's openat2 does it where it has one; otherwise the path is
// walked name by name with O_NOFOLLOW, links read and followed by the walk
// itself. flags must not hold O_CREAT. Returns 0 and the descriptor in *fd,
// or an errno value.
int open_beneath(int base, const std::string &relative, int flags, owned_descriptor *fd);

// Tests make every open take the name-by-name walk, as on a kernel without
// openat2: while a hook is set and answers true, open_beneath walks.
void set_open_beneath_walk_hook(bool (*walk_instead)(void));
