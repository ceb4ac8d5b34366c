// The CSV writer through the real tavdoc: values of every cell kind as
// Python's csv module and LibreOffice read them back, the grid from A1 to
// the last row and column that hold a cell with records of one field
// count, RFC 4180 quoting, the first of several worksheets with one
// warning, its place in the registry and -h, and the refusal of Word and
// TextEd files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "csv_writer.h"
#include "kit_word.h"
#include "run_program.h"
#include "sheet_read_back.h"
#include "sheet_test_support.h"

using ::testing::HasSubstr;

namespace {

std::string csv_of(const kit::sheet_plan &plan, program_result *result = nullptr) {
    const kit::bytes file = kit::sheet_file(plan);
    program_result r = run_tavdoc({"-T", "CSV"}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (result != nullptr) *result = r;
    return r.out;
}

std::string cell_name(uint16_t row, uint16_t column) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

}  // namespace

TEST(CsvWriter, EveryCellKindReadsBackThroughPythonsCsvModule) {
    std::vector<value_case> cases = value_cases();
    temporary_directory directory;
    const std::string csv =
        convert_sheet_file(directory, "values", kit::sheet_file(value_sheet(cases)), "CSV");
    const std::vector<csv_records> files = read_back_csv({csv});
    const csv_records &records = files[0];
    ASSERT_EQ(records.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].text);
        ASSERT_EQ(records[i].size(), 4u);  // every record of the same field count
        for (size_t column = 0; column < 4; column++)
            EXPECT_EQ(records[i][column], column == i % 4 ? cases[i].text : "");
        // A number reads back to the very double of the cell.
        const kit::cell_plan &cell = cases[i].cell;
        if (cell.type == 4 && cases[i].text != "#NUM!") {
            double stored = 0;
            memcpy(&stored, cell.value.data(), sizeof stored);
            EXPECT_EQ(std::strtod(cases[i].text.c_str(), nullptr), stored == 0 ? 0.0 : stored);
        }
    }
}

TEST(CsvWriter, FieldsAreQuotedAsRfc4180QuotesThem) {
    const std::pair<std::string, std::string> fields[] = {
        {"plain", "plain"},           {"a,b", "\"a,b\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\rhere", "\"cr\rhere\""}, {" lead", "\" lead\""},
        {"trail ", "\"trail \""},     {"\ttab", "\"\ttab\""},      {"in side", "in side"},
        {"", ""},
    };
    for (const auto &[text, quoted] : fields) {
        std::string record;
        append_csv_field(record, text);
        EXPECT_EQ(record, quoted) << text;
    }
    kit::sheet_plan plan;
    plan.workbook.worksheets[0].cells = {kit::string_cell(0, 0, "a,b"), kit::integer_cell(2, 0, 1),
                                         kit::bool_cell(1, 1, 1)};
    EXPECT_EQ(csv_of(plan), "\"a,b\",,1\n,TRUE,\n");
}

TEST(CsvWriter, TheGridRunsFromA1ToTheLastRowAndColumnThatHoldACell) {
    kit::sheet_plan plan;
    // Out of file order, a blank cell setting the last column, and two cells
    // on one place, of which the later is written.
    plan.workbook.worksheets[0].cells = {kit::integer_cell(1, 2, 5), kit::blank_cell(3, 0),
                                         kit::integer_cell(0, 1, 8), kit::integer_cell(1, 2, 6)};
    EXPECT_EQ(csv_of(plan), ",,,\n8,,,\n,6,,\n");
    kit::sheet_plan empty;
    EXPECT_EQ(csv_of(empty), "");
}

TEST(CsvWriter, TheFarCornerGivesTheWholeGrid) {
    temporary_directory directory;
    const std::string csv =
        convert_sheet_file(directory, "corner", kit::sheet_file(kit::far_corner_sheet()), "CSV");
    // 16,384 records of 256 fields: 255 commas and a line end each.
    EXPECT_EQ(count_in_file(csv, "\n"), 16384u);
    EXPECT_EQ(count_in_file(csv, std::string(255, ',') + "\n"), 16383u);
    EXPECT_EQ(count_in_file(csv, ",,"), 16384u * 254u);
    EXPECT_EQ(end_of_file(csv, 258), "\n" + std::string(255, ',') + "1\n");
    EXPECT_EQ(std::filesystem::file_size(csv), 16384u * 256u + 1u);
}

