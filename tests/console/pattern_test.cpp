// match_pattern: stars, question marks, sets with ranges and negation, case,
// unclosed sets, and patterns of many stars.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pattern.h"

namespace {

struct pattern_case {
    const char *name;
    const char *pattern;
    // 1 for a match, 0 for none.
    int expected;
};

void PrintTo(const pattern_case &c, std::ostream *os) {
    *os << c.name << " against " << c.pattern;
}

class MatchPattern : public ::testing::TestWithParam<pattern_case> {};

TEST_P(MatchPattern, MatchesTheWholeName) {
    EXPECT_EQ(match_pattern(GetParam().name, GetParam().pattern), GetParam().expected)
        << GetParam().name << " against " << GetParam().pattern;
}

// Matching is case-sensitive. A set opening with '-' has no lower bound, so A and B fit "[-B]" and
// C does not. "[]" matches nothing and "[^]" matches any one character. In "[A-]]" the range runs
// from 'A' up to ']', which lies above it in ASCII; in "[a-]]" the range is empty because 'a' lies
// above ']'. A star also crosses backslashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchPattern,
    ::testing::Values(pattern_case{"FOO.TXT", "*.TXT", 1}, pattern_case{"FOO.TXT", "F?O.*", 1},
                      pattern_case{"FOO.TXT", "[A-F]OO.TXT", 1}, pattern_case{"FOO.TXT", "[^X]OO.TXT", 1},
                      pattern_case{"FOO.TXT", "*", 1}, pattern_case{"FOO.TXT", "F?O", 0},
                      pattern_case{"FOO.TXT", "*.DOC", 0}, pattern_case{"FOO.TXT", "foo.txt", 0},
                      pattern_case{"", "", 1}, pattern_case{"A", "", 0}, pattern_case{"", "*", 1},
                      pattern_case{"", "?", 0}, pattern_case{"A", "[-B]", 1}, pattern_case{"B", "[-B]", 1},
                      pattern_case{"C", "[-B]", 0}, pattern_case{"FO", "FO[^X]", 0},
                      pattern_case{"A", "[]", 0}, pattern_case{"A", "[^]", 1}, pattern_case{"A", "[]A", 0},
                      pattern_case{"]", "[A-]]", 1}, pattern_case{"]", "[a-]]", 0}, pattern_case{"B", "[AC-E]", 0},
                      pattern_case{"D", "[AC-E]", 1}, pattern_case{"C:\\D\\X.TXT", "C:\\D\\*.*", 1},
                      pattern_case{"C:\\D\\E\\X.TXT", "C:\\D\\*X.TXT", 1}, pattern_case{"AB", "*B*", 1},
                      pattern_case{"AB", "A**", 1}, pattern_case{"ABC", "*C?", 0},
                      // Sets that are not closed end with the pattern.
                      pattern_case{"A", "[A", 1}, pattern_case{"A", "[B-", 0}, pattern_case{"A", "[^", 1},
                      pattern_case{"", "[A", 0}, pattern_case{"-", "[", 0}));

// The rest of the pattern is tried from each position of the name: "XXFOO" succeeds from offset 2,
// while "FOX" fails from every offset.
TEST(MatchStar, MatchesTheRestFromAnyPosition) {
    EXPECT_EQ(match_star("XXFOO", "FOO"), 1);
    EXPECT_EQ(match_star("FOO", "FOO"), 1);
    EXPECT_EQ(match_star("FOX", "FOO"), 0);
}

TEST(MatchPatternStars, ManyStarsAgainstALongNameFinishWithTheRightAnswer) {
    std::string name(250, 'A');
    std::string pattern;
    // Sixty "*A" pairs against 250 A's leave a very large number of ways to place the stars; both
    // a failing and a matching tail must still give the right answer.
    for (int i = 0; i < 60; ++i)
        pattern += "*A";
    EXPECT_EQ(match_pattern(name.c_str(), (pattern + "*B").c_str()), 0);
    EXPECT_EQ(match_pattern(name.c_str(), (pattern + "*").c_str()), 1);
    // 251 characters: the stars and A's cover the 250 A's, and '?' takes the final B.
    EXPECT_EQ(match_pattern((name + "B").c_str(), (pattern + "?").c_str()), 1);
}

}  // namespace
