// The console's one error display: the program-level result in words, the
// error a handheld reported on a channel, and a one-line copy of each on
// standard error when that is not a terminal; and the line that names an
// entry a walk leaves out.
#pragma once

#include <string>

// Shows code and the pending channel error, then clears the file and RPC
// channels' errors. name (a file or directory, or none) goes only into the
// standard-error copy.
void show_program_error(int code, const char *name);

// Shows the line of an entry a walk leaves out (a link out of its folder, a
// folder loop, a folder copied already): code's text and name, escaped, on
// the screen where the copy lines go, with its copy on standard error when
// that is not a terminal.
void show_skipped_entry(int code, const char *name);
// Shows one line of outside text, already escaped, on the screen, with its
// copy on standard error when that is not a terminal.
void show_line_with_copy(const std::string &line);
