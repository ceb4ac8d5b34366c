// HTML pages in a real browser engine (Debian's headless Chromium): the
// character set the browser reads a page in when a site of UTF-8 pages
// opens it (a page that declares none would be read in UTF-8, every
// character above 127 a replacement character), and an OPL program kept in
// TextEd, which must show in a fixed-width font with its indentation: each
// line's first character in the column that its tabs (every eight columns)
// and blanks put it in, as on the handheld.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "html_browser.h"
#include "html_test_support.h"
#include "kit_documents.h"

namespace {

// The character set; the PRE element's white-space and font family; for
// each line of its text that holds more than blanks, "line", its number
// (from 0) and the left edge of its first character; and the width of a
// character.
const char program_report[] = R"(
lines.push("charset " + document.characterSet);
var pre = document.querySelector("pre");
var s = getComputedStyle(pre);
lines.push("style " + s.whiteSpace + " " + s.fontFamily.replace(/ /g, ""));
var node = pre.firstChild;
var at = 0;
node.data.split("\n").forEach(function (line, n) {
  var k = line.search(/[^ \t]/);
  if (k >= 0) {
    var r = document.createRange();
    r.setStart(node, at + k);
    r.setEnd(node, at + k + 1);
    lines.push("line " + n + " " + r.getBoundingClientRect().left);
  }
  at += line.length + 1;
});
var w = document.createRange();
w.setStart(node, 0);
w.setEnd(node, 1);
lines.push("width " + w.getBoundingClientRect().width);
)";

// The column of a line's first character that is not a blank, its tabs
// reaching the next multiple of eight.
int first_column(const std::string &line) {
    int column = 0;
    for (char c : line) {
        if (c == '\t')
            column += 8 - column % 8;
        else if (c == ' ')
            column++;
        else
            return column;
    }
    return -1;
}

std::map<std::string, std::vector<std::string>> report_lines(const std::string &report) {
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        lines[line.substr(0, blank)].push_back(blank == std::string::npos ? "" : line.substr(blank + 1));
    }
    return lines;
}

}  // namespace

TEST(Html3Browser, AnOplProgramKeepsItsColumnsInAFixedWidthFont) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    const std::string report =
        reports_in_utf8_frames({converted(kit::opl_program())}, program_report)[0];
    auto lines = report_lines(report);
    ASSERT_EQ(lines["charset"], std::vector<std::string>{"windows-1252"}) << report;
    ASSERT_EQ(lines["style"].size(), 1u) << report;
    EXPECT_THAT(lines["style"][0], testing::StartsWith("pre monospace"));
    ASSERT_EQ(lines["width"].size(), 1u) << report;
    const double width = std::stod(lines["width"][0]);
    ASSERT_GT(width, 1.0);

    // Line by line: its number, then the left edge of its first character.
    std::map<int, double> lefts;
    for (const std::string &entry : lines["line"]) {
        std::istringstream fields(entry);
        int n;
        double left;
        fields >> n >> left;
        lefts[n] = left;
    }
    const std::vector<std::string> program = kit::opl_program_lines();
    ASSERT_TRUE(lefts.count(0));
    const double margin = lefts[0];
    size_t shown = 0;
    for (size_t n = 0; n < program.size(); n++) {
        const int column = first_column(program[n]);
        SCOPED_TRACE("line " + std::to_string(n) + ": " + program[n]);
        if (column < 0) {
            EXPECT_FALSE(lefts.count(static_cast<int>(n))) << "a blank line holds text";
            continue;
        }
        ASSERT_TRUE(lefts.count(static_cast<int>(n))) << report;
        EXPECT_NEAR(lefts[static_cast<int>(n)], margin + column * width, 0.5);
        shown++;
    }
    EXPECT_EQ(lefts.size(), shown) << "more lines than the program has";
}

TEST(Html3Browser, PagesAreReadInTheHandheldsCharacterSet) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    // The letter's apostrophes are byte 146, which UTF-8 would not read.
    const char report[] = R"(
lines.push("charset " + document.characterSet);
lines.push("quote " + (document.body.textContent.indexOf("\u2019") >= 0));
)";
    const std::vector<std::string> types = {"HTML3", "HTML4"};
    std::vector<std::string> pages;
    html_page_batch checks;  // one run of the HTML parser for both pages
    for (const std::string &type : types)
        pages.push_back(converted(kit::realistic_letter(), {"-T", type}));
    const std::vector<std::string> reports = reports_in_utf8_frames(pages, report);
    for (size_t k = 0; k < types.size(); k++) {
        SCOPED_TRACE(types[k]);
        auto lines = report_lines(reports[k]);
        EXPECT_EQ(lines["charset"], std::vector<std::string>{"windows-1252"}) << reports[k];
        EXPECT_EQ(lines["quote"], std::vector<std::string>{"true"}) << reports[k];
    }
}
