// The texts of Sheet cell values as a spreadsheet reads them back, shared by
// the CSV writer and the HTML table writers: integers as written, numbers
// in the shortest decimal form that reads back to the same double, TRUE and
// FALSE, error cells as "#ERR" and their code, and strings as their bytes
// (the handheld's code page, Windows 1252); the conversion of such text to
// UTF-8 is here too. Blank cells have no text.
#pragma once

#include <cstdint>
#include <string>

#include "sheet/sheet_cell.h"

// Appends the value of the cell, in the handheld's code page.
void append_sheet_cell_text(std::string &text, const sheet_cell *cell);

// Appends an integer in decimal.
void append_sheet_integer(std::string &text, int64_t value);

// Appends a double in the shortest decimal form that reads back to it:
// without an exponent when its magnitude lies above 1e-5 and below 1e15,
// in E notation ("1.5E+20", "2E-07") past that; zero as "0", and what no
// spreadsheet can hold (not a number, an infinity) as "#NUM!".
void append_sheet_number(std::string &text, double value);

// Appends the NUL-terminated bytes of the handheld's code page as UTF-8;
// the five bytes that the code page leaves undefined become the control
// characters of the same numbers, as browsers read them.
void append_cp1252_as_utf8(std::string &text, const char *bytes);
