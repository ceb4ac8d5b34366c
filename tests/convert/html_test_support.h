// Helpers of the HTML writer tests: a kit document through the real tavdoc,
// the page body between its BODY tags, and small Word documents of one
// paragraph with chosen layouts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "html_page_check.h"
#include "kit_formatted.h"
#include "kit_word.h"
#include "tavdoc_run.h"

inline std::string as_text(const kit::bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The output of tavdoc with the options (none, or "-T" and a type) for a
// document, which must convert; an HTML page is also checked by a real
// HTML parser against the document (at the end of the test's
// html_page_batch, if it keeps one).
inline std::string converted(const kit::bytes &file, const std::vector<std::string> &options = {}) {
    program_result r = run_tavdoc(options, as_text(file));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string type = options.size() == 2 && options[0] == "-T" ? options[1] : "HTML3";
    for (char &c : type) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (r.exit_code == 0 && (type == "HTML3" || type == "HTML4"))
        check_html_page_soon(file, type, r.out);
    return r.out;
}

// What stands between "<BODY>\n" and "</BODY>\n"; the whole page when either is missing.
inline std::string body_of(const std::string &page) {
    size_t start = page.find("<BODY>\n");
    size_t end = page.rfind("</BODY>\n");
    if (start == std::string::npos || end == std::string::npos || end < start) return page;
    return page.substr(start + 7, end - start - 7);
}

// Bytes from..255 as the HTML writers write them: the four markup
// characters as references, 127 dropped, every other byte as it is.
inline std::string html_bytes_from(int from) {
    std::string expected;
    for (int byte = from; byte < 256; byte++) {
        switch (byte) {
        case '"': expected += "&quot;"; break;
        case '&': expected += "&amp;"; break;
        case '<': expected += "&lt;"; break;
        case '>': expected += "&gt;"; break;
        case 127: break;
        default: expected.push_back(static_cast<char>(byte));
        }
    }
    return expected;
}

// A Word document of one paragraph: the normal style's character codes,
// the paragraph's own codes and its runs (each of a length and codes; the
// last also covers the paragraph's end). No runs: the paragraph has none.
struct one_paragraph {
    std::string text = "Hi";
    kit::codes normal_character;
    kit::codes paragraph;
    std::vector<std::pair<uint32_t, kit::codes>> runs;
    bool runs_reach_end = true;  // whether the last run covers the paragraph's end

    kit::word_plan plan() const {
        kit::word_plan p = kit::word_with({text});
        p.styles.normal_character = normal_character;
        kit::paragraph_element_plan &element = p.layout->paragraphs[0];
        element.paragraph = paragraph;
        element.runs.clear();
        for (const auto &[length, codes] : runs) element.runs.push_back({length, codes, 0});
        if (!element.runs.empty() && runs_reach_end) element.runs.back().length += 1;
        return p;
    }
    kit::bytes file() const { return kit::word_file(plan()); }
};
