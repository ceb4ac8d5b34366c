// The console's one error display: the program-level result in words, the
// error a handheld reported on a channel, and a one-line copy of each on
// standard error when that is not a terminal.
#pragma once

// Shows code and the pending channel error, then clears the file and RPC
// channels' errors. name (a file or directory, or none) goes only into the
// standard-error copy.
void show_program_error(int code, const char *name);
