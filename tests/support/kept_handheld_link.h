// One test double and ncpd kept for all the tests of a program that do not
// need a fresh link: started at the first use, ended when the tests end
// (while they still run, so that what the end finds counts). Its root is a
// temporary folder with extended attributes, laid out like the emulated
// handheld; tests work in folders of their own in it.
#pragma once

#include <string>

#include "handheld_link.h"

// A fresh root with drives C and D (extended attributes available);
// remove_tree ends it.
std::string make_temp_handheld_root();
// The kept link, started at the first call with info as the handheld's info
// file; nullptr with *why (when given) saying what failed. A link that did
// not start is not tried again.
handheld_link *kept_handheld_link(const char *info, std::string *why);
// The root of the kept link (empty before it is started).
const std::string &kept_handheld_root();
