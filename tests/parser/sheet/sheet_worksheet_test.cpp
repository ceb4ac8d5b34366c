// Worksheets, lines, cells and grids of Sheet files: the packed cell
// position and type byte, the value of every cell type, starting layouts
// and own codes, counts of zero, cut lists, and grid flags and lists.
#include <gtest/gtest.h>

#include "kit_sheet.h"
#include "parser_support.h"
#include "psion_file.h"
#include "sheet/sheet_file.h"
#include "sheet/sheet_cell.h"
#include "sheet/sheet_grid_section.h"
#include "sheet/sheet_line.h"
#include "sheet/sheet_worksheet.h"
#include "trace_support.h"

namespace {

struct cell_list_read {
    status_code status;
    uint32_t length;
    list *cells;
    ~cell_list_read() { free_sheet_cell_list(cells); }
};

// Reads a cell list of these cells under the default layout and no lines.
std::unique_ptr<cell_list_read> read_cells(const kit::bytes &list_bytes,
                                           sheet_cell_layout *base) {
    // Each read gets its own empty line list, passed as both the row lines and the column lines,
    // so every cell starts from `base` unless its own codes change it.
    buffer_ptr b = make_buffer(list_bytes);
    list *none = new_list(sizeof(sheet_line));
    auto r = std::make_unique<cell_list_read>();
    // The pointer is set before the read so that it already holds a defined value for the
    // destructor, whichever way the read ends.
    r->cells = nullptr;
    r->status = read_sheet_cell_list(b.get(), 0, 0, &r->length, &r->cells, base, none, none);
    free_list(none);
    return r;
}

// Builds a cell list as two header bytes, then the cell count written by `x_indicator`, then each
// planned cell's bytes in order. The hand-written list in
// TypeBytesSplitIntoTypeOwnLayoutAndFormula announces its two cells with the byte 0x04. An empty
// list is the three bytes 0x02 0x00 0x00.
kit::bytes cell_list(const std::vector<kit::cell_plan> &cells) {
    kit::writer w;
    w.u8(2).u8(0).x_indicator(static_cast<uint32_t>(cells.size()));
    for (const kit::cell_plan &cell : cells) w.raw(kit::cell_bytes(cell));
    return w.data;
}

// The callers check the list length with ASSERT before they index, so the index is always one the
// read produced.
const sheet_cell &cell_at(const list *cells, uint32_t i) {
    return *list_at<sheet_cell>(cells, i);
}

}  // namespace

// The three cases cover an ordinary position, the largest column 255 with the largest row 16383,
// and a position whose only set bit is one the reader reports as an unknown flag. That last case
// warns and still reads column 0 and row 0.
TEST(SheetCell, PositionBytesGiveColumnAndRow) {
    struct position_case {
        kit::bytes stored;
        uint16_t column, row;
        bool warns;
    };
    sheet_cell_layout *base = new_default_sheet_cell_layout();
    for (const position_case &c : {position_case{{0x04, 0x04, 0x00}, 1, 1, false},
                                   {{0xFC, 0xFF, 0xFF}, 255, 16383, false},
                                   {{0x01, 0x00, 0x00}, 0, 0, true}}) {
        kit::bytes stored = c.stored;
        stored.push_back(0x00);  // a blank cell
        buffer_ptr b = make_buffer(stored);
        // An empty line list, used for both rows and columns, so the starting layout has to be
        // `base` itself.
        list *none = new_list(sizeof(sheet_line));
        diagnostics_capture capture;
        sheet_cell *cell = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_cell(b.get(), 0, 0, &length, &cell, base, none, none), STATUS_OK);
        // Three position bytes plus the one type byte appended above.
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(cell->column, c.column);
        EXPECT_EQ(cell->row, c.row);
        EXPECT_EQ(capture.contains("Unknown flags in cell position (ignored)"), c.warns);
        EXPECT_EQ(cell->layout, base);  // an unchanged layout is the one it starts from
        free_sheet_cell(cell);
        free_list(none);
    }
    free_sheet_cell_layout(base);
}

