// The emulated handheld for tests: a temporary root with the drive
// directories and, when asked, the info file that describes the machine.
#pragma once

#include <string>

#include "temp_files.h"

// Makes an emulated handheld root with drive directories C and D (and the
// given info text as handheld.txt when not empty); its path. Removed with
// remove_tree.
std::string make_temp_handheld(const std::string &info_text = "");
