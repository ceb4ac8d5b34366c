// Opening PC files that a program only reads, where the name comes from
// outside input (a control file's line, a backup tree): only a regular file
// is opened, so that a FIFO or device never blocks the program or stirs, and,
// when asked, only a file that lies beneath a folder held open.
#pragma once

#include <string>

// Opens path for reading when it names a regular file (links followed).
// Returns a descriptor, or -1 with errno: ENOENT when nothing is there,
// EINVAL when it is no regular file (a folder, FIFO or device: never opened
// for reading, not even for a moment), others as the system gives them.
int open_regular_file(const char *path);

// Opens the folder at path as a handle (O_PATH) through which names beneath
// it are opened, whatever becomes of path itself; -1 with errno.
int open_folder_handle(const char *path);

// The same as open_regular_file for relative (one name or a path of names
// below the folder that folder holds open): a link may lead to another file
// beneath the folder, never out of it (-1 with EXDEV).
int open_regular_file_beneath(int folder, const char *relative);

// A path through which a call that takes no descriptor (an open by the link
// library, extended attributes, mode, times) reaches the very file that
// descriptor holds open, be it one opened with O_PATH, whatever happens to
// its name since: no name is looked up again on the way.
std::string path_of_descriptor(int descriptor);
