// The CSV writer: its registration as "CSV", the grid of the first
// worksheet record by record, and the quoting of fields.
#include "csv_writer.h"

#include "common/diagnostics.h"
#include "output_bytes.h"
#include "output_formats.h"
#include "sheet/sheet_workbook_section.h"
#include "sheet/sheet_worksheet.h"
#include "sheet_cell_order.h"
#include "sheet_cell_text.h"
#include "text_writer_frame.h"

namespace {

// Enough commas for the separators of the widest record (256 fields).
const std::string commas(256, ',');

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Each row up to order.rows gives one record. Cells are taken from order in turn, so next carries
// over from row to row. A row with no cells gives a record of commas alone.
void write_worksheet(FILE *out, const sheet_worksheet *worksheet) {
    const sheet_cell_order order = order_sheet_cells(worksheet->cells);
    std::string value, converted, field;
    uint32_t next = 0;
    for (uint32_t row = 0; row < order.rows; row++) {
        uint32_t separators = 0;  // written in this record
        for (; next < order.count && order.at(next)->row == row; next++) {
            const sheet_cell *cell = order.at(next);
            // The commas written so far in this record equal the column of the last cell, so this
            // many more reach the cell's field: cells at columns 0 and 2 take 0 commas, then 2.
            put_bytes(out, commas.data(), cell->column - separators);
            separators = cell->column;
            value.clear();
            append_sheet_cell_text(value, cell);
            if (cell->type != CELL_TYPE_STRING) {
                // The texts of the other kinds are plain ASCII and need no quotes.
                put_bytes(out, value.data(), value.size());
                continue;
            }
            converted.clear();
            field.clear();
            // A string is turned from code page 1252 into UTF-8 before the quoting test, which
            // looks only at ASCII bytes.
            append_cp1252_as_utf8(converted, value.c_str());
            append_csv_field(field, converted);
            put_bytes(out, field.data(), field.size());
        }
        // Pads the record to the full field count: with 4 columns and a last cell at column 2, 4 -
        // 1 - 2 = 1 comma, so "a,,c," has four fields.
        put_bytes(out, commas.data(), order.columns - 1 - separators);
        put_char(out, '\n');
    }
}

}  // namespace

void append_csv_field(std::string &record, std::string_view text) {
    // A leading or trailing blank or tab forces quotes; an empty text is written as nothing.
    bool quoted = !text.empty() && (is_blank(text.front()) || is_blank(text.back()));
    for (size_t i = 0; i < text.size() && !quoted; i++) {
        const char c = text[i];
        quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!quoted) {
        record += text;
        return;
    }
    record += '"';
    for (char c : text) {
        // Each double quote is doubled inside the quotes, so a"b becomes "a""b".
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}

void write_csv_sheet(FILE *out, const sheet_file *file) {
    const list *worksheets = file->workbook->worksheets;
    const uint32_t count = get_list_length(worksheets);
    // A workbook without worksheets writes nothing.
    if (count == 0) return;
    if (count > 1)
        report_warning(1, 0, "CSV holds one worksheet: the first is written, %u more left out",
                       static_cast<unsigned>(count - 1));
    write_worksheet(out, list_at<sheet_worksheet>(worksheets, 0));
}

int write_csv(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    // Only the sheet routine is given, so Word and TextEd files have no routine here.
    static constexpr text_document_routines documents = {nullptr, nullptr, write_csv_sheet};
    return write_text_document(output_name, file, documents);
}

status_code register_csv_format(list *formats) {
    const output_format csv = {"CSV", "Comma-separated values", write_csv};
    return add_list_element(formats, &csv);
}
