// The word scan of the command reader: blanks, quotes, the ten-word limit,
// and a quote at the very end of a line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "word_scan.h"

namespace {

// Splits a copy of text held in a buffer of exactly its size, so that a read
// past the end shows under the address sanitizer.
std::vector<std::string> split(const std::string &text, int max_words = 10) {
    char *line = static_cast<char *>(malloc(text.size() + 1));
    memcpy(line, text.c_str(), text.size() + 1);
    char *words[16];
    int count = split_command_words(line, words, max_words);
    std::vector<std::string> result(words, words + count);
    free(line);
    return result;
}

using words = std::vector<std::string>;

struct scan_case {
    const char *line;
    words expected;
};

void PrintTo(const scan_case &c, std::ostream *os) {
    *os << '[';
    for (const char *p = c.line; *p != '\0'; ++p)
        *os << (*p >= ' ' ? *p : '.');
    *os << ']';
}

class WordScan : public ::testing::TestWithParam<scan_case> {};

TEST_P(WordScan, SplitsTheLineIntoItsWords) {
    EXPECT_EQ(split(GetParam().line), GetParam().expected) << "line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WordScan,
    ::testing::Values(
        scan_case{"", {}},
        scan_case{"   \t  ", {}},
        scan_case{"dir", {"dir"}},
        scan_case{"  cd   \\DOCS  ", {"cd", "\\DOCS"}},
        scan_case{"get \"my file\" x", {"get", "my file", "x"}},
        scan_case{"echo a\"b", {"echo", "a\"b"}},
        scan_case{"del \"A B\"", {"del", "A B"}},
        scan_case{"put\tone\ftwo\vthree\rfour\nfive", {"put", "one", "two", "three", "four", "five"}},
        // A quote that ends the line opens an empty word; nothing past the text is read.
        scan_case{"echo \"", {"echo", ""}},
        scan_case{"\"", {""}},
        scan_case{"echo \"\"", {"echo", ""}},
        scan_case{"get \"open ended", {"get", "open ended"}}));

TEST(WordScanLimit, KeepsTheFirstTenWordsOfALongerLine) {
    words result = split("a b c d e f g h i j k l");
    ASSERT_EQ(result.size(), 10u);
    EXPECT_EQ(result.front(), "a");
    EXPECT_EQ(result.back(), "j");
}

}  // namespace
