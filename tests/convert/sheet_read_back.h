// What other programs read of tavdoc's Sheet outputs, through
// sheet_read_back.py: Python's csv module, html5lib, and the cells of an
// xlsx workbook (as LibreOffice writes it); many files in one run. Texts
// are UTF-8.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

using csv_records = std::vector<std::vector<std::string>>;

struct read_back_cell {
    std::string tag;  // "td" or "th"
    std::string text, title, style;
};

struct read_back_page {
    std::vector<std::string> errors;  // html5lib's codes
    std::string title;
    std::vector<std::vector<std::vector<read_back_cell>>> tables;  // rows of cells
};

// A cell of a workbook: its type as the file says it, and its value.
struct read_back_value {
    std::string type, value;
};

// Each file's read, in the order named; a file that could not be read
// comes back empty (with a test failure).
std::vector<csv_records> read_back_csv(const std::vector<std::string> &paths);
std::vector<read_back_page> read_back_html(const std::vector<std::string> &paths);
std::vector<std::map<std::string, read_back_value>> read_back_xlsx(
    const std::vector<std::string> &paths);

// The parse errors of a page but those of its doctype (HTML 3.2 and 4.0
// doctypes are no longer ones that html5lib knows).
std::vector<std::string> errors_beside_doctype(const read_back_page &page);
