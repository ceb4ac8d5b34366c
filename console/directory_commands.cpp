// Directory commands: pwd, cd and the drive words, lcd, mkdir, rmdir and
// devs. cd and lcd never fail the loop: a failure is shown and the old
// directory stays.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "command_handlers.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "printable_text.h"
#include "remote_files.h"
#include "startup.h"
#include "window_title.h"

namespace {

// mkdir and rmdir: the name joined to psion_dir, then the operation.
int change_psion_dir_tree(int count, char **words, int (*operation)(const char *path)) {
    // With fewer than two words no directory is named, so nothing is made or removed and 0 goes
    // back to the caller.
    if (count < 2)
        return 0;
    char path[PATH_BUFFER_SIZE];
    // join_path gives nullptr when psion_dir and the name would not fit in the buffer, and the
    // operation is then never tried.
    if (join_path(path, psion_dir, words[1]) == nullptr) {
        show_program_error(ERROR_PATH_TOO_LONG, words[1]);
        return ERROR_PATH_TOO_LONG;
    }
    // A nonzero result is both shown and returned, unlike cd and lcd, which swallow their
    // failures.
    int result = operation(path);
    if (result != 0)
        show_program_error(result, path);
    return result;
}

}  // namespace

int handle_pwd(int, char **) {
    console_printf("Local dir: \"%s\"\r\nPsion dir: \"%s\"\r\n", printable_text(local_dir).c_str(),
                   printable_text(psion_dir).c_str());
    return 0;
}

int handle_cd(int count, char **words) {
    // A bare cd takes no argument and resets psion_dir through reset_psion_dir.
    if (count < 2) {
        reset_psion_dir();
        return 0;
    }
    char reported[LINK_PATH_SIZE];
    // Each step runs only when the one before returned 0. psion_dir is written only by copy_path,
    // after the handheld accepted the directory and reported it back, so the stored text is the
    // handheld's form of the name.
    int result = set_psion_dir(words[1]);
    if (result == 0)
        result = get_psion_dir(reported);
    if (result == 0)
        result = copy_path(psion_dir, reported);
    if (result != 0) {
        // The code is shown but 0 is returned, so a failed cd never reaches the caller as an
        // error.
        show_program_error(result, words[1]);
        console_printf("Keeping original directory \"%s\"\r\n", printable_text(psion_dir).c_str());
        return 0;
    }
    // Only the first character is raised to upper case, so "c" becomes "C". The cast through
    // unsigned char keeps toupper defined for bytes above 127.
    psion_dir[0] = static_cast<char>(toupper(static_cast<unsigned char>(psion_dir[0])));
    // The 16 extra bytes cover "Tavrix (" and ")" around the path, and snprintf cuts the title
    // short rather than overrun.
    char title[PATH_BUFFER_SIZE + 16];
    snprintf(title, sizeof title, "Tavrix (%s)", psion_dir);
    set_window_title(title);
    return 0;
}

int handle_drive_letter(int, char **words) {
    // The command word itself fills both slots, so handle_cd receives it as its directory argument
    // in words[1].
    char *cd_words[2] = {words[0], words[0]};
    return handle_cd(2, cd_words);
}

int handle_lcd(int count, char **words) {
    if (count < 2) {
        refresh_local_dir();
        return 0;
    }
    // The PC has no drive letters here: the whole argument names the directory.
    if (chdir(words[1]) != 0) {
        console_printf("No such directory\r\nKeeping original directory \"%s\"\r\n",
                       printable_text(local_dir).c_str());
        return 0;
    }
    int result = refresh_local_dir();
    if (result != 0)
        show_program_error(result, words[1]);
    return 0;
}

int handle_mkdir(int count, char **words) {
    return change_psion_dir_tree(count, words, make_psion_dir);
}

int handle_rmdir(int count, char **words) {
    return change_psion_dir_tree(count, words, remove_psion_dir);
}

int handle_devs(int, char **) {
    // The listing fills link_dir_count and link_dir_list, which the loop below reads.
    int result = list_psion_dir(link_drive_list_path);
    if (result != 0) {
        show_program_error(result, nullptr);
        return result;
    }
    console_printf("Total %ld drive(s)\r\n", static_cast<long>(link_dir_count));
    for (int32_t i = 0; i < link_dir_count; ++i) {
        volume_info volume{};
        // A drive whose query fails is skipped without a message, so fewer lines than the printed
        // total may follow.
        if (query_psion_volume(link_dir_list[i].name, &volume) == 0)
            console_printf("%s %9ld %9ld %s\r\n", printable_text(volume.text_2).c_str(),
                           static_cast<long>(volume.number_1), static_cast<long>(volume.number_2),
                           printable_text(volume.text_1).c_str());
    }
    return 0;
}
