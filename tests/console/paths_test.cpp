// join_path: the joining rule, and paths that do not fit being refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "paths.h"

namespace {

struct join_case {
    const char *dir;
    const char *name;
    const char *expected;
};

void PrintTo(const join_case &c, std::ostream *os) {
    *os << c.dir << " + " << c.name;
}

class JoinPath : public ::testing::TestWithParam<join_case> {};

TEST_P(JoinPath, JoinsNameToDirectory) {
    char out[PATH_BUFFER_SIZE];
    ASSERT_EQ(join_path(out, GetParam().dir, GetParam().name), out);
    EXPECT_STREQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPath,
                         ::testing::Values(join_case{"C:\\", "FOO", "C:\\FOO"},
                                           join_case{"C:\\DOCS", "FOO", "C:\\DOCS\\FOO"},
                                           join_case{"C:\\DOCS\\", "FOO", "C:\\DOCS\\FOO"},
                                           join_case{"C:\\DOCS", "D:X", "D:X"},
                                           join_case{"C:\\DOCS", "", "C:\\DOCS\\"},
                                           join_case{"C:\\DOCS\\", "", "C:\\DOCS\\"},
                                           join_case{"C:\\DOCS", "\\X", "C:\\DOCS\\\\X"},
                                           join_case{"C:\\DOCS", "..", "C:\\DOCS\\.."},
                                           join_case{"C:", "X", "C:\\X"}));

TEST(JoinPathLimits, APathOf259CharactersFitsAndOneMoreIsRefused) {
    char out[PATH_BUFFER_SIZE];
    std::string dir = "C:\\" + std::string(250, 'D');  // 253 characters
    EXPECT_NE(join_path(out, dir.c_str(), "ABCDE"), nullptr);  // 253 + 1 + 5 = 259
    EXPECT_EQ(std::string(out).size(), 259u);
    EXPECT_EQ(join_path(out, dir.c_str(), "ABCDEF"), nullptr);
    EXPECT_STREQ(out, "");
    std::string drive_name = "D:" + std::string(258, 'X');
    EXPECT_EQ(join_path(out, dir.c_str(), drive_name.c_str()), nullptr);
}

TEST(JoinPathLimits, AppendingRefusesWhatDoesNotFitAndKeepsThePath) {
    char out[PATH_BUFFER_SIZE];
    std::string base(255, 'A');
    ASSERT_EQ(copy_path(out, base.c_str()), 0);
    EXPECT_EQ(append_to_path(out, "\\*.*"), 0);
    EXPECT_EQ(append_to_path(out, "X"), ERROR_PATH_TOO_LONG);
    EXPECT_EQ(std::string(out), base + "\\*.*");
    EXPECT_EQ(copy_path(out, std::string(260, 'B').c_str()), ERROR_PATH_TOO_LONG);
}

}  // namespace
