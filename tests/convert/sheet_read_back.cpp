// Runs sheet_read_back.py and takes its lines apart.
#include "sheet_read_back.h"

#include <gtest/gtest.h>

#include <sstream>

#include "run_program.h"

namespace {

// Turns each pair of hex digits into one byte, so "4142" gives "AB"; a lone last digit is dropped.
// "-" stands for an empty field, because words split on blanks can never be empty.
std::string from_hex(const std::string &hex) {
    if (hex == "-") return "";
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The script's lines for the files, each split into words.
std::vector<std::vector<std::string>> script_lines(const std::string &kind,
                                                   const std::vector<std::string> &paths) {
    std::vector<std::string> arguments = {TEST_SOURCE_DIR "/convert/sheet_read_back.py", kind};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    program_result r =
        run_program({.path = "/usr/bin/python3", .arguments = arguments, .timeout_ms = 60000});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::vector<std::string> split;
        // Splitting on blanks is what makes the script write text fields as hex. Blank lines give
        // no words and are left out, so every kept line has a words[0].
        for (std::string word; words >> word;) split.push_back(word);
        if (!split.empty()) lines.push_back(split);
    }
    return lines;
}

}  // namespace

std::vector<csv_records> read_back_csv(const std::vector<std::string> &paths) {
    std::vector<csv_records> files;
    for (const auto &words : script_lines("csv", paths)) {
        // Each "file" line opens the next file's records, in the order of the paths. Records seen
        // before any "file" line are dropped.
        if (words[0] == "file") files.emplace_back();
        if (words[0] != "record" || files.empty()) continue;
        std::vector<std::string> record;
        for (size_t i = 1; i < words.size(); i++) record.push_back(from_hex(words[i]));
        files.back().push_back(record);
    }
    // A wrong count fails the test. The resize still leaves exactly one entry per path, so callers
    // can index by a path's position without going out of range.
    EXPECT_EQ(files.size(), paths.size());
    files.resize(paths.size());
    return files;
}

std::vector<read_back_page> read_back_html(const std::vector<std::string> &paths) {
    std::vector<read_back_page> pages;
    for (const auto &words : script_lines("html", paths)) {
        if (words[0] == "file") pages.emplace_back();
        if (pages.empty()) continue;
        read_back_page &page = pages.back();
        if (words[0] == "error" && words.size() > 1) page.errors.push_back(words[1]);
        if (words[0] == "title" && words.size() > 1) page.title = from_hex(words[1]);
        // A row joins the latest table, and a cell joins that table's latest row. Lines with no
        // open table or row to go into are skipped.
        if (words[0] == "table") page.tables.emplace_back();
        if (words[0] == "row" && !page.tables.empty()) page.tables.back().emplace_back();
        // Only "cell" lines with exactly four fields are kept. The first field is taken as it
        // stands, and the other three are decoded from hex.
        if (words[0] == "cell" && words.size() == 5 && !page.tables.empty() &&
            !page.tables.back().empty())
            page.tables.back().back().push_back(
                {words[1], from_hex(words[2]), from_hex(words[3]), from_hex(words[4])});
    }
    EXPECT_EQ(pages.size(), paths.size());
    pages.resize(paths.size());
    return pages;
}

std::vector<std::map<std::string, read_back_value>> read_back_xlsx(
    const std::vector<std::string> &paths) {
    std::vector<std::map<std::string, read_back_value>> books;
    for (const auto &words : script_lines("xlsx", paths)) {
        if (words[0] == "file") books.emplace_back();
        // A cell named twice keeps the value from its later line.
        if (words[0] == "cell" && words.size() == 4 && !books.empty())
            books.back()[words[1]] = {words[2], from_hex(words[3])};
    }
    EXPECT_EQ(books.size(), paths.size());
    books.resize(paths.size());
    return books;
}

// Keeps every error whose text does not contain "doctype". The match is case-sensitive.
std::vector<std::string> errors_beside_doctype(const read_back_page &page) {
    std::vector<std::string> errors;
    for (const std::string &e : page.errors)
        if (e.find("doctype") == std::string::npos) errors.push_back(e);
    return errors;
}
