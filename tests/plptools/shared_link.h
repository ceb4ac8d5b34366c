// One double and one ncpd shared by the tests of this program that do not
// need a fresh link: started at the first use, ended when the program ends.
// The root is a temporary folder (with extended attributes) laid out like
// the emulated handheld; tests work in folders of their own in it.
#pragma once

#include <string>
#include <vector>

#include "handheld_link.h"
#include "kept_handheld_link.h"
#include "run_program.h"

// The info file of the shared handheld.
extern const char SHARED_HANDHELD_INFO[];
// The shared link (ncpd running and connected), or nullptr with a failure
// already reported by the caller's ASSERT.
handheld_link *shared_link();
const std::string &shared_root();
// Runs plpftp against the shared ncpd with the commands on its standard
// input (each line a command, "bye" added) in the working directory cwd;
// TZ=UTC so that times print as UTC, and PSI_TZ=3600, the shared handheld's
// zone (plpftp takes it from there, not from the machine information).
program_result run_plpftp(const std::vector<std::string> &commands, const std::string &cwd,
                          handheld_link *link = nullptr);
// The text of plpftp's output after its greeting: what the commands printed.
std::string command_output(const program_result &result);
