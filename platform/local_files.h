// Opening PC files that a program only reads, where the name comes from
// outside input (a control file's line): only a regular file is opened, so
// that a FIFO or device never blocks the program or stirs, and, when asked,
// only a file that lies inside a given folder.
#pragma once

#include <string>

// Opens path for reading when it names a regular file (links followed).
// Returns a descriptor, or -1 with errno: ENOENT when nothing is there,
// EINVAL when it is no regular file (a folder, FIFO or device: never opened
// for reading, not even for a moment), others as the system gives them.
int open_regular_file(const char *path);

// The same for name inside folder: a link may lead to another file inside
// folder, never out of it (-1 with EXDEV).
int open_regular_file_beneath(const char *folder, const char *name);

// A path through which a call that takes no descriptor (an open by the link
// library, extended attributes, mode, times) reaches the very file that
// descriptor holds open, be it one opened with O_PATH, whatever happens to
// its name since: no name is looked up again on the way.
std::string path_of_descriptor(int descriptor);
