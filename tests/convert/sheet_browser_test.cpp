// A Sheet file's HTML 4.0 page in a real browser engine (Debian's headless
// Chromium): the computed style of every cell of the kit's sheet of layouts
// against the layout the sheet gives it (weight, slant, decoration, colours,
// family, size and alignment, its row's and column's defaults included),
// and the widths of the columns against the grid's; the HTML 3.2 page
// renders its table too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "html_browser.h"
#include "kit_sheet.h"
#include "tavdoc_run.h"
#include "temp_files.h"

namespace {

// Run in the page: one line per cell with text, "TEXT|weight|style|
// decoration|color|background|family|size|align", then one line per column
// title, "width|TEXT|pixels".
const char cell_report[] = R"(
document.querySelectorAll("td").forEach(function (e) {
  var s = getComputedStyle(e);
  if (e.textContent === "") return;
  lines.push([e.textContent, s.fontWeight, s.fontStyle, s.textDecorationLine, s.color,
              s.backgroundColor, s.fontFamily.replace(/"/g, ""), s.fontSize, s.textAlign].join("|"));
});
document.querySelectorAll("tr:first-child th").forEach(function (e) {
  lines.push(["width", e.textContent, e.getBoundingClientRect().width].join("|"));
});
)";

// The report's lines for the page, split into their fields.
std::vector<std::vector<std::string>> browser_report(const std::string &page) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(report_of(browser_dom(page, cell_report)));
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

std::string page_of(const kit::sheet_plan &plan, const std::string &type) {
    const kit::bytes file = kit::sheet_file(plan);
    program_result r = run_tavdoc({"-T", type}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

struct cell_style {
    std::string weight = "400", style = "normal", decoration = "none", color = "rgb(0, 0, 0)",
                background = "rgb(255, 255, 255)", family = "Times New Roman, serif, serif",
                align = "left";
    double size = 1.0;  // against the sheet's default
};

}  // namespace

TEST(SheetBrowser, CellsShowTheirLayoutsAndColumnsTheirWidths) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    const auto lines = browser_report(page_of(kit::layout_sheet(), "HTML4"));
    std::map<std::string, cell_style> expected;
    for (const char *text : {"Plain", "Bold", "Italic", "Under", "Struck", "Red", "Yellow",
                             "Arial", "Courier", "Big", "Right", "Centre", "All", "5", "6", "7"})
        expected[text] = cell_style{};
    expected["Bold"].weight = "700";
    expected["Italic"].style = "italic";
    expected["Under"].decoration = "underline";
    expected["Struck"].decoration = "line-through";
    expected["Struck"].weight = "700";  // in row 5, whose default is bold
    expected["Red"].color = "rgb(255, 0, 0)";
    expected["Yellow"].background = "rgb(255, 255, 0)";
    expected["Arial"].family = "Arial, sans-serif, sans-serif";
    expected["Courier"].family = "Courier New, monospace, monospace";
    expected["Big"].size = 2.0;
    expected["Right"].align = "right";
    expected["Centre"].align = "center";
    expected["All"] = {"700", "italic", "underline", "rgb(0, 0, 255)", "rgb(255, 255, 255)",
                       "Times New Roman, serif, serif", "right", 1.4};
    expected["5"].weight = "700";  // row 5's default
    expected["6"].align = "center";  // column E's default
    expected["7"].weight = "700";    // row 5's, taken before column E's
    double plain_size = 0;
    std::map<std::string, double> widths;
    size_t cells = 0;
    for (const auto &f : lines) {
        if (f.size() == 3 && f[0] == "width") widths[f[1]] = std::stod(f[2]);
        if (f.size() != 9) continue;
        if (f[0] == "Plain") plain_size = std::stod(f[7]);
    }
    ASSERT_GT(plain_size, 0);
    for (const auto &f : lines) {
        if (f.size() != 9) continue;
        SCOPED_TRACE(f[0]);
        ASSERT_TRUE(expected.count(f[0]));
        const cell_style &e = expected[f[0]];
        cells++;
        EXPECT_EQ(f[1], e.weight);
        EXPECT_EQ(f[2], e.style);
        EXPECT_EQ(f[3], e.decoration);
        EXPECT_EQ(f[4], e.color);
        EXPECT_EQ(f[5], e.background);
        EXPECT_EQ(f[6], e.family);
        EXPECT_NEAR(std::stod(f[7]) / plain_size, e.size, 0.02);
        EXPECT_EQ(f[8], e.align);
    }
    EXPECT_EQ(cells, expected.size());
    // 96 pixels an inch: A 4 cm, B 2 cm, C 1 cm (as wide as its title
    // needs at least), padding and borders beside.
    const double centimetre = 96 / 2.54;
    EXPECT_NEAR(widths["A"], 4 * centimetre, 4);
    EXPECT_NEAR(widths["B"], 2 * centimetre, 4);
    EXPECT_NEAR(widths["C"], 1 * centimetre, 4);
}

TEST(SheetBrowser, TheHtml32PageShowsItsCells) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    const auto lines = browser_report(page_of(kit::layout_sheet(), "HTML3"));
    std::vector<std::string> texts;
    for (const auto &f : lines)
        if (f.size() == 9) texts.push_back(f[0]);
    EXPECT_EQ(texts.size(), 16u);
    EXPECT_THAT(texts, ::testing::Contains("All"));
    EXPECT_THAT(texts, ::testing::Contains("7"));
}
