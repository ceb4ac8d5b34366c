// Sheet files as a whole: the model of a file with every kind of cell,
// layout, variable and formula; the section table rules (password refusal,
// mandatory sections in their order, the application id); status, workbook
// and info bytes; variables; failures that unwind the whole file; and
// tavdoc, which reads Sheet files but writes no output type for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "kit_sheet.h"
#include "parser_support.h"
#include "psion_file.h"
#include "run_program.h"
#include "sheet/sheet_cell.h"
#include "sheet/sheet_file.h"
#include "sheet/sheet_line.h"
#include "sheet/sheet_variable.h"
#include "sheet/sheet_worksheet.h"
#include "tavdoc_run.h"
#include "temp_files.h"
#include "trace_support.h"

using ::testing::HasSubstr;

namespace {

struct parse_result {
    status_code status;
    psion_file *file = nullptr;
    ~parse_result() { free_psion_file(file); }
    sheet_file *sheet() const { return static_cast<sheet_file *>(file->file); }
};

// Returned through a unique_ptr so the owning struct is never copied; a copy would hold the same
// file pointer and free it twice. The buffer is released on return, and the file has already been
// built from it.
std::unique_ptr<parse_result> parse(const kit::bytes &bytes) {
    buffer_ptr b = make_buffer(bytes);
    auto r = std::make_unique<parse_result>();
    r->status = parse_psion_file(b.get(), &r->file);
    return r;
}

// Turns the kit's bytes into a string, the form write_file and tavdoc's standard input take.
std::string as_string(const kit::bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The capture is at warning level, so the empty check below fails on any warning the full sheet
// raises, not only on a failed status.
TEST(SheetFile, AFullSheetBuildsTheWholeModel) {
    diagnostics_capture capture(MESSAGE_WARNING);
    auto r = parse(kit::sheet_file(kit::full_sheet()));
    ASSERT_EQ(r->status, STATUS_OK);
    EXPECT_TRUE(capture.warnings().empty());
    ASSERT_EQ(r->file->type, FILE_TYPE_SHEET);
    sheet_file *sheet = r->sheet();
    ASSERT_NE(sheet->page_layout, nullptr);
    EXPECT_EQ(sheet->status->sheet_display_size, 1000u);
    sheet_workbook_section *wb = sheet->workbook;
    EXPECT_EQ(wb->info->auto_recalculation, 1);
    ASSERT_NE(wb->name, nullptr);
    EXPECT_STREQ(wb->name->name, "Budget");

    // The five variables come in the kit's order: integer, number, string, cell reference, then
    // cell block.
    ASSERT_EQ(get_list_length(wb->variables), 5u);
    const sheet_variable *v = list_at<sheet_variable>(wb->variables, 0);
    EXPECT_STREQ(v->name, "Count");
    EXPECT_EQ(v->value.integer, -5);
    EXPECT_EQ(v->number, 1u);
    EXPECT_EQ(list_at<sheet_variable>(wb->variables, 1)->value.number, 0.25);
    EXPECT_STREQ(list_at<sheet_variable>(wb->variables, 2)->value.string, "Costs");
    // The fourth variable refers to row 2, column 3, with only the column marked absolute.
    const sheet_cell_reference &corner = list_at<sheet_variable>(wb->variables, 3)->value.reference;
    EXPECT_EQ(corner.row.offset, 2);
    EXPECT_EQ(corner.column.offset, 3);
    EXPECT_EQ(corner.column.absolute, 1);
    const sheet_cell_block &table = list_at<sheet_variable>(wb->variables, 4)->value.block;
    EXPECT_EQ(table.last.row.offset, 9);
    EXPECT_EQ(table.last.column.offset, 4);

    // The first formula adds; its second argument multiplies, and that product's second argument
    // names a variable.
    ASSERT_EQ(get_list_length(wb->formulas), 3u);
    const formula *first = list_at<formula>(wb->formulas, 0);
    ASSERT_EQ(first->type, FORMULA_ADD);
    const formula *product = list_at<formula>(first->value.arguments, 1);
    EXPECT_EQ(product->type, FORMULA_MULTIPLY);
    EXPECT_EQ(list_at<formula>(product->value.arguments, 1)->type, FORMULA_NAMED_VARIABLE);
    EXPECT_EQ(list_at<formula>(wb->formulas, 1)->type, FORMULA_SUM);
    EXPECT_EQ(list_at<formula>(wb->formulas, 2)->type, FORMULA_IF);

    ASSERT_EQ(get_list_length(wb->worksheets), 1u);
    const sheet_worksheet *ws = list_at<sheet_worksheet>(wb->worksheets, 0);
    EXPECT_EQ(ws->default_layout->character->font_size, 12.0f);
    EXPECT_EQ(ws->default_layout->numberformat->code, 3);
    // Only row 2 has its own defaults. Its layout keeps bold from the row and takes the font size
    // from the worksheet default.
    ASSERT_EQ(get_list_length(ws->row_defaults), 1u);
    const sheet_line *row2 = list_at<sheet_line>(ws->row_defaults, 0);
    EXPECT_EQ(row2->layout->character->bold, 1);
    EXPECT_EQ(row2->layout->character->font_size, 12.0f);  // from the worksheet default
    const sheet_line *column1 = list_at<sheet_line>(ws->column_defaults, 0);
    EXPECT_EQ(column1->layout->paragraph->horizontal_justify, JUSTIFY_RIGHT);
    EXPECT_EQ(column1->layout->numberformat->code, 5);

    ASSERT_EQ(get_list_length(ws->cells), 8u);
    // The cells are checked by their place in the list, not by row and column, so the kit's order
    // of cells matters here.
    auto cell = [&](uint32_t i) { return list_at<sheet_cell>(ws->cells, i); };
    EXPECT_EQ(cell(1)->value.integer, -7);
    EXPECT_EQ(cell(2)->layout, column1->layout);  // column 1, row 1: the column's layout
    EXPECT_EQ(cell(4)->layout, row2->layout);     // row 2 wins over column 0's absence
    EXPECT_EQ(cell(5)->layout, row2->layout);     // row 2 over column 1
    // This cell has its own layout. Italic and number format 1 are set on it alone, which the
    // worksheet default checked below shows.
    const sheet_cell *own = cell(6);
    EXPECT_STREQ(own->value.string, "Total");
    EXPECT_EQ(own->layout->character->italic, 1);
    EXPECT_EQ(own->layout->numberformat->code, 1);
    EXPECT_EQ(ws->default_layout->character->italic, 0);  // the worksheet is not changed
    // Cell 7 holds a reference to formula 1 in the workbook list and is marked as calculated.
    EXPECT_EQ(cell(7)->formula_reference, 1u);
    EXPECT_EQ(cell(7)->calculated, 1);

    ASSERT_NE(ws->grid, nullptr);
    EXPECT_EQ(get_list_length(ws->grid->row_breaks), 1u);
}

// Each plan breaks one rule of the section table. Only the last warnings are compared, because the
// parse may report other things first.
TEST(SheetFile, TheSectionTableDecidesWhatIsRead) {
    using namespace kit;
    struct table_case {
        const char *what;
        sheet_plan plan;
        std::vector<std::string> warnings_end;  // the last warnings, in order
    };
    // The unknown id stands behind the password entry, so it would be reported only if the walk
    // went on past the password.
    sheet_plan password_first;
    password_first.entries = {{section_password, 5}, {0x12345678, 9}};
    sheet_plan lacking;
    // Both sections are left out, but only the status section is named, so the status section is
    // looked for first.
    lacking.omit = {section_sheet_status, section_sheet_workbook};
    sheet_plan other_name;
    other_name.application_name = "Sheet.apx";
    sheet_plan wrong_id;
    wrong_id.application = 0x10000089;
    sheet_plan no_page;
    no_page.omit = {section_page_layout};
    const std::string file_failed = "Reading of Sheet File failed";
    const std::string psion_failed = "Reading of Psion File failed";
    const table_case cases[] = {
        {"a password entry", password_first,
         {"Password section found - can't read encrypted data", file_failed, psion_failed}},
        {"no status and no workbook", lacking,
         {"Status section not found in the section table", file_failed, psion_failed}},
        {"another name", other_name,
         {"Application ID section contains unexpected data", file_failed, psion_failed}},
        {"Word's application id", wrong_id,
         {"Application ID section contains unexpected data", file_failed, psion_failed}},
        {"no page layout", no_page,
         {"Page layout section not found in the section table", file_failed, psion_failed}},
    };
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics_capture capture;
        auto r = parse(kit::sheet_file(c.plan));
        EXPECT_EQ(r->status, STATUS_BAD_DATA);
        EXPECT_EQ(r->file, nullptr);
        // The tail is compared against warnings.end() minus its length; the ASSERT above keeps
        // that subtraction inside the vector.
        std::vector<std::string> warnings = warning_texts(capture);
        ASSERT_GE(warnings.size(), c.warnings_end.size());
        EXPECT_EQ(std::vector<std::string>(warnings.end() - c.warnings_end.size(), warnings.end()),
                  c.warnings_end);
        // A refused password entry stops the walk: the unknown id behind it is not looked at.
        EXPECT_FALSE(capture.contains("Found unknown section"));
    }
}

// The second workbook entry points at offset 3, inside the header. The parse fails only if this
// later entry overrides the sound one the kit writes.
TEST(SheetFile, ALaterWorkbookEntryReplacesAnEarlierOne) {
    kit::sheet_plan plan;
    plan.entries = {{kit::section_sheet_workbook, 3}};  // a second entry, pointing into the header
    auto broken = parse(kit::sheet_file(plan));
    EXPECT_NE(broken->status, STATUS_OK);  // the later offset is the one read
}

// Each case gives the toolbar and scrollbar bytes, the six flags expected from them, and the
// number of warnings.
TEST(SheetFile, StatusBytesDecode) {
    struct status_case {
        uint8_t toolbars, scrollbars;
        uint8_t side_sheet, top_sheet, side_graph, top_graph, horizontal, vertical;
        size_t warnings;
    };
    // The cases trace the bits. Toolbars 0x05 set the side sheet and side graph flags, and 0x0A
    // the two top ones. Scrollbars 0x06 give horizontal 2 and vertical 1, so the low two bits are
    // horizontal and the next two vertical. Scrollbars 0x0F give 0 and 0 with two warnings, so a
    // field of 3 is reset. Scrollbars 0x10 and toolbars 0x1F each add one warning.
    for (const status_case &c : {status_case{0x05, 0x06, 1, 0, 1, 0, 2, 1, 0},
                                 {0x0A, 0x0F, 0, 1, 0, 1, 0, 0, 2},
                                 {0x00, 0x10, 0, 0, 0, 0, 0, 0, 1},
                                 {0x1F, 0x09, 1, 1, 1, 1, 1, 2, 1}}) {
        kit::sheet_status_plan plan;
        plan.toolbars = c.toolbars;
        plan.scrollbars = c.scrollbars;
        plan.cursor_row = 0x12;
        buffer_ptr b = make_buffer(kit::sheet_status_section(plan));
        diagnostics_capture capture;
        sheet_status_section *s = nullptr;
        uint32_t length = 0;
        // The buffer holds only the status section, so it is read at offset 0. The returned length
        // of 21 is the whole section.
        ASSERT_EQ(read_sheet_status_section(b.get(), 0, 0, &length, &s), STATUS_OK);
        EXPECT_EQ(length, 21u);
        EXPECT_EQ(s->cursor_row, 0x12u);
        EXPECT_EQ(s->show_side_sheet_toolbar, c.side_sheet);
        EXPECT_EQ(s->show_top_sheet_toolbar, c.top_sheet);
        EXPECT_EQ(s->show_side_graph_toolbar, c.side_graph);
        EXPECT_EQ(s->show_top_graph_toolbar, c.top_graph);
        EXPECT_EQ(s->horizontal_scrollbar, c.horizontal);
        EXPECT_EQ(s->vertical_scrollbar, c.vertical);
        EXPECT_EQ(capture.warnings().size(), c.warnings) << std::hex << int(c.scrollbars);
        free_sheet_status_section(s);
    }
}

TEST(SheetFile, InfoFlagsAndWorkbookInitialBytes) {
    struct info_case {
        uint8_t flags;
        uint8_t auto_recalculation;
        bool warns;
    };
    // Flags 0x03 and 0x01 both turn on recalculation, but only 0x01 warns. Flags 0x02 turn it off
    // with no warning. So bit 0 is recalculation, and the warning follows the state of bit 1.
    for (const info_case &c : {info_case{0x03, 1, false}, {0x01, 1, true}, {0x02, 0, false}}) {
        buffer_ptr b = make_buffer({0x02, 0x0A, c.flags});
        diagnostics_capture capture;
        sheet_info_section *info = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_info_section(b.get(), 0, 0, &length, &info), STATUS_OK);
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(info->auto_recalculation, c.auto_recalculation);
        EXPECT_EQ(capture.contains("Sheet Info Section flags byte contains unknown flags (ignored)"),
                  c.warns);
        free_sheet_info_section(info);
    }
    kit::sheet_plan plan;
    // An unknown initial byte is only warned about. The workbook still reads, without a name, and
    // its length appears in the trace in hex.
    plan.workbook.initial = 3;
    diagnostics_capture capture;
    auto r = parse(kit::sheet_file(plan));
    ASSERT_EQ(r->status, STATUS_OK);
    EXPECT_EQ(r->sheet()->workbook->name, nullptr);
    EXPECT_TRUE(capture.contains("End of sheet workbook section (total length: 00000011)"));
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Sheet workbook section initial byte unknown value (ignored)"});
}