// Nine cells, one list: each value type, both boolean values, a known and an unknown error code,
// and a bool cell that carries its own layout and a formula reference.
TEST(SheetCell, EveryCellTypeHoldsItsValue) {
    using namespace kit;
    // `with_everything` gets an empty own layout and formula 200, so it reads back as calculated
    // with reference 200. The plain integer cell checked further down shows that both stay 0 when
    // neither is given.
    cell_plan with_everything = bool_cell(2, 3, 1);
    with_everything.layout = cell_layout_plan{};
    with_everything.formula = 200;
    sheet_cell_layout *base = new_default_sheet_cell_layout();
    diagnostics_capture capture;
    auto r = read_cells(cell_list({blank_cell(0, 0), integer_cell(0, 1, -1), bool_cell(1, 1, 0),
                                   bool_cell(1, 2, 1), error_cell(2, 1, 7), error_cell(2, 2, 9),
                                   float_cell(3, 1, -0.5), string_cell(4, 1, "Rent"),
                                   with_everything}),
                        base);
    ASSERT_EQ(r->status, STATUS_OK);
    ASSERT_EQ(get_list_length(r->cells), 9u);
    EXPECT_EQ(cell_at(r->cells, 0).type, CELL_TYPE_BLANK);
    EXPECT_EQ(cell_at(r->cells, 1).value.integer, -1);
    EXPECT_EQ(cell_at(r->cells, 2).value.boolean, 0);
    EXPECT_EQ(cell_at(r->cells, 3).value.boolean, 1);
    EXPECT_EQ(cell_at(r->cells, 4).value.error, 7);
    // The planned error code 9 is unknown. It is stored as 0 with the single warning checked
    // below, while the trace still shows the raw value as "Error code: 0009".
    EXPECT_EQ(cell_at(r->cells, 5).value.error, 0);
    EXPECT_EQ(cell_at(r->cells, 6).value.number, -0.5);
    EXPECT_STREQ(cell_at(r->cells, 7).value.string, "Rent");
    const sheet_cell &last = cell_at(r->cells, 8);
    EXPECT_EQ(last.type, CELL_TYPE_BOOL);
    EXPECT_EQ(last.calculated, 1);
    EXPECT_EQ(last.formula_reference, 200u);
    EXPECT_EQ(cell_at(r->cells, 1).calculated, 0);
    EXPECT_EQ(cell_at(r->cells, 1).formula_reference, 0u);
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Unknown error code (default assumed)"});
    for (const char *shown : {"Cell contents: -1", "Cell contents: `Rent'", "Error code: 0009",
                              "Cell contents: -0.500000", "Cell formula reference: 200"})
        EXPECT_TRUE(capture.contains(shown)) << shown;
    // The cells are released before `base` because each cell holds a share of the layout it
    // started from.
    r.reset();
    free_sheet_cell_layout(base);
}

TEST(SheetCell, TypeBytesSplitIntoTypeOwnLayoutAndFormula) {
    using namespace kit;
    // 0x58: bool, own layout, calculated; 0x20: integer with neither.
    kit::bytes bool_with_all{0x00, 0x00, 0x00, 0x58, 0x01, 0x02, 0x00, 0x06};
    kit::bytes plain_integer{0x00, 0x00, 0x00, 0x20, 0x05, 0x00, 0x00, 0x00};
    sheet_cell_layout *base = new_default_sheet_cell_layout();
    auto r = read_cells(cat({{0x02, 0x00, 0x04}, bool_with_all, plain_integer}), base);
    ASSERT_EQ(r->status, STATUS_OK);
    // The three header bytes plus two hand-written cells of eight bytes each: 3 + 8 + 8 = 19.
    EXPECT_EQ(r->length, 3u + 8 + 8);
    EXPECT_EQ(cell_at(r->cells, 0).type, CELL_TYPE_BOOL);
    EXPECT_EQ(cell_at(r->cells, 0).formula_reference, 3u);
    EXPECT_EQ(cell_at(r->cells, 1).type, CELL_TYPE_INTEGER);
    EXPECT_EQ(cell_at(r->cells, 1).value.integer, 5);
    r.reset();
    free_sheet_cell_layout(base);
}

