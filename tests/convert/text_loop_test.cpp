// The writers' text loop as tavdoc runs it: paragraphs whose lengths lie
// around the loop's thirty-two bytes at a time, with the bytes a table
// changes, a blank after a blank, zero bytes and control bytes at the places
// where the loop changes its way (the first and last bytes, either side of a
// thirty-two byte boundary, the last bytes that it reads from a copy), and a
// paragraph longer than the output's room, through ASCII, HTML3 and HTML4,
// against each byte's table entry written one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ascii_writer.h"
#include "character_table.h"
#include "html3_writer.h"
#include "html4_writer.h"
#include "kit_word.h"
#include "tavdoc_run.h"

namespace {

// Each byte's entry up to the first zero byte (where a paragraph's text ends
// for the writers), a blank after a blank as "&nbsp;" with blanks.
std::string one_by_one(const character_table &table, const std::string &text, bool blanks) {
    std::string out;
    bool after_blank = false;
    for (unsigned char byte : text) {
        if (byte == 0) break;
        if (blanks && after_blank && byte == ' ')
            out += "&nbsp;";
        else
            out += table[byte];
        after_blank = byte == ' ';
    }
    return out;
}

// Texts of every length around the loop's steps, each with one kind of
// byte at the places that matter. The HTML writers handle a page break (8)
// outside the loop, so their texts hold none.
std::vector<std::string> loop_texts(bool page_breaks) {
    const std::string prose = "orchard jelly, quince; frost (seed) better. ";
    const std::vector<std::string> odd = {
        "<", "&", "\"", ">", "\x85", "\x99", "\x80", "\x01", "\x1f", "\x7f", "\x07", "\x09",
        "\x10", "  ", "   ", std::string(1, '\0'), page_breaks ? "\x08" : "="};
    std::vector<std::string> texts;
    for (size_t length : {0, 1, 2, 15, 16, 17, 30, 31, 32, 33, 34, 47, 63, 64, 65, 66, 95, 96, 97}) {
        std::string plain;
        for (size_t i = 0; i < length; i++) plain += prose[i % prose.size()];
        texts.push_back(plain);
        if (length == 0) continue;
        for (const std::string &bytes : odd) {
            for (size_t at : {size_t{0}, length / 2, length - 1, size_t{30}, size_t{31}, size_t{32},
                              size_t{63}, size_t{64}, length > 3 ? length - 3 : 0}) {
                if (at >= length) continue;
                std::string text = plain;
                text.replace(at, std::min(bytes.size(), length - at), bytes.substr(0, length - at));
                texts.push_back(text);
            }
        }
    }
    // Longer than the output's room (64 KB) at every entry's length: the
    // loop cuts it into pieces, with blanks across their ends.
    std::string longest;
    for (int i = 0; i < 40000; i++) longest += i % 7 == 0 ? "  " : i % 5 == 0 ? "&\x85" : "ab<";
    texts.push_back(longest);
    return texts;
}

std::string converted(const std::string &type, const std::vector<std::string> &texts) {
    const kit::bytes file = kit::word_file(kit::word_with(texts));
    program_result r = run_tavdoc({"-T", type}, std::string(file.begin(), file.end()));
    // The parser warns of the paragraphs whose zero byte ends them before
    // the length that their layout gives.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

std::string body_of(const std::string &page) {
    const size_t start = page.find("<BODY>\n");
    const size_t end = page.rfind("</BODY>\n");
    if (start == std::string::npos || end == std::string::npos || end < start) return page;
    return page.substr(start + 7, end - start - 7);
}

}  // namespace

TEST(TextLoop, PlainTextIsEveryBytesEntryWhereverItStands) {
    const std::vector<std::string> texts = loop_texts(true);
    std::string expected = "\n\n";
    for (const std::string &text : texts)
        expected += one_by_one(ascii_character_table, text, false) + "\n\n";
    expected += "\n\n";
    EXPECT_EQ(converted("ASCII", texts), expected);
}

TEST(TextLoop, Html32TextIsEveryBytesEntryWhereverItStands) {
    // The markup around a paragraph's text, from a paragraph "X".
    const std::string one = body_of(converted("HTML3", {"X"}));
    const size_t x = one.find('X');
    ASSERT_NE(x, std::string::npos);
    const std::string before = one.substr(0, x), after = one.substr(x + 1);
    const std::vector<std::string> texts = loop_texts(false);
    std::string expected;
    for (const std::string &text : texts) {
        const std::string shown = one_by_one(html3_character_table, text, false);
        expected += before + shown + (text.empty() || text[0] == '\0' ? "<BR>" : "") + after;
    }
    EXPECT_EQ(body_of(converted("HTML3", texts)), expected);
}

TEST(TextLoop, Html40TextIsEveryBytesEntryWithTheBlankRuleWhereverItStands) {
    const std::vector<std::string> texts = loop_texts(false);
    std::string expected;
    for (const std::string &text : texts) {
        const std::string shown = one_by_one(html4_character_table, text, true);
        expected += "<P>" + (text.empty() || text[0] == '\0' ? "&nbsp;" : shown) + "</P>\n";
    }
    EXPECT_EQ(body_of(converted("HTML4", texts)), expected);
}