TEST(CsvWriter, OnlyTheFirstWorksheetIsWrittenWithOneWarning) {
    for (size_t worksheets : {2u, 3u}) {
        kit::sheet_plan plan;
        plan.workbook.worksheets.resize(worksheets);
        plan.workbook.worksheets[0].cells = {kit::string_cell(0, 0, "first")};
        plan.workbook.worksheets[1].cells = {kit::string_cell(0, 0, "second")};
        program_result r;
        EXPECT_EQ(csv_of(plan, &r), "first\n");
        EXPECT_EQ(r.err, "WARNING (offset 00000000): CSV holds one worksheet: the first is "
                         "written, " + std::to_string(worksheets - 1) + " more left out\n");
        const kit::bytes file = kit::sheet_file(plan);
        program_result silent =
            run_tavdoc({"-s", "-T", "csv"}, std::string(file.begin(), file.end()));
        EXPECT_EQ(silent.exit_code, 0);
        EXPECT_EQ(silent.err, "");
    }
    kit::sheet_plan one;
    one.workbook.worksheets[0].cells = {kit::string_cell(0, 0, "only")};
    program_result r;
    EXPECT_EQ(csv_of(one, &r), "only\n");
    EXPECT_EQ(r.err, "");
}

TEST(CsvWriter, WordAndTextEdFilesAreRefusedAndTheOutputKept) {
    temporary_directory directory;
    const std::string output = directory.file("out.csv");
    ASSERT_TRUE(write_file(output, "kept"));
    const kit::bytes word = kit::word_file(kit::word_with({"Hi"}));
    const kit::bytes texted = kit::texted_file(kit::texted_with({"Hi"}));
    for (const kit::bytes *file : {&word, &texted}) {
        program_result r =
            run_tavdoc({"-T", "csv", "-o", output}, std::string(file->begin(), file->end()));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "Output format `CSV' not permitted for this file type\n");
        EXPECT_EQ(read_file(output), "kept");
    }
}

TEST(CsvWriter, HelpListsTheTypeAfterTheTextTypes) {
    program_result r = run_tavdoc({"-h"});
    EXPECT_EQ(r.exit_code, 0);
    const size_t latex = r.out.find("  LaTeX          LaTeX conversion to article class\n");
    const size_t csv = r.out.find("  CSV            Comma-separated values\n");
    const size_t png = r.out.find("\n  PNG ");
    ASSERT_NE(csv, std::string::npos) << r.out;
    EXPECT_LT(latex, csv);
    EXPECT_LT(csv, png);  // before the image types
}

// LibreOffice's Calc reads the CSV (as UTF-8, commas and double quotes) and
// writes it as an xlsx workbook, whose cells then hold the values: numbers
// (to Calc's precision), booleans, and texts as they stand.
TEST(CsvWriter, LibreOfficeReadsTheValuesBack) {
    std::vector<value_case> cases = value_cases();
    temporary_directory directory;
    const std::string csv =
        convert_sheet_file(directory, "values", kit::sheet_file(value_sheet(cases)), "CSV");
    program_result r = run_program(
        {.path = "/usr/bin/soffice",
         .arguments = {"-env:UserInstallation=file://" + directory.file("profile"), "--headless",
                       "--convert-to", "xlsx", "--infilter=CSV:44,34,76,1,,1033,false,true",
                       "--outdir", directory.path(), csv},
         .env = {"HOME=" + directory.path()},
         .timeout_ms = 120000});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto books = read_back_xlsx({directory.file("values.xlsx")});
    const auto &cells = books[0];
    for (size_t i = 0; i < cases.size(); i++) {
        const value_case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.text);
        const auto found = cells.find(cell_name(static_cast<uint16_t>(i), c.cell.column));
        if (c.text.empty()) {
            EXPECT_TRUE(found == cells.end() || found->second.value.empty());
            continue;
        }
        ASSERT_NE(found, cells.end());
        const read_back_value &value = found->second;
        if (c.cell.type == 1 || (c.cell.type == 4 && c.text != "#NUM!")) {
            // Calc keeps 15 significant digits (and no subnormal numbers):
            // the exact read back is Python's, above.
            EXPECT_EQ(value.type, "n");
            const double expected = std::strtod(c.text.c_str(), nullptr);
            EXPECT_NEAR(std::strtod(value.value.c_str(), nullptr), expected,
                        std::fabs(expected) * 1e-14 + 1e-300);
        } else if (c.cell.type == 2) {
            EXPECT_EQ(value.type, "b");
            EXPECT_EQ(value.value, c.text == "TRUE" ? "1" : "0");
        } else {
            EXPECT_EQ(value.value, c.text);
        }
    }
}