// In both cases the first cell, a string, reads fine before the failure. The checks show that it
// is released again: the list comes back null and no share of `base` is left.
TEST(SheetCell, UnknownTypesAndCutListsFailAndReleaseWhatWasRead) {
    using namespace kit;
    bytes typed_six = cell_list({string_cell(0, 0, "kept"), integer_cell(0, 1, 1)});
    typed_six[typed_six.size() - 5] = 0xC0;  // the second cell's type byte: type 6
    bytes cut = cell_list({string_cell(0, 0, "kept"), float_cell(0, 1, 1.0)});
    // Dropping the last three bytes leaves the second cell's float value running past the end of
    // the buffer.
    cut.resize(cut.size() - 3);
    struct failing_case {
        const char *what;
        bytes stored;
        const char *shown;
    };
    for (const failing_case &c :
         {failing_case{"type 6", typed_six, "Unknown Sheet Cell type: 06"},
          failing_case{"cut in the last value", cut, "Reading of Sheet Cell Structure failed"}}) {
        SCOPED_TRACE(c.what);
        // A fresh `base` in each case, so `further_holders` counts only the shares taken in that
        // case.
        sheet_cell_layout *base = new_default_sheet_cell_layout();
        diagnostics_capture capture;
        auto r = read_cells(c.stored, base);
        EXPECT_EQ(r->status, STATUS_BAD_DATA);
        EXPECT_EQ(r->cells, nullptr);
        EXPECT_TRUE(capture.contains(c.shown));
        // The list reader adds its own warning last, after the cell reader's message.
        EXPECT_EQ(warning_texts(capture).back(), "Reading of Sheet Cells List failed");
        EXPECT_EQ(base->further_holders, 0u);  // the cells read before released their shares
        free_sheet_cell_layout(base);
    }
}

// An empty line list and an empty worksheet list each take two bytes. An empty cell list takes
// three, the extra byte being its zero count.
TEST(SheetLine, ListsOfNoElementsHaveTheirShortestLengths) {
    sheet_cell_layout *base = new_default_sheet_cell_layout();
    buffer_ptr lines_buffer = make_buffer({0x02, 0x00});
    list *lines = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(read_sheet_line_list(lines_buffer.get(), 0, 0, &length, &lines, base), STATUS_OK);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(get_list_length(lines), 0u);
    free_sheet_line_list(lines);
    auto cells = read_cells({0x02, 0x00, 0x00}, base);
    EXPECT_EQ(cells->length, 3u);
    EXPECT_EQ(get_list_length(cells->cells), 0u);
    buffer_ptr sheets_buffer = make_buffer({0x02, 0x00});
    list *worksheets = nullptr;
    ASSERT_EQ(read_sheet_worksheet_list(sheets_buffer.get(), 0, 0, &length, &worksheets),
              STATUS_OK);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(get_list_length(worksheets), 0u);
    free_sheet_worksheet_list(worksheets);
    // The cell list is released before `base`, whose shares its cells would hold.
    cells.reset();
    free_sheet_cell_layout(base);
}

