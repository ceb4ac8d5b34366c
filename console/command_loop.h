// The command interpreter: reads commands from the keyboard or a command
// file, dispatches them through the command table and decides from each
// result whether to go on.
#pragma once

// Runs commands until bye or a fatal result; with count above 0 the given
// words form one command, which runs once. Returns the last result, with
// ERROR_BREAK and COMMAND_LEAVE counted as 0.
int run_command_loop(int count, char **words);

// Reads and splits one command; count 0 when there is none (an empty line,
// the end of a command file).
void read_command(int *count, char **words);

// The command line as read before it was split, for "!" which runs its text
// as typed.
const char *get_raw_command_line();

// Closes the command file when one is open.
void close_command_file();

// Runs an operating-system command; the result is 0 whatever it did.
int run_os_command(const char *text);
// Joins the words (the first without its "!") with single blanks and runs them.
int run_os_command(int count, char **words);
