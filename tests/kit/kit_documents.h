// Word and TextEd documents shaped as a handheld's owner makes them, for the
// tests that read the writers' output as a person would (in a browser, an
// HTML parser, a PDF of the LaTeX): a letter whose bold and italic phrases
// end in another order than they began, with a list, typographic quotes and
// a page break inside a formatted phrase; a manual with headings, long
// underlined menu paths and struck-out text; and an OPL program kept in
// TextEd, indented by tabs and blanks, with blank lines and comments.
//
// API (namespace kit, on top of kit_formatted.h):
//   realistic_letter(), realistic_manual(), opl_program()   the documents
//   opl_program_lines()          the program's lines, as the handheld shows them
//   realistic_text_files()       all three, by file name
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit.h"

namespace kit {

bytes realistic_letter();
bytes realistic_manual();
bytes opl_program();
std::vector<std::string> opl_program_lines();
std::vector<std::pair<std::string, bytes>> realistic_text_files();

}  // namespace kit
