// The help list: 38 lines naming every command, with one "Press SPACE" pause
// after a screenful on a terminal; plain lines when standard output is
// redirected. With commands piped in there is no pause: the key it would
// read is the next command's first letter.
#include <unistd.h>

#include <cstdio>

#include "command_handlers.h"
#include "console_io.h"
#include "line_editor.h"
#include "piped_input.h"

namespace {

const char *const help_lines[] = {
    "List of available commands\n",
    "  pwd\n",
    "  ren <oldname> <newname>\n",
    "  touch <psionfile>\n",
    "  gtime <psionfile>\n",
    "  test <psionfile>\n",
    "  gattr <psionfile>\n",
    "  sattr [[-|+]rhsa] <psionfile>\n",
    "  devs\n",
    "  dir|ls\n",
    "  dircnt\n",
    "  cd <dir>\n",
    "  lcd <dir>\n",
    "  get <psionfile>\n",
    "  put <pcfile>\n",
    "  mget <shellpattern>\n",
    "  mput <shellpattern>\n",
    "  del|rm <psionfile>\n",
    "  mkdir <psiondir>\n",
    "  rmdir <psiondir>\n",
    "  backup <psiondir> <pcdir>\n",
    "  restore <pcdir> <psiondir>\n",
    "  install <file.ctl> <psiondrive>\n",
    "  prompt <on|off>\n",
    "  snumb <on|off>\n",
    "  resp <y|n|q>\n",
    "  ps <tavdrive>\n",
    "  kill <psdrive> <pid>\n",
    "  owner\n",
    "  psion\n",
    "  run <prog> <arg>\n",
    "  synct\n",
    "  cls\n",
    "  rem|;\n",
    "  echo <text>\n",
    "  !<os cmd>\n",
    "  @<cmdfile>\n",
    "  bye\n",
};

}  // namespace

int handle_help(int bad_command) {
    if (bad_command)
        console_puts("Unknown or bad command\r\n");
    if (!isatty(STDOUT_FILENO)) {
        console_flush();  // what the console still holds goes first
        for (const char *line : help_lines)
            fputs(line, stdout);
        fflush(stdout);
        return 0;
    }
    int lines_on_screen = bad_command ? 1 : 0;
    bool paused = false;
    for (const char *line : help_lines) {
        console_printf("%s\r", line);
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
