// Sheet files as HTML tables through the real tavdoc: the pages parse in
// html5lib without errors, each worksheet a table headed by the column
// letters and row numbers whose cells hold the values' texts as the CSV
// writer writes them; HTML 4.0's style sheet, the STYLE of cells whose
// layout differs from their worksheet's default and the column widths; the
// whole grid of the far corner; and the markup of text that a cell holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet_read_back.h"
#include "sheet_table_writer.h"
#include "sheet_test_support.h"

using ::testing::HasSubstr;

namespace {

// What html5lib shows of a cell's text: a line end is a BR element,
// whose text is empty, and a blank that would not show is a non-breaking
// space.
std::string shown(const std::string &text) {
    std::string result;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n') continue;
        if (text.compare(i, 2, "\xc2\xa0") == 0) {
            result += ' ';
            i++;
            continue;
        }
        result += text[i];
    }
    return result;
}

std::string column_title(size_t column) {
    return std::string(1, static_cast<char>('A' + column));
}

std::string page_of(const kit::sheet_plan &plan, const std::string &type) {
    const kit::bytes file = kit::sheet_file(plan);
    program_result r = run_tavdoc({"-T", type}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

}  // namespace

TEST(SheetTableWriter, TablesOfEveryCellKindParseAsTheGrid) {
    std::vector<value_case> cases = value_cases();
    kit::sheet_plan plan = value_sheet(cases);
    plan.workbook.initial = 4;  // with a name section
    plan.workbook.name = "Caf\xe9 & <Co>";
    temporary_directory directory;
    const kit::bytes file = kit::sheet_file(plan);
    const std::vector<read_back_page> pages =
        read_back_html({convert_sheet_file(directory, "values", file, "HTML3"),
                        convert_sheet_file(directory, "values", file, "HTML4")});
    for (const read_back_page &page : pages) {
        EXPECT_THAT(errors_beside_doctype(page), ::testing::IsEmpty());
        EXPECT_EQ(page.title, "Caf\xc3\xa9 & <Co>");
        ASSERT_EQ(page.tables.size(), 1u);
        const auto &rows = page.tables[0];
        ASSERT_EQ(rows.size(), cases.size() + 1);
        ASSERT_EQ(rows[0].size(), 5u);
        EXPECT_EQ(rows[0][0].tag, "th");
        EXPECT_EQ(rows[0][0].text, "");
        for (size_t column = 0; column < 4; column++) {
            EXPECT_EQ(rows[0][column + 1].tag, "th");
            EXPECT_EQ(rows[0][column + 1].text, column_title(column));
        }
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].text);
            const auto &row = rows[i + 1];
            ASSERT_EQ(row.size(), 5u);
            EXPECT_EQ(row[0].tag, "th");
            EXPECT_EQ(row[0].text, std::to_string(i + 1));
            for (size_t column = 0; column < 4; column++) {
                EXPECT_EQ(row[column + 1].tag, "td");
                EXPECT_EQ(shown(row[column + 1].text), column == i % 4 ? shown(cases[i].text) : "");
            }
        }
    }
}

TEST(SheetTableWriter, EveryWorksheetIsATable) {
    kit::sheet_plan plan;
    plan.workbook.worksheets.resize(3);
    plan.workbook.worksheets[0].cells = {kit::string_cell(0, 0, "first")};
    plan.workbook.worksheets[2].cells = {kit::integer_cell(1, 1, 3)};
    temporary_directory directory;
    const kit::bytes file = kit::sheet_file(plan);
    const std::string html3 = convert_sheet_file(directory, "three", file, "HTML3");
    const std::string html4 = convert_sheet_file(directory, "three", file, "HTML4");
    for (const read_back_page &page : read_back_html({html3, html4})) {
        EXPECT_THAT(errors_beside_doctype(page), ::testing::IsEmpty());
        ASSERT_EQ(page.tables.size(), 3u);
        EXPECT_EQ(page.tables[0].size(), 2u);  // the titles and row 1
        EXPECT_EQ(page.tables[0][1][1].text, "first");
        EXPECT_EQ(page.tables[1].size(), 1u);  // no cells: the titles' row alone
        EXPECT_EQ(page.tables[1][0].size(), 1u);
        ASSERT_EQ(page.tables[2].size(), 3u);
        EXPECT_EQ(page.tables[2][2][2].text, "3");
    }
    EXPECT_THAT(read_file(html4), HasSubstr("<TABLE CLASS=\"W3\">"));
}

