// The CSV writer, output type "CSV": the cells of a Sheet file's first
// worksheet as a grid of comma-separated values from A1 to the last row and
// the last column that hold a cell, one record per row, every record of the
// same field count; values as a spreadsheet reads them back
// (sheet_cell_text.h) in UTF-8, fields quoted as RFC 4180 quotes them. A workbook of
// several worksheets gives one warning with the number left out. Word and
// TextEd files, and pictures, are refused.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/list.h"
#include "common/status.h"
#include "psion_file.h"
#include "sheet/sheet_file.h"

status_code register_csv_format(list *formats);
int write_csv(const char *output_name, const psion_file *file, const char *type_name);

void write_csv_sheet(FILE *out, const sheet_file *file);

// Appends a field: in double quotes, with its quotes doubled, when it holds
// a comma, a double quote or a line end or begins or ends with a blank; as
// it stands otherwise.
void append_csv_field(std::string &record, std::string_view text);
