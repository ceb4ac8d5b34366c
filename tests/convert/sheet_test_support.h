// Helpers of the Sheet writer tests: a kit Sheet file through the real
// tavdoc into a file, and the cells of a sheet of value cases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "kit_sheet.h"
#include "tavdoc_run.h"
#include "temp_files.h"

// Writes the sheet into the directory and converts it with tavdoc to the
// type; the output's path, and the run in *result when given.
inline std::string convert_sheet_file(const temporary_directory &directory, const std::string &name,
                                      const kit::bytes &sheet, const std::string &type,
                                      program_result *result = nullptr) {
    const std::string input = directory.file(name + ".shd");
    const std::string output = directory.file(name + "." + type);
    EXPECT_TRUE(write_file(input, std::string(sheet.begin(), sheet.end())));
    program_result r = run_tavdoc({"-T", type, "-o", output, input});
    EXPECT_EQ(r.exit_code, 0) << name << " " << type << ": " << r.err;
    if (result != nullptr) *result = r;
    return output;
}

// How often a text stands in a file, and the file's last bytes, read a
// block at a time: the whole grid's pages are tens of megabytes, which the
// test program does not keep (the peaks that later tests measure of the
// programs they start count the test program's memory).
inline size_t count_in_file(const std::string &path, const std::string &text) {
    FILE *in = fopen(path.c_str(), "rb");
    EXPECT_NE(in, nullptr) << path;
    if (in == nullptr) return 0;
    std::string window;  // the end of the last block that a text may begin in, then a block
    std::vector<char> block(1 << 20);
    size_t count = 0;
    for (size_t n; (n = fread(block.data(), 1, block.size(), in)) > 0;) {
        window.append(block.data(), n);
        size_t at = 0;
        for (size_t found; (found = window.find(text, at)) != std::string::npos; at = found + 1)
            count++;
        const size_t keep = std::min(window.size(), text.size() - 1);
        window.erase(0, std::max(at, window.size() - keep));
    }
    fclose(in);
    return count;
}

inline std::string end_of_file(const std::string &path, size_t length) {
    const std::string all_of_it;
    FILE *in = fopen(path.c_str(), "rb");
    if (in == nullptr) return all_of_it;
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    const long from = size > static_cast<long>(length) ? size - static_cast<long>(length) : 0;
    fseek(in, from, SEEK_SET);
    std::string end(static_cast<size_t>(size - from), '\0');
    const size_t got = fread(end.data(), 1, end.size(), in);
    end.resize(got);
    fclose(in);
    return end;
}

// A cell of a value case and the text that every writer gives its value
// (UTF-8).
struct value_case {
    kit::cell_plan cell;
    std::string text;
};

// One case per row, row i in column i % 4, so that the grid has empty
// places and records of four fields.
inline kit::sheet_plan value_sheet(std::vector<value_case> &cases) {
    kit::sheet_plan plan;
    for (size_t i = 0; i < cases.size(); i++) {
        cases[i].cell.row = static_cast<uint16_t>(i);
        cases[i].cell.column = static_cast<uint16_t>(i % 4);
        plan.workbook.worksheets[0].cells.push_back(cases[i].cell);
    }
    return plan;
}

// Cells of every kind, with values at the edges of what each holds.
inline std::vector<value_case> value_cases() {
    using namespace kit;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<value_case> cases = {
        {blank_cell(0, 0), ""},
        {integer_cell(0, 0, 0), "0"},
        {integer_cell(0, 0, -7), "-7"},
        {integer_cell(0, 0, 2147483647), "2147483647"},
        {integer_cell(0, 0, -2147483647 - 1), "-2147483648"},
        {bool_cell(0, 0, 0), "FALSE"},
        {bool_cell(0, 0, 1), "TRUE"},
        {float_cell(0, 0, 2.5), "2.5"},
        {float_cell(0, 0, 0.1), "0.1"},
        {float_cell(0, 0, 1.0 / 3), "0.3333333333333333"},
        {float_cell(0, 0, -1234.5678), "-1234.5678"},
        {float_cell(0, 0, 16.0), "16"},
        {float_cell(0, 0, 999999999999999.9), "999999999999999.9"},
        {float_cell(0, 0, 1e15), "1E+15"},
        {float_cell(0, 0, -2.5e20), "-2.5E+20"},
        {float_cell(0, 0, 1.5e-5), "0.000015"},
        {float_cell(0, 0, 1e-5), "1E-05"},
        {float_cell(0, 0, -2.5e-7), "-2.5E-07"},
        {float_cell(0, 0, 1.7976931348623157e308), "1.7976931348623157E+308"},
        {float_cell(0, 0, 5e-324), "5E-324"},
        {float_cell(0, 0, -0.0), "0"},
        {float_cell(0, 0, nan), "#NUM!"},
        {float_cell(0, 0, -infinity), "#NUM!"},
        {string_cell(0, 0, "Rent"), "Rent"},
        {string_cell(0, 0, ""), ""},
        {string_cell(0, 0, "a,b"), "a,b"},
        {string_cell(0, 0, "say \"hi\""), "say \"hi\""},
        {string_cell(0, 0, "two\nlines"), "two\nlines"},
        {string_cell(0, 0, "  lead"), "  lead"},
        {string_cell(0, 0, "trail "), "trail "},
        {string_cell(0, 0, "in  between"), "in  between"},
        {string_cell(0, 0, "caf\xe9 \x80 \x99 \x84\x93"), "caf\xc3\xa9 \xe2\x82\xac \xe2\x84\xa2 \xe2\x80\x9e\xe2\x80\x9c"},
        {string_cell(0, 0, "<b>&amp;</b>"), "<b>&amp;</b>"},
        {string_cell(0, 0, "1,5"), "1,5"},
    };
    for (uint16_t code = 0; code <= 7; code++)
        cases.push_back({error_cell(0, 0, code), "#ERR" + std::to_string(code)});
    cases.push_back({error_cell(0, 0, 9), "#ERR0"});  // read as code 0
    return cases;
}
