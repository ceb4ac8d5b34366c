// Sheet files as HTML pages, for the types "HTML3" and "HTML4": each
// worksheet a TABLE of its grid from A1 to the last row and column that
// hold a cell, headed by the column letters and the row numbers, each cell
// with its value's text as the CSV writer writes it (sheet_cell_text.h),
// and a calculated cell with its formula as text (formula_text.h) in a
// TITLE attribute. HTML 4.0 adds, through the CSS properties of the text
// writers, the worksheet's default cell layout in a rule of the style
// sheet, each cell's character layout and alignment where they differ from
// it, the grid lines the worksheet shows, and the column widths of its grid.
// The page's character set is the handheld's, as in the text writers' pages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "sheet/sheet_file.h"

// The document routines for the HTML 3.2 and the HTML 4.0 writer.
void write_html3_sheet(FILE *out, const sheet_file *file);
void write_html4_sheet(FILE *out, const sheet_file *file);

// Appends text of the handheld's code page for an element's content (in
// cell: as a spreadsheet shows it, with every blank that would not show
// otherwise, at either end or after a blank, as "&nbsp;" and line ends as
// "<BR>") or for a double-quoted attribute (line ends as "&#10;"): the
// markup characters as references, the control characters and the bytes
// that the code page leaves undefined dropped.
void append_html_cell_text(std::string &out, std::string_view text);
void append_html_attribute_value(std::string &out, std::string_view text);