TEST(SheetFile, VariablesOfEveryKind) {
    // The one-letter name A, marker 0 and the sign-magnitude value -5.
    buffer_ptr b = make_buffer({0x06, 'A', 0x00, 0x05, 0x00, 0x00, 0x80, 0x09, 0x00, 0x00, 0x00});
    sheet_variable *v = nullptr;
    uint32_t length = 0;
    // The eleven bytes are read whole. The last four bytes give the variable's number, 9.
    ASSERT_EQ(read_sheet_variable(b.get(), 0, 0, &length, &v), STATUS_OK);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(v->value.integer, -5);
    EXPECT_EQ(v->number, 9u);
    free_sheet_variable(v);

    // The row word 0x00010002 lies outside the row range. The reader warns that it reset the row,
    // and the test expects offset 2 marked absolute.
    kit::variable_plan far = kit::reference_variable("R", 0x00010002, 3, 1);
    buffer_ptr far_buffer = make_buffer(kit::variable_bytes(far));
    diagnostics_capture capture;
    ASSERT_EQ(read_sheet_variable(far_buffer.get(), 0, 0, &length, &v), STATUS_OK);
    EXPECT_EQ(v->value.reference.row.offset, 2);
    EXPECT_EQ(v->value.reference.row.absolute, 1);
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Sheet cell row reference to unknown row (reset)"});
    free_sheet_variable(v);

    // The block runs from row 1, column 2 to row 3, column 4, and each of the four offsets is
    // checked in that order.
    buffer_ptr block = make_buffer(kit::variable_bytes(kit::block_variable("B", 1, 2, 3, 4, 1)));
    ASSERT_EQ(read_sheet_variable(block.get(), 0, 0, &length, &v), STATUS_OK);
    const sheet_cell_block &cells = v->value.block;
    EXPECT_EQ(std::vector<int>({cells.first.row.offset, cells.first.column.offset,
                                cells.last.row.offset, cells.last.column.offset}),
              std::vector<int>({1, 2, 3, 4}));
    free_sheet_variable(v);
}

