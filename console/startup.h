// Start-up of tavrix: version check, environment and options, banner,
// connection, the command loop and the take-down in a fixed order.
#pragma once

// The whole program; returns the process exit status.
int run_console(int argc, char **argv);

// Reads the environment and the command line into the settings. Ends the
// program itself for -h, -?, a failed autobaud detection and a port name
// that does not fit.
void parse_console_options(int argc, char **argv);

void print_console_banner();

// After a successful connection: sorts the command table and the fatal-code
// lists, reads the PC's current directory and sets the handheld's start one.
void prepare_console();

// Reads the PC's current directory into local_dir; 0, or the code of the
// failure (local_dir keeps its old value).
int refresh_local_dir();

// psion_dir becomes the family's start directory, also on the handheld;
// returns that operation's code.
int reset_psion_dir();