// Four flag combinations. Only the last sets bits the reader does not know, and it warns once for
// each of the three flag bytes. The first flag byte drives both the column and the row titles,
// which is why one `titles` value is checked against both fields.
TEST(SheetGrid, FlagBytesSetTheirFieldsAndUnknownBitsWarn) {
    struct flags_case {
        uint8_t first, second, fourth;
        uint8_t titles, vertical, horizontal, freeze_rows, freeze_columns, page_breaks;
        std::vector<std::string> warnings;
    };
    const std::string first = "Grid section first flag byte has unknown bits (ignored)";
    const std::string second = "Grid section second flag byte has unknown bits (ignored)";
    const std::string fourth = "Grid section fourth flag byte has unknown bits (ignored)";
    const flags_case cases[] = {
        {0x3F, 0x80, 0x04, 1, 1, 1, 0, 0, 1, {}},
        {0x34, 0x80, 0x07, 0, 1, 0, 0, 0, 1, {}},
        {0xBF, 0x81, 0x00, 1, 1, 1, 1, 1, 0, {}},
        {0x0F, 0x01, 0x0C, 1, 1, 1, 0, 1, 1, {first, second, fourth}},
    };
    for (const flags_case &c : cases) {
        kit::grid_plan plan;
        plan.first_flags = c.first;
        plan.second_flags = c.second;
        plan.fourth_flags = c.fourth;
        // The frozen values are written in every case. The expectations show that they are read,
        // adding 16 bytes (75 instead of 59), only when a freeze flag is on. Otherwise both fields
        // stay 0.
        plan.frozen[0] = 4;
        plan.frozen[3] = 7;
        buffer_ptr b = make_buffer(kit::grid_section(plan));
        diagnostics_capture capture;
        sheet_grid_section *grid = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_grid_section(b.get(), 0, 0, &length, &grid), STATUS_OK);
        // Either freeze flag alone is enough to bring in the frozen block.
        bool frozen = c.freeze_rows || c.freeze_columns;
        EXPECT_EQ(length, frozen ? 75u : 59u);
        EXPECT_EQ(grid->show_column_titles, c.titles);
        EXPECT_EQ(grid->show_row_titles, c.titles);
        EXPECT_EQ(grid->show_vertical_grid, c.vertical);
        EXPECT_EQ(grid->show_horizontal_grid, c.horizontal);
        EXPECT_EQ(grid->freeze_rows, c.freeze_rows);
        EXPECT_EQ(grid->freeze_columns, c.freeze_columns);
        EXPECT_EQ(grid->show_page_breaks, c.page_breaks);
        EXPECT_EQ(grid->frozen_rows, frozen ? 4u : 0u);
        EXPECT_EQ(grid->first_unfrozen_column, frozen ? 7u : 0u);
        EXPECT_EQ(warning_texts(capture), c.warnings);
        free_sheet_grid_section(grid);
    }
}

// One row height, two column widths and two row breaks come on top of the 59-byte base. Each size
// entry adds 8 bytes and each break 4, giving 59 + 8 + 16 + 8 = 91.
TEST(SheetGrid, SizeAndBreakListsAndUnknownBytes) {
    kit::grid_plan plan;
    plan.row_heights = {{3, 1.27}};
    plan.column_widths = {{1, 2.54}, {4, 0.5}};
    plan.row_breaks = {10, 20};
    // These three bytes are set to values the reader does not expect. Each produces one warning,
    // in the order listed below, and reading goes on.
    plan.zeros[5] = 1;
    plan.trailer[2] = 0;
    plan.third = 0x91;
    buffer_ptr b = make_buffer(kit::grid_section(plan));
    diagnostics_capture capture;
    sheet_grid_section *grid = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(read_sheet_grid_section(b.get(), 0, 0, &length, &grid), STATUS_OK);
    EXPECT_EQ(length, 59u + 8 + 16 + 8);
    ASSERT_EQ(get_list_length(grid->row_heights), 1u);
    EXPECT_EQ(list_at<sheet_grid_size>(grid->row_heights, 0)->line, 3u);
    EXPECT_NEAR(list_at<sheet_grid_size>(grid->row_heights, 0)->size, 1.27, 1e-4);
    EXPECT_EQ(get_list_length(grid->column_widths), 2u);
    ASSERT_EQ(get_list_length(grid->row_breaks), 2u);
    EXPECT_EQ(*list_at<uint32_t>(grid->row_breaks, 1), 20u);
    EXPECT_NEAR(grid->default_column_width, 2.0, 1e-3);
    EXPECT_EQ(warning_texts(capture),
              (std::vector<std::string>{"Grid section third byte unknown value (ignored)",
                                        "Grid section unknown byte 5 has unknown value (ignored)",
                                        "Grid section unknown byte 2 has unknown value (ignored)"}));
    free_sheet_grid_section(grid);

    // A count byte, then two four-byte breaks, 10 and 20: 1 + 4 + 4 = 9 bytes.
    buffer_ptr breaks = make_buffer({0x04, 10, 0, 0, 0, 20, 0, 0, 0});
    list *list_read = nullptr;
    ASSERT_EQ(read_sheet_grid_break_list(breaks.get(), 0, 0, &length, &list_read), STATUS_OK);
    EXPECT_EQ(length, 9u);
    free_sheet_grid_break_list(list_read);
}