TEST(SheetFile, BadPartsFailTheWholeFile) {
    using namespace kit;
    struct bad_case {
        const char *what;
        sheet_plan plan;
        const char *shown;
    };
    sheet_plan marker5;
    // A sound string variable comes before the marker-5 one, so the failure must also release the
    // variable already read.
    marker5.workbook.variables = {string_variable("S", "kept", 1), {"X", 5, {}, 2}};
    sheet_plan third_corrupt;
    third_corrupt.workbook.formulas = {stored_formula(f_integer(1)), stored_formula(f_op(0x77)),
                                       stored_formula(cat({f_integer(1), f_integer(2)}))};
    sheet_plan type6;
    type6.workbook.worksheets[0].cells = {string_cell(0, 0, "kept"), blank_cell(0, 1)};
    // The type is overwritten after blank_cell builds the cell, so the cell is otherwise well
    // formed.
    type6.workbook.worksheets[0].cells[1].type = 6;
    sheet_plan cut_variable;
    cut_variable.workbook.variables = {string_variable("S", "kept", 1), integer_variable("I", 1, 2)};
    const bad_case cases[] = {
        {"a variable of marker 5", marker5, "Sheet variable unknown type marker"},
        {"a corrupt third formula", third_corrupt, "Reading of Sheet Formula list failed"},
        {"a cell of type 6", type6, "Unknown Sheet Cell type: 06"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics_capture capture;
        auto r = parse(kit::sheet_file(c.plan));
        // Any failing status is accepted. Each case must leave no file and must end its warnings
        // with the whole file's failure.
        EXPECT_EQ(r->status == STATUS_OK, false);
        EXPECT_EQ(r->file, nullptr);
        EXPECT_TRUE(capture.contains(c.shown));
        EXPECT_EQ(warning_texts(capture).back(), "Reading of Psion File failed");
    }
    // A variable list cut in the middle of its second variable.
    bytes list = writer{}.u8(2).x_indicator(2).data;
    for (const variable_plan &v : cut_variable.workbook.variables) list = cat({list, variable_bytes(v)});
    // Cutting the last three bytes leaves the first variable whole and the second cut short.
    list.resize(list.size() - 3);
    buffer_ptr b = make_buffer(list);
    diagnostics_capture capture;
    ::list *variables = nullptr;
    EXPECT_EQ(read_sheet_variable_list(b.get(), 0, 0, nullptr, &variables), STATUS_BAD_DATA);
    EXPECT_EQ(variables, nullptr);
    EXPECT_EQ(warning_texts(capture).back(), "Reading of Sheet Variable list failed");
}

TEST(SheetFile, WorksheetsThatShareTheirContentsAreRefused) {
    kit::sheet_plan plan = kit::full_sheet();
    kit::bytes file = kit::sheet_file(plan);
    // Find the worksheet list (02, count 01, 00, offset) and repeat its one
    // entry many times by rewriting the count: the entries behind it are
    // made to point at the same worksheet.
    auto parsed = parse(file);
    ASSERT_EQ(parsed->status, STATUS_OK);
    kit::bytes many = file;
    kit::bytes entry_pattern{0x02, 0x02, 0x00};  // initial byte, count 1, entry's 0 byte
    auto at = std::search(many.begin(), many.end(), entry_pattern.begin(), entry_pattern.end());
    ASSERT_NE(at, many.end());
    size_t list_offset = static_cast<size_t>(at - many.begin());
    // The four bytes after the matched pattern are the single entry's offset, copied into each of
    // the 100 new entries.
    kit::bytes offset(many.begin() + list_offset + 3, many.begin() + list_offset + 7);
    kit::bytes repeated{0x02};
    kit::writer count;
    count.x_indicator(100);
    repeated.insert(repeated.end(), count.data.begin(), count.data.end());
    for (int i = 0; i < 100; i++) {
        repeated.push_back(0x00);
        repeated.insert(repeated.end(), offset.begin(), offset.end());
    }
    // The new list goes at the end of the file; the workbook points at it.
    uint32_t new_list = static_cast<uint32_t>(many.size());
    many.insert(many.end(), repeated.begin(), repeated.end());
    // The file is searched for a little-endian word equal to the old list's offset lying before
    // the list. The first such word is taken as the workbook's pointer and redirected to the list
    // appended at the end.
    for (size_t i = 0; i + 4 <= many.size(); i++) {
        uint32_t v = many[i] | many[i + 1] << 8 | many[i + 2] << 16 | uint32_t(many[i + 3]) << 24;
        if (v == list_offset && i < list_offset) {
            many[i] = new_list & 0xFF;
            many[i + 1] = (new_list >> 8) & 0xFF;
            many[i + 2] = (new_list >> 16) & 0xFF;
            many[i + 3] = new_list >> 24;
            break;
        }
    }
    diagnostics_capture capture(MESSAGE_WARNING);
    auto r = parse(many);
    EXPECT_EQ(r->status, STATUS_BAD_DATA);
    EXPECT_TRUE(capture.contains("Worksheets share their contents (refused)"));
}

TEST(SheetTavdoc, TextAndImageTypesRefuseASheetAndLeaveTheOutputFileAlone) {
    temporary_directory dir;
    std::string input = dir.file("budget.shd");
    ASSERT_TRUE(write_file(input, as_string(kit::sheet_file(kit::full_sheet()))));
    // The text types that take no sheet and a few of the image types this
    // build lists in tavdoc -h (running every image type would take long),
    // one of them in lower case. (CSV, HTML3 and HTML4 write sheets.)
    std::vector<std::string> listed_types;
    std::string help = run_tavdoc({"-h"}, "").out;
    size_t at = help.find("The following output types are known:\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream listed(help.substr(at));
    std::string line;
    std::getline(listed, line);
    while (std::getline(listed, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) listed_types.push_back(name);
    }
    ASSERT_FALSE(listed_types.empty());
    std::vector<std::string> types;
    for (const std::string &name : listed_types)
        for (const char *wanted : {"ASCII", "LaTeX", "RTF", "PNG", "GIF"})
            if (name == wanted) types.push_back(name);
    // The last listed type is always tried, even if none of the wanted names matched.
    types.push_back(listed_types.back());
    // The first type is lower-cased to show that type names match in any case; the error is
    // expected to name the type in upper case.
    for (char &ch : types.front()) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    for (const std::string &type : types) {
        SCOPED_TRACE(type);
        std::string output = dir.file("out.txt");
        ASSERT_TRUE(write_file(output, "kept"));
        program_result r = run_tavdoc({"-T", type, "-o", output, input}, "");
        EXPECT_EQ(r.exit_code, 1);
        std::string upper = type;
        for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r.err, "Output format `" + upper + "' not permitted for this file type\n");
        // The output file was written as "kept" beforehand, and a refused run must leave it as it
        // was.
        EXPECT_EQ(read_file(output), "kept");
    }
}

TEST(SheetTavdoc, DebugTracesShowCellsFormulasAndVariables) {
    // With -d, the traces show the whole sheet was read. Exit code 1 comes from ASCII being
    // refused afterwards.
    program_result r = run_tavdoc({"-d", "-T", "ASCII"}, as_string(kit::sheet_file(kit::full_sheet())));
    EXPECT_EQ(r.exit_code, 1);
    for (const char *shown : {"Cell position is col:03 row:0004", "Cell contents: `Total'",
                              "Cell contents: -7", "Cell contents: 16.500000",
                              "Marker: 98 (SUM)", "Marker: 34 (IF)", "Number of variables: 5",
                              "Value: 0.250000", "End of Sheet file"})
        EXPECT_THAT(r.err, HasSubstr(shown)) << shown;
}

TEST(SheetTavdoc, ADamagedSheetIsAParseError) {
    kit::bytes whole = kit::sheet_file(kit::full_sheet());
    // The cuts fall at a third, at a half and 40 bytes before the end, and each must report a
    // parse error with a warning.
    for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 40}) {
        program_result r = run_tavdoc({"-T", "ASCII"}, as_string(kit::bytes(whole.begin(), whole.begin() + cut)));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, HasSubstr("Parse error\n"));
        EXPECT_THAT(r.err, HasSubstr("WARNING"));
    }
}

