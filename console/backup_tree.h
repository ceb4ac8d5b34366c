// Where a backup lies on the PC: the folder given to backup and restore, cut
// at its first "*", and inside it, when serial-number-sensitive backup is on,
// the sub-folder named by the handheld's unique id, so that the backups of
// several handhelds stay apart.
#pragma once

#include <cstddef>

// Cuts argument at its first "*" (in place) and writes the PC folder of the
// backup into out: the argument itself, or with serial_number_backup on the
// argument, "/" and the handheld's unique id as two unsigned decimals, high
// word first, without a separator. Returns 0; the code of the machine
// information call when the id cannot be read (shown here: there is no
// folder then, since the argument itself holds the trees of every
// handheld); or ERROR_PATH_TOO_LONG when the folder does not fit out_size
// bytes (not shown).
int make_backup_pc_dir(char *argument, char *out, size_t out_size);
