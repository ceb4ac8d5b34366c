// The attribute and time commands against the emulated handheld: sattr's
// letters for both families, gattr's wording, gtime's date month first,
// test of present and missing files, touch setting the PC's time, and word
// counts that do not fit doing nothing.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The handheld attributes the emulated handheld keeps for a file, read back
// through gattr's wording: d, r or w, h, s, a (a "-" for a bit not set).
class Attributes : public TavrixTest {
protected:
    std::string attribute_text(const std::string &name) {
        program_result result = run({"gattr", name});
        size_t at = result.out.find("  ");
        return at == std::string::npos ? "" : result.out.substr(at + 2, 5);
    }
};

TEST_F(Attributes, SattrLettersSetAndClearAndTheLastMentionDecides) {
    struct letters_case {
        const char *letters;
        const char *expected;  // starting from a file with only the archive bit
    };
    for (const letters_case &c : {letters_case{"+r-h", "-r--a"}, letters_case{"rh", "-rh-a"},
                                  letters_case{"+r-r", "-w--a"}, letters_case{"xyz", "-w--a"},
                                  letters_case{"-a+s", "-w-s-"}, letters_case{"+h-m", "-wh--"},
                                  letters_case{"+HSW", "-rhsa"}}) {
        write_file(drive_path("F.TXT"), "x");
        chmod(drive_path("F.TXT").c_str(), 0644);
        ASSERT_EQ(attribute_text("F.TXT"), "-w--a");
        // In a session: a first word beginning with "-" would be an option on the command line.
        program_result result = session(std::string("sattr ") + c.letters + " F.TXT\n");
        EXPECT_THAT(result.out, Not(HasSubstr("Program error"))) << c.letters;
        EXPECT_EQ(attribute_text("F.TXT"), c.expected) << c.letters;
        remove_tree(drive_path("F.TXT"));
    }
}

TEST_F(Attributes, GattrShowsTheNameAsTheHandheldReportsItAndSattrWithTheFileAloneDoesNothing) {
    write_file(drive_path("Docs/Letter.txt"), "x");
    program_result result = session("gattr docs\\LETTER.TXT\nsattr docs\\Letter.txt\ngattr\ngattr a b\n");
    EXPECT_THAT(result.out, HasSubstr("Letter.txt  -w--a\n")) << result.out;
    EXPECT_EQ(count_of(result.out, "  -w--a\n"), 1u);
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    result = run({"gattr", "None.txt"});
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\NONE.TXT\n")) << result.err;
}

TEST_F(Attributes, TestReportsThePathOfAPresentFileAndTheErrorOfAMissingOne) {
    write_file(drive_path("Docs/A.TXT"), "x");
    program_result result = session("test Docs\\A.TXT\ntest Docs\\B.TXT\ntest\n");
    EXPECT_THAT(result.out, HasSubstr("C:\\Docs\\A.TXT OK\n"));
    EXPECT_EQ(count_of(result.out, "Program error"), 1u);
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\Docs\\B.TXT\n")) << result.err;
}

TEST_F(Attributes, GtimeShowsTheDateMonthFirstAndTouchSetsThePcTime) {
    write_file(drive_path("OLD.TXT"), "x");
    utimbuf last_of_1999{946641599, 946641599};  // 1999-12-31 11:59:59 UTC
    utime(drive_path("OLD.TXT").c_str(), &last_of_1999);
    program_result result = run({"gtime", "OLD.TXT", "ignored"}, "", {"TZ=UTC"});
    EXPECT_EQ(result.out, "OLD.TXT  12/31/1999 11:59:59\n");
    time_t before = time(nullptr);
    result = run({"touch", "OLD.TXT"});
    time_t after = time(nullptr);
    EXPECT_EQ(result.out, "");
    struct stat status {};
    ASSERT_EQ(stat(drive_path("OLD.TXT").c_str(), &status), 0);
    EXPECT_GE(status.st_mtime, before);
    EXPECT_LE(status.st_mtime, after);
    result = run({"touch", "NONE.TXT"});
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\NONE.TXT\n"));
}

class SiboAttributes : public SiboTavrixTest {};

TEST_F(SiboAttributes, TheSiboFamilyGetsTheBitsToChangeAndTheirValues) {
    write_file(root + "/M/F.TXT", "x");
    // -w clears read-only, +w sets it: both name the bit to change.
    program_result result = session("sattr +w F.TXT\ngattr F.TXT\nsattr -w F.TXT\ngattr F.TXT\n");
    size_t first = result.out.find("F.TXT  ");
    ASSERT_NE(first, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(first + 7, 2), "-r");
    size_t second = result.out.find("F.TXT  ", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(result.out.substr(second + 7, 2), "-w");
}

}  // namespace