namespace {


}  // namespace

TEST(SheetMemory, HostileSheetsStayWithinTheModelsBound) {
    using namespace kit;
    // Cells whose paragraph codes change a default of many tabs (a copy of
    // every tab per cell would take some 360 MB), and formulas that are long
    // chains of operators.
    sheet_plan tabs;
    codes many;
    // A default paragraph with 2000 tabs.
    for (int i = 0; i < 2000; i++) many.extra_tab(0.01 * (i + 1), 0);
    tabs.workbook.worksheets[0].default_layout.paragraph = many;
    // There are 20,000 cells, 256 to a row. Each has paragraph codes of its own that change the
    // default with many tabs.
    for (int i = 0; i < 20000; i++) {
        cell_plan cell = blank_cell(static_cast<uint16_t>(i % 256), static_cast<uint16_t>(i / 256));
        cell.layout = cell_layout_plan{2, 0, codes{}.indent_left(1), std::nullopt, std::nullopt};
        tabs.workbook.worksheets[0].cells.push_back(cell);
    }
    sheet_plan chains;
    // There are 100 formulas, each an integer followed by 8000 copies of one element byte.
    for (int i = 0; i < 100; i++) {
        bytes elements = f_integer(1);
        elements.insert(elements.end(), 8000, 0x0D);
        chains.workbook.formulas.push_back(stored_formula(elements));
    }
    for (const sheet_plan *plan : {&tabs, &chains}) {
        bytes file = kit::sheet_file(*plan);
        temporary_directory dir;
        std::string path = dir.file("hostile.shd");
        ASSERT_TRUE(write_file(path, as_string(file)));
        program_result r = run_program(
            {.path = TAVDOC_PATH, .arguments = {"-s", "-T", "ASCII", "-o", "/dev/null", path}});
        ASSERT_TRUE(r.finished);
        // Read whole, then refused by the writer.
        EXPECT_EQ(r.err, "Output format `ASCII' not permitted for this file type\n");
        // The bound is 128 KB of peak memory for each KB of file, plus 64 MB. For example, a 1 MB
        // file may peak at 131,072 + 65,536 = 196,608 KB.
        if (peak_is_measured()) {
            EXPECT_LE(r.peak_kilobytes, static_cast<long>(128 * file.size() / 1024) + 64 * 1024)
                << "file of " << file.size() << " bytes";
        }
    }
}
