// The HTML pages of Sheet files: the head (with the style sheet of HTML
// 4.0), then each worksheet's TABLE row by row, the places without a cell
// as empty cells. What is written grows with the grid and the cells' texts
// alone: a grid of 256 columns by 16,384 rows is 4 million TD elements,
// and every part of the page is written as it is reached.
#include "sheet_table_writer.h"

#include <cmath>
#include <vector>

#include "css_properties.h"
#include "fixed_numbers.h"
#include "formula_text.h"
#include "html_head.h"
#include "output_bytes.h"
#include "sheet/sheet_workbook_section.h"
#include "sheet/sheet_worksheet.h"
#include "sheet_cell_order.h"
#include "sheet_cell_text.h"

namespace {

// The bytes that the page leaves out: control characters but the tab and
// the line end, and the bytes that the code page leaves undefined (which a
// browser would read as control characters).
bool dropped_byte(unsigned char c) {
    return (c < 32 && c != '\t' && c != '\n') || c == 127 || c == 0x81 || c == 0x8D ||
           c == 0x8F || c == 0x90 || c == 0x9D;
}

bool append_markup_reference(std::string &out, char c) {
    switch (c) {
    case '"': out += "&quot;"; return true;
    case '&': out += "&amp;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    default: return false;
    }
}

// The empty cells of a row's stretch without cells, up to a whole row.
std::string make_empty_cells() {
    std::string cells;
    for (int i = 0; i < 256; i++) cells += "<TD></TD>";
    return cells;
}

const std::string empty_cells = make_empty_cells();
constexpr size_t EMPTY_CELL_LENGTH = 9;  // "<TD></TD>"

struct sheet_page {
    FILE *out;
    const sheet_file *file;
    bool html4;
    formula_variables variables;
    std::string value, markup;  // a cell's texts, made anew for each
};

void write_head(sheet_page &page) {
    FILE *out = page.out;
    write_html_head_start(out, page.html4 ? HTML_VERSION_4_0 : HTML_VERSION_3_2);
    const sheet_name_section *name = page.file->workbook->name;
    if (name != nullptr && name->name != nullptr && name->name[0] != '\0') {
        page.markup.clear();
        append_html_cell_text(page.markup, name->name);
        put_text(out, "  <TITLE>");
        put_text(out, page.markup);
        put_text(out, "</TITLE>\n");
    }
}

// The rule of a worksheet's cells: its default cell layout and the grid
// lines it shows.
void write_worksheet_rule(FILE *out, const sheet_worksheet *worksheet, uint32_t number) {
    fprintf(out, "  TABLE.W%u TD {", static_cast<unsigned>(number));
    const sheet_cell_layout *layout = worksheet->default_layout;
    write_character_layout_css(out, nullptr, layout->character);
    write_css_text_align(out, layout->paragraph->horizontal_justify);
    const sheet_grid_section *grid = worksheet->grid;
    if (grid->show_vertical_grid)
        put_text(out, "border-left:1px solid #c0c0c0;border-right:1px solid #c0c0c0;");
    if (grid->show_horizontal_grid)
        put_text(out, "border-top:1px solid #c0c0c0;border-bottom:1px solid #c0c0c0;");
    put_text(out, "}\n");
}

void write_style_sheet(sheet_page &page) {
    FILE *out = page.out;
    put_text(out, "  <STYLE TYPE=\"text/css\"><!--\n"
                  "  TABLE { border-collapse: collapse }\n"
                  "  TH { font-weight: normal; background-color: #e0e0e0;"
                  " border: 1px solid #a0a0a0; padding: 0 0.3em }\n"
                  "  TD { padding: 0 0.2em }\n");
    const list *worksheets = page.file->workbook->worksheets;
    for (uint32_t i = 0; i < get_list_length(worksheets); i++)
        write_worksheet_rule(out, list_at<sheet_worksheet>(worksheets, i), i + 1);
    put_text(out, "  --></STYLE>\n");
}

// The widths of the grid's columns in centimetres: the default, or the
// first size the grid lists for a column.
std::vector<float> column_widths(const sheet_grid_section *grid, uint32_t columns) {
    std::vector<float> widths(columns, grid->default_column_width);
    std::vector<bool> listed(columns, false);
    for (uint32_t i = 0; i < get_list_length(grid->column_widths); i++) {
        const sheet_grid_size *size = list_at<sheet_grid_size>(grid->column_widths, i);
        if (size->line < columns && !listed[size->line]) {
            widths[size->line] = size->size;
            listed[size->line] = true;
        }
    }
    return widths;
}

void write_columns(FILE *out, const sheet_worksheet *worksheet, uint32_t columns) {
    put_text(out, "<COL>");  // the row numbers
    for (float width : column_widths(worksheet->grid, columns)) {
        if (!std::isfinite(width) || width <= 0 || width > 1000) {
            put_text(out, "<COL>");
            continue;
        }
        char number[FIXED_NUMBER_ROOM];
        const size_t length = format_fixed(number, width, 2);
        put_text(out, "<COL STYLE=\"width:");
        put_bytes(out, number, length);
        put_text(out, "cm\">");
    }
    put_char(out, '\n');
}

void write_column_titles(FILE *out, uint32_t columns, std::string &markup) {
    markup = "<TR><TH></TH>";
    for (uint32_t column = 0; column < columns; column++) {
        markup += "<TH>";
        append_column_letters(markup, column);
        markup += "</TH>";
    }
    markup += "</TR>\n";
    put_text(out, markup);
}

// The STYLE attribute of a cell whose layout the page shows otherwise than
// its worksheet's default.
void write_cell_style(FILE *out, const sheet_cell_layout *base, const sheet_cell_layout *layout) {
    if (layout == nullptr || layout == base) return;
    const bool character = compare_css_character_layouts(base->character, layout->character) != 0;
    const bool alignment =
        base->paragraph->horizontal_justify != layout->paragraph->horizontal_justify;
    if (!character && !alignment) return;
    put_text(out, " STYLE=\"");
    if (character) write_character_layout_css(out, base->character, layout->character);
    if (alignment) write_css_text_align(out, layout->paragraph->horizontal_justify);
    put_char(out, '"');
}

// The formula of a calculated cell, if the workbook has it.
const formula *formula_of(const sheet_page &page, const sheet_cell *cell) {
    if (!cell->calculated) return nullptr;
    const list *formulas = page.file->workbook->formulas;
    if (cell->formula_reference >= get_list_length(formulas)) return nullptr;
    return list_at<formula>(formulas, cell->formula_reference);
}

void write_cell(sheet_page &page, const sheet_worksheet *worksheet, const sheet_cell *cell) {
    FILE *out = page.out;
    put_text(out, "<TD");
    if (page.html4) write_cell_style(out, worksheet->default_layout, cell->layout);
    if (const formula *f = formula_of(page, cell)) {
        page.value.clear();
        append_formula_text(page.value, f, page.variables, cell->row, cell->column);
        page.markup = " TITLE=\"";
        append_html_attribute_value(page.markup, page.value);
        page.markup += '"';
        put_text(out, page.markup);
    }
    put_char(out, '>');
    page.value.clear();
    append_sheet_cell_text(page.value, cell);
    page.markup.clear();
    append_html_cell_text(page.markup, page.value);
    put_text(out, page.markup);
    put_text(out, "</TD>");
}

void write_empty_cells(FILE *out, uint32_t count) {
    put_bytes(out, empty_cells.data(), static_cast<size_t>(count) * EMPTY_CELL_LENGTH);
}

void write_table(sheet_page &page, const sheet_worksheet *worksheet, uint32_t number) {
    FILE *out = page.out;
    const sheet_cell_order order = order_sheet_cells(worksheet->cells);
    if (page.html4) {
        fprintf(out, "<TABLE CLASS=\"W%u\">\n", static_cast<unsigned>(number));
        write_columns(out, worksheet, order.columns);
    } else {
        put_text(out, "<TABLE BORDER=1>\n");
    }
    write_column_titles(out, order.columns, page.markup);
    uint32_t next = 0;
    for (uint32_t row = 0; row < order.rows; row++) {
        char title[32];
        const int length = snprintf(title, sizeof title, "<TR><TH>%u</TH>", row + 1);
        put_bytes(out, title, static_cast<size_t>(length));
        uint32_t column = 0;  // the next place to write
        for (; next < order.count && order.at(next)->row == row; next++) {
            const sheet_cell *cell = order.at(next);
            write_empty_cells(out, cell->column - column);
            write_cell(page, worksheet, cell);
            column = cell->column + 1u;
        }
        write_empty_cells(out, order.columns - column);
        put_text(out, "</TR>\n");
    }
    put_text(out, "</TABLE>\n");
}

void write_sheet_page(FILE *out, const sheet_file *file, bool html4) {
    sheet_page page{out, file, html4, index_formula_variables(file->workbook->variables), {}, {}};
    write_head(page);
    if (html4) write_style_sheet(page);
    put_text(out, "</HEAD>\n<BODY>\n");
    const list *worksheets = file->workbook->worksheets;
    for (uint32_t i = 0; i < get_list_length(worksheets); i++) {
        if (i > 0) put_text(out, "<HR>\n");
        write_table(page, list_at<sheet_worksheet>(worksheets, i), i + 1);
    }
    put_text(out, "</BODY>\n</HTML>\n");
}

}  // namespace

void append_html_cell_text(std::string &out, std::string_view text) {
    // Most texts (every number) need nothing of what follows.
    bool plain = true;
    for (size_t i = 0; i < text.size() && plain; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c > ' ' && c != '"' && c != '&' && c != '<' && c != '>' && !dropped_byte(c);
    }
    if (plain) {
        out += text;
        return;
    }
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (dropped_byte(static_cast<unsigned char>(c)) || append_markup_reference(out, c))
            continue;
        if (c == '\n') {
            out += "<BR>";
        } else if (c == ' ' && (i == 0 || i + 1 == text.size() || text[i - 1] == ' ' ||
                                text[i - 1] == '\n')) {
            out += "&nbsp;";
        } else {
            out += c;
        }
    }
}

void append_html_attribute_value(std::string &out, std::string_view text) {
    for (char c : text) {
        if (dropped_byte(static_cast<unsigned char>(c)) || append_markup_reference(out, c))
            continue;
        if (c == '\n')
            out += "&#10;";
        else
            out += c;
    }
}

void write_html3_sheet(FILE *out, const sheet_file *file) {
    write_sheet_page(out, file, false);
}

void write_html4_sheet(FILE *out, const sheet_file *file) {
    write_sheet_page(out, file, true);
}
