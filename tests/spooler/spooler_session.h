// A tavspl run for the tests: an emulated handheld root, a working directory
// holding the printer port file LPT1, and the program under a
// pseudo-terminal; jobs are written into the handheld's print FIFO.
#pragma once

#include <string>
#include <vector>

#include "pty_session.h"

struct spooler_run {
    std::string root;       // the emulated handheld
    std::string work;       // the current directory of tavspl
    pty_session *session = nullptr;
};

// Makes the trees (with an empty LPT1 when make_port) and starts tavspl with
// the options and extra environment; TAVCOM names the root, the locale is
// C.UTF-8 and no faults are injected unless env says otherwise.
spooler_run *start_spooler(const std::vector<std::string> &options, const std::vector<std::string> &env = {},
                           bool make_port = true);
// Waits for the banner's last line; false when it did not come.
bool wait_for_banner(spooler_run *run);
// Writes bytes into the print FIFO as the handheld's print server delivers them.
bool send_print_data(spooler_run *run, const std::string &bytes);
// Sends Alt-X (ESC x) and waits for the end; the exit code, or -1 when it did not end.
int end_with_alt_x(spooler_run *run);
// Ends the program if still running and removes the trees.
void free_spooler_run(spooler_run *run);
// The output as the user reads it (terminal titles and controls removed).
std::string screen_text(spooler_run *run);

// Bounds of the waits, far above what a healthy run takes.
constexpr int START_WAIT_MS = 10000;
constexpr int JOB_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;
