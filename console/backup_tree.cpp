// The PC folder of a backup (backup_tree.h).
#include "backup_tree.h"

#include <cstdio>
#include <cstring>

#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "tavlnk.h"

char *make_backup_pc_dir(char *argument, char *out, size_t out_size) {
    if (char *star = strchr(argument, '*'))
        *star = '\0';
    if (serial_number_backup == 1) {
        machine_info info{};
        int result = link_get_machine_info(&info);
        if (result == 0) {
            int length = snprintf(out, out_size, "%s/%lu%lu", argument, static_cast<unsigned long>(info.unique_id_high),
                                  static_cast<unsigned long>(info.unique_id_low));
            if (length < 0 || static_cast<size_t>(length) >= out_size) {
                out[0] = '\0';
                return nullptr;
            }
            return out;
        }
        show_program_error(result, nullptr);
    }
    return copy_path(out, argument, out_size) == 0 ? out : nullptr;
}
