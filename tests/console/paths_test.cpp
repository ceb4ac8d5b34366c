// join_path: the joining rule, and paths that do not fit being refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "paths.h"

namespace {

// One joining case: the directory, the name joined to it, and the path expected; the local-path
// test reuses it with slash paths.
struct join_case {
    const char *dir;
    const char *name;
    const char *expected;
};

// Lets a failing parameter be named by its two inputs instead of raw bytes; the expected path is
// left out.
void PrintTo(const join_case &c, std::ostream *os) {
    *os << c.dir << " + " << c.name;
}

class JoinPath : public ::testing::TestWithParam<join_case> {};

TEST_P(JoinPath, JoinsNameToDirectory) {
    char out[PATH_BUFFER_SIZE];
    // On success join_path returns the buffer it was given, so the result can be used directly.
    ASSERT_EQ(join_path(out, GetParam().dir, GetParam().name), out);
    EXPECT_STREQ(out, GetParam().expected);
}

// The rules shown here: a backslash is added only when the directory does not already end in one,
// a bare "C:" included; a name with a drive ("D:X") replaces the directory; an empty name leaves
// the directory with its separator; a leading backslash or ".." in the name is joined as plain
// text, not resolved.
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
    // "C:\" plus 250 letters gives 253; adding the separator and "ABCDE" gives 259, the longest
    // accepted, while "ABCDEF" would make 260.
    std::string dir = "C:\\" + std::string(250, 'D');  // 253 characters
    EXPECT_NE(join_path(out, dir.c_str(), "ABCDE"), nullptr);  // 253 + 1 + 5 = 259
    EXPECT_EQ(std::string(out).size(), 259u);
    EXPECT_EQ(join_path(out, dir.c_str(), "ABCDEF"), nullptr);
    // A refused join leaves an empty string, not a partial path.
    EXPECT_STREQ(out, "");
    // A drive name stands alone, so only its own 2 + 258 = 260 characters count, and it is still
    // refused.
    std::string drive_name = "D:" + std::string(258, 'X');
    EXPECT_EQ(join_path(out, dir.c_str(), drive_name.c_str()), nullptr);
}

TEST(JoinPathLimits, AppendingRefusesWhatDoesNotFitAndKeepsThePath) {
    char out[PATH_BUFFER_SIZE];
    std::string base(255, 'A');
    ASSERT_EQ(copy_path(out, base.c_str()), 0);
    // 255 + 4 = 259 fits, so one more character does not; unlike join_path, a refused append keeps
    // the path it had.
    EXPECT_EQ(append_to_path(out, "\\*.*"), 0);
    EXPECT_EQ(append_to_path(out, "X"), ERROR_PATH_TOO_LONG);
    EXPECT_EQ(std::string(out), base + "\\*.*");
    EXPECT_EQ(copy_path(out, std::string(260, 'B').c_str()), ERROR_PATH_TOO_LONG);
}

// On the PC side only '/' separates and only a leading '/' makes a name absolute, so "C:X" is
// joined like any other name.
TEST(LocalPaths, PcNamesJoinWithASlashAndAnAbsoluteNameStandsAlone) {
    char out[LOCAL_DIR_SIZE];
    for (const join_case &c : {join_case{"/home/ann", "a.txt", "/home/ann/a.txt"}, join_case{"/", "a.txt", "/a.txt"},
                               join_case{"/home/ann/", "sub/b", "/home/ann/sub/b"},
                               join_case{"/home/ann", "/tmp/x", "/tmp/x"}, join_case{"/home", "C:X", "/home/C:X"}}) {
        ASSERT_EQ(join_local_path(out, c.dir, c.name), out) << c.name;
        EXPECT_STREQ(out, c.expected);
    }
    // A name of LOCAL_DIR_SIZE characters leaves no room for the terminator, whatever the
    // directory.
    std::string long_name(LOCAL_DIR_SIZE, 'n');
    EXPECT_EQ(join_local_path(out, "/home", long_name.c_str()), nullptr);
    EXPECT_STREQ(out, "");
    // No PC folder: only a name that stands alone has a place.
    EXPECT_EQ(join_local_path(out, "", "a.txt"), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(join_local_path(out, "", "/tmp/x"), out);
}

TEST(NameParts, TheNamePartBeginsBehindTheLastSeparatorOrDrive) {
    // The offset is one past the last backslash or drive colon: in "C:\DOCS\A.TXT" the last
    // backslash is at 7, giving 8; "DOCS\" gives 5, an empty name part.
    EXPECT_EQ(name_part_offset("C:\\DOCS\\A.TXT"), 8u);
    EXPECT_EQ(name_part_offset("C:A.TXT"), 2u);
    EXPECT_EQ(name_part_offset("A.TXT"), 0u);
    EXPECT_EQ(name_part_offset("DOCS\\"), 5u);
    // Only '/' counts here: the last one in "/home/ann/a.txt" is at 9, giving 10.
    EXPECT_EQ(local_name_part_offset("/home/ann/a.txt"), 10u);
    EXPECT_EQ(local_name_part_offset("a.txt"), 0u);
}

TEST(NameParts, OnlyAPlainNameMayCrossToTheOtherSide) {
    // Blanks, non-ASCII bytes, extra dots and a colon past the start are all allowed.
    for (const char *name : {"A.TXT", "README", "with blank", "Caf\xC3\xA9", ".hidden", "a..b", "ab:c"})
        EXPECT_TRUE(is_plain_name(name)) << name;
    // Refused: empty, "." and "..", any slash or backslash, and a letter followed by a colon at
    // the start.
    for (const char *name : {"", ".", "..", "a/b", "/abs", "a\\b", "\\root", "C:x", "c:", "x:", "D:\\x"})
        EXPECT_FALSE(is_plain_name(name)) << name;
}

}  // namespace