TEST(SheetGrid, AGridCutShortFailsWithEveryListReleased) {
    kit::grid_plan plan;
    plan.row_heights = {{3, 1.27}};
    plan.row_breaks = {10};
    kit::bytes whole = kit::grid_section(plan);
    // The last two bytes of a grid that also holds a size list and a break list are cut off, so
    // the read fails after those lists have been built.
    buffer_ptr b = make_buffer(kit::bytes(whole.begin(), whole.end() - 2));
    diagnostics_capture capture;
    sheet_grid_section *grid = nullptr;
    // `length` starts at 5 so the check below shows that a failed read sets it back to 0.
    uint32_t length = 5;
    EXPECT_EQ(read_sheet_grid_section(b.get(), 0, 0, &length, &grid), STATUS_BAD_DATA);
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(warning_texts(capture).back(), "Reading of Sheet Grid Section failed");
}

// The worksheet default paragraph carries 50 extra tabs. A cell whose codes change only the indent
// gets its own paragraph layout, but the same tab list as the default. A cell that adds a tab gets
// a new list of 51 tabs, and the default keeps its 50. A cell with no codes points at the
// worksheet default layout itself.
TEST(SheetCell, CellsShareTheTabStopsTheirCodesLeaveAlone) {
    using namespace kit;
    sheet_plan plan;
    codes many;
    for (int i = 0; i < 50; i++) many.extra_tab(0.1 * (i + 1), 0);
    worksheet_plan &sheet = plan.workbook.worksheets[0];
    sheet.default_layout.paragraph = many;
    cell_plan indented = blank_cell(0, 0);
    indented.layout = cell_layout_plan{2, 0, codes{}.indent_left(1), std::nullopt, std::nullopt};
    cell_plan tabbed = blank_cell(1, 0);
    tabbed.layout = cell_layout_plan{2, 0, codes{}.extra_tab(9, 0), std::nullopt, std::nullopt};
    sheet.cells = {indented, tabbed, blank_cell(2, 0)};
    buffer_ptr b = make_buffer(kit::sheet_file(plan));
    psion_file *file = nullptr;
    ASSERT_EQ(parse_psion_file(b.get(), &file), STATUS_OK);
    // The `::` is needed because `using namespace kit` brings in `kit::sheet_file`, the builder
    // called above; the cast names the global file type instead.
    auto *workbook = static_cast<::sheet_file *>(file->file)->workbook;
    const sheet_worksheet *ws = list_at<sheet_worksheet>(workbook->worksheets, 0);
    const paragraph_layout *base = ws->default_layout->paragraph;
    const sheet_cell *cells = list_at<sheet_cell>(ws->cells, 0);
    EXPECT_NE(cells[0].layout->paragraph, base);
    EXPECT_NEAR(cells[0].layout->paragraph->indent_left, 1.0, 1e-3);
    EXPECT_EQ(cells[0].layout->paragraph->tabs, base->tabs);  // the 50 tabs are not copied
    EXPECT_NE(cells[1].layout->paragraph->tabs, base->tabs);
    EXPECT_EQ(get_list_length(cells[1].layout->paragraph->tabs->extras), 51u);
    EXPECT_EQ(get_list_length(base->tabs->extras), 50u);
    EXPECT_EQ(cells[2].layout, ws->default_layout);
    free_psion_file(file);
}