TEST(SheetTableWriter, Html4StylesCellsAgainstTheirWorksheetsDefault) {
    const std::string page = page_of(kit::layout_sheet(), "HTML4");
    // The default in the worksheet's rule, with its grid lines.
    EXPECT_THAT(page, HasSubstr("  TABLE.W1 TD {font-family:Times New Roman,serif,serif;"));
    EXPECT_THAT(page, HasSubstr("text-decoration:none;text-align:left;border-left:1px solid "
                                "#c0c0c0;border-right:1px solid #c0c0c0;border-top:1px solid "
                                "#c0c0c0;border-bottom:1px solid #c0c0c0;}\n"));
    EXPECT_THAT(page, HasSubstr("<TR><TH>1</TH><TD>Plain</TD><TD></TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"font-weight:bold;\">Bold</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"font-style:italic;\">Italic</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"text-decoration:underline;\">Under</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"color:#ff0000;\">Red</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"text-align:right;\">Right</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"font-family:Arial,sans-serif,sans-serif;\">Arial</TD>"));
    // Row 5's and column E's defaults, and both.
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"font-weight:bold;\">5</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"text-align:center;\">6</TD>"));
    EXPECT_THAT(page, HasSubstr("<TD STYLE=\"font-weight:bold;\">7</TD>"));
    // The widths of the grid's columns.
    EXPECT_THAT(page, HasSubstr("<COL><COL STYLE=\"width:4.00cm\"><COL STYLE=\"width:2.00cm\">"
                                "<COL STYLE=\"width:1.00cm\"><COL STYLE=\"width:2.00cm\">"
                                "<COL STYLE=\"width:2.00cm\">\n"));
    // HTML 3.2 writes the texts alone.
    const std::string html3 = page_of(kit::layout_sheet(), "HTML3");
    EXPECT_THAT(html3, HasSubstr("<TR><TH>2</TH><TD>Bold</TD><TD></TD><TD></TD><TD></TD><TD>6</TD></TR>"));
    EXPECT_THAT(html3, ::testing::Not(HasSubstr("STYLE")));
}

TEST(SheetTableWriter, TheFarCornerIsTheWholeGrid) {
    temporary_directory directory;
    for (const char *type : {"HTML3", "HTML4"}) {
        const std::string page =
            convert_sheet_file(directory, "corner", kit::sheet_file(kit::far_corner_sheet()), type);
        EXPECT_EQ(count_in_file(page, "<TR>"), 16385u) << type;
        EXPECT_EQ(count_in_file(page, "<TD"), 256u * 16384u) << type;
        EXPECT_EQ(count_in_file(page, "<TH>IV</TH></TR>\n"), 1u) << type;
        std::string last_row = "<TR><TH>16384</TH>";
        for (int i = 0; i < 255; i++) last_row += "<TD></TD>";
        last_row += "<TD>1</TD></TR>\n</TABLE>\n</BODY>\n</HTML>\n";
        EXPECT_EQ(end_of_file(page, last_row.size()), last_row) << type;
    }
}

TEST(SheetTableWriter, CellTextIsMarkedUpAsItShows) {
    const std::pair<std::string, std::string> texts[] = {
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"  two  blanks ", "&nbsp;&nbsp;two &nbsp;blanks&nbsp;"},
        {"line\nend", "line<BR>end"},
        {"tab\tkept", "tab\tkept"},
        {"bell\x07, undefined \x81\x8d\x8f\x90\x9d, del\x7f", "bell, undefined , del"},
        {"\x80\xe9", "\x80\xe9"},  // the page's character set is the handheld's
    };
    for (const auto &[text, markup] : texts) {
        std::string out;
        append_html_cell_text(out, text);
        EXPECT_EQ(out, markup);
    }
    std::string attribute;
    append_html_attribute_value(attribute, "=\"a\"&\"b\"\n<1>");
    EXPECT_EQ(attribute, "=&quot;a&quot;&amp;&quot;b&quot;&#10;&lt;1&gt;");
}
