// Whole-file transfers between the handheld and the PC, for every command
// that copies (get, put, mget, mput, and the backup, restore and install
// commands built on them). A copy from the handheld never destroys the PC
// file it replaces before the new one is complete.
#pragma once

#include <sys/types.h>

// Copies the handheld file psion_path to the PC file pc_path. The bytes go
// into a temporary file beside pc_path, which takes pc_path's place only when
// the whole transfer succeeded; a failed or broken transfer leaves pc_path as
// it was and removes the temporary. A PC target that is a directory or a
// read-only file is refused with LINK_ERROR_WRITE_FILE; a device or pipe is
// written directly. Returns the link result code (0 success).
int transfer_from_psion(const char *psion_path, const char *pc_path);

// The mode a new PC file gets: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode();

// The same into the folder that the descriptor folder holds open, as name:
// whatever stands at name (a link too) is replaced by the new file, which
// gets mode. Returns the link result code (0 success).
int transfer_into_folder(const char *psion_path, int folder, const char *name, mode_t mode);

// Copies the PC file pc_path to the handheld file psion_path (the handheld
// keeps its earlier file until the copy is complete). Returns the link result
// code (0 success).
int transfer_to_psion(const char *pc_path, const char *psion_path);

// The size of a PC file in bytes; -1 when it cannot be read.
long long local_file_size(const char *path);
