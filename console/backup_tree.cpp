// The PC folder of a backup (backup_tree.h).
#include "backup_tree.h"

#include <cstdio>
#include <cstring>

#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "tavlnk.h"

// Writes the backup's PC folder into out: the argument cut at its first "*", followed by the
// handheld's unique id when serial-number backup is on.
int make_backup_pc_dir(char *argument, char *out, size_t out_size) {
    // The cut is made in the caller's buffer, so begin_tree_command's strlen(argument) finds where
    // the id part starts in out.
    if (char *star = strchr(argument, '*'))
        *star = '\0';
    out[0] = '\0';
    if (serial_number_backup != 1)
        return copy_path(out, argument, out_size);
    machine_info info{};
    int result = link_get_machine_info(&info);
    if (result != 0) {
        show_program_error(result, nullptr);
        return result;
    }
    int length = snprintf(out, out_size, "%s/%lu%lu", argument, static_cast<unsigned long>(info.unique_id_high),
                          static_cast<unsigned long>(info.unique_id_low));
    if (length < 0 || static_cast<size_t>(length) >= out_size) {
        // An overlong folder leaves out empty, never holding a truncated path.
        out[0] = '\0';
        return ERROR_PATH_TOO_LONG;
    }
    return 0;
}