// There are 31 row lines and 3 column lines. Each test cell names the line it should start from;
// row and column arguments of `blank_cell` are column first, then row.
TEST(SheetCell, CellsUnderMoreThanThirtyTwoLinesStartFromTheEarliestLineOfTheirRowOrColumn) {
    // More lines than the cell list walks per cell: the starting layouts are
    // looked up in tables. Each line's number format says which line it is.
    using namespace kit;
    auto line = [](uint32_t number, uint8_t decimals) {
        return line_plan{
            number, cell_layout_plan{2, 0, std::nullopt, std::nullopt, numberformat(0, decimals)}};
    };
    sheet_plan plan;
    worksheet_plan &sheet = plan.workbook.worksheets[0];
    // Rows 0 to 29 get 10 + row decimals, so row 5 is marked by 15 and row 7 by 17.
    for (uint8_t row = 0; row < 30; row++) sheet.rows.push_back(line(row, row + 10));
    sheet.rows.push_back(line(5, 90));  // a repeated row: the earlier line stands
    // Column 3 appears twice. The first entry, 100 decimals, is the one expected to stand.
    sheet.columns = {line(3, 100), line(4, 101), line(3, 110)};
    cell_plan own = blank_cell(0, 7);
    own.layout = cell_layout_plan{2, 0, std::nullopt, codes{}.bold(), std::nullopt};
    sheet.cells = {blank_cell(0, 5), blank_cell(3, 40), blank_cell(3, 2), blank_cell(4, 31),
                   blank_cell(7, 50), own};
    buffer_ptr b = make_buffer(kit::sheet_file(plan));
    psion_file *file = nullptr;
    ASSERT_EQ(parse_psion_file(b.get(), &file), STATUS_OK);
    auto *workbook = static_cast<::sheet_file *>(file->file)->workbook;
    const sheet_worksheet *ws = list_at<sheet_worksheet>(workbook->worksheets, 0);
    // 30 rows, the repeated row 5, and the 3 column lines: 34 lines in all, each kept.
    ASSERT_EQ(get_list_length(ws->row_defaults) + get_list_length(ws->column_defaults), 34u);
    ASSERT_EQ(get_list_length(ws->cells), 6u);
    // The decimals a cell ends with identify the line it started from. 2 is the value of the
    // worksheet default layout, with no line for row 50 or column 7.
    const struct {
        const char *what;
        uint8_t decimals;
    } expected[] = {
        {"the repeated row 5", 15},  {"column 3 alone", 100}, {"row 2 before column 3", 12},
        {"column 4 alone", 101},     {"no line", 2},          {"row 7 with codes of its own", 17},
    };
    for (uint32_t i = 0; i < 6; i++) {
        SCOPED_TRACE(expected[i].what);
        const sheet_cell &cell = cell_at(ws->cells, i);
        EXPECT_EQ(cell.layout->numberformat->decimals, expected[i].decimals);
        if (i < 5) {  // no codes of its own: the starting layout itself, as the walk finds it
            EXPECT_EQ(cell.layout, find_default_cell_layout(ws->row_defaults, ws->column_defaults,
                                                            ws->default_layout, cell.row,
                                                            cell.column));
        }
    }
    // The cell with no line uses the worksheet default layout object itself, not a copy of it.
    EXPECT_EQ(cell_at(ws->cells, 4).layout, ws->default_layout);
    // The cell with its own codes keeps the row 7 number format (17 decimals) and adds bold on top
    // of it.
    EXPECT_EQ(cell_at(ws->cells, 5).layout->character->bold, 1);
    free_psion_file(file);
}
