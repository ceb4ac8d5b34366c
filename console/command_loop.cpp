// The command loop and the "!" and "@" prefixes. Case conversions apply only
// to the words a command takes as handheld names: the command word is
// lower-cased for the look-up, and handheld names are upper-cased for a
// command from the program's command line or for a Sibo handheld.
#include "command_loop.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_handlers.h"
#include "command_table.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "fatal_codes.h"
#include "link_access.h"
#include "paths.h"
#include "result_codes.h"

namespace {

void lower_case(char *word) {
    for (; *word != '\0'; ++word)
        *word = static_cast<char>(tolower(static_cast<unsigned char>(*word)));
}

// "@name": the file is opened by the next read. A name that does not fit is
// refused rather than cut to a different name.
void name_command_file(const char *name) {
    if (copy_path(command_file_name, name) != 0)
        show_program_error(ERROR_PATH_TOO_LONG, name);
}

}  // namespace

int run_os_command(const char *text) {
    fflush(stdout);
    console_flush();
    int status = system(text);
    (void)status;
    console_clear_status_line();
    return 0;
}

int run_os_command(int count, char **words) {
    std::string text = words[0] + 1;
    for (int i = 1; i < count; ++i) {
        text += ' ';
        text += words[i];
    }
    return run_os_command(text.c_str());
}

int run_command_loop(int count, char **words) {
    bool one_shot = count > 0;
    int last_result = 0;
    char *command_words[MAX_COMMAND_WORDS];
    int word_count = 0;
    if (one_shot) {
        word_count = count < MAX_COMMAND_WORDS ? count : MAX_COMMAND_WORDS;
        memcpy(command_words, words, sizeof(char *) * static_cast<size_t>(word_count));
    }
    do {
        if (!one_shot) {
            read_command(&word_count, command_words);
            if (word_count == 0)
                continue;
        }
        char *first = command_words[0];
        if (first[0] == '!') {
            // From the keyboard or a file the text runs as typed.
            if (one_shot)
                run_os_command(word_count, command_words);
            else
                run_os_command(get_raw_command_line() + 1);
            continue;
        }
        if (first[0] == '@') {
            name_command_file(first + 1);
            continue;
        }
        lower_case(first);
        const command_entry *entry = find_command(first);
        if (entry == nullptr) {
            handle_help(1);
            continue;
        }
        if (one_shot || link_machine_family == MACHINE_FAMILY_SIBO)
            convert_handheld_words(entry, word_count, command_words);
        last_result = entry->handler(word_count, command_words);
        if (last_result == 0 || last_result == ERROR_BREAK)
            continue;
        if (last_result == LINK_ERROR_PSION) {
            file_channel_error() = 0;
            rpc_channel_error() = 0;
            continue;
        }
        if (is_fatal_error(last_result))
            break;
    } while (!one_shot);
    return last_result == ERROR_BREAK || last_result == COMMAND_LEAVE ? 0 : last_result;
}
