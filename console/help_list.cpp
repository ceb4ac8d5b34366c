// The help list: 38 lines naming every command (each command's line stands in
// its row of the command table), with one "Press SPACE" pause
// after a screenful on a terminal; plain lines when standard output is
// redirected. With commands piped in there is no pause: the key it would
// read is the next command's first letter.
#include <unistd.h>

#include <cstdio>

#include "command_handlers.h"
#include "command_table.h"
#include "console_io.h"
#include "line_editor.h"
#include "piped_input.h"

namespace {

constexpr int HELP_LINE_COUNT = 38;

// The lines of the help list that belong to no word of the command table:
// the heading and the two prefixes, with their places.
struct fixed_help_line {
    int place;
    const char *line;
};
constexpr fixed_help_line fixed_help_lines[] = {
    {1, "List of available commands\n"},
    {36, "  !<os cmd>\n"},
    {37, "  @<cmdfile>\n"},
};

// The help list in order: the fixed lines and the command table's.
void collect_help_lines(const char *lines[HELP_LINE_COUNT + 1]) {
    for (int place = 0; place <= HELP_LINE_COUNT; ++place)
        lines[place] = nullptr;
    for (const fixed_help_line &fixed : fixed_help_lines)
        lines[fixed.place] = fixed.line;
    for (int i = 0; i < get_command_count(); ++i) {
        const command_entry *entry = get_command_entry(i);
        if (entry->help_line != nullptr && entry->help_place > 0 && entry->help_place <= HELP_LINE_COUNT)
            lines[entry->help_place] = entry->help_line;
    }
}

}  // namespace

int handle_help(int bad_command) {
    if (bad_command)
        console_puts("Unknown or bad command\r\n");
    const char *lines[HELP_LINE_COUNT + 1];
    collect_help_lines(lines);
    const char *const *help_lines = lines + 1;
    if (!isatty(STDOUT_FILENO)) {
        console_flush();  // what the console still holds goes first
        for (int i = 0; i < HELP_LINE_COUNT; ++i)
            fputs(help_lines[i], stdout);
        fflush(stdout);
        return 0;
    }
    int lines_on_screen = bad_command ? 1 : 0;
    bool paused = false;
    for (int i = 0; i < HELP_LINE_COUNT; ++i) {
        console_printf("%s\r", help_lines[i]);
        if (lines_on_screen++ == 23 && !paused && !input_is_piped()) {
            paused = true;
            console_puts("Press SPACE to continue\r");
            int key = console_read_key();
            if ((key == 0 || key == 224) && console_key_waiting())
                console_read_key();
            console_clear_status_line();
            if (key != KEY_SPACE)
                break;
        }
    }
    return 0;
}

int handle_help(int, char **) {
    return handle_help(0);
}
