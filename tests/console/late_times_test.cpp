// File times after 2038 through the real tavrix on an emulated handheld:
// gtime and dir show them as they are, a backup copy gets the handheld file's time
// and a second backup leaves it alone, and a restore gives the handheld file
// the copy's time, all with the seconds in 64 bits.
#include <gmock/gmock.h>

#include <string>

#include "backup_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct late_time {
    long long seconds;
    const char *shown;  // by gtime, in UTC
};

// The last second of 32-bit signed times and the first past it, 2040, and
// the first second past 32 bits unsigned; one before them as a check.
const late_time LATE_TIMES[] = {
    {946684799, "12/31/1999 23:59:59"},
    {2147483647, "01/19/2038 03:14:07"},
    {2147483648, "01/19/2038 03:14:08"},
    {2208988800, "01/01/2040 00:00:00"},
    {4294967296, "02/07/2106 06:28:16"},
};

const std::vector<std::string> IN_UTC = {"TZ=UTC"};

using LateTimes = BackupTest;

TEST_F(LateTimes, GtimeAndDirShowEveryTimeAsItIs) {
    std::string lines;
    for (const late_time &t : LATE_TIMES) {
        std::string name = "T" + std::to_string(t.seconds) + ".TXT";
        make_handheld_file(drive_path(name), "x", t.seconds, 0x20);
        lines += "gtime " + name + "\ndir T" + std::to_string(t.seconds) + ".*\n";
    }
    program_result result = commands(lines, IN_UTC);
    for (const late_time &t : LATE_TIMES) {
        std::string name = "T" + std::to_string(t.seconds) + ".TXT";
        EXPECT_THAT(result.out, HasSubstr(name + "  " + t.shown + "\n")) << result.out;
        std::string date = std::string(t.shown).substr(0, 10);
        EXPECT_THAT(result.out, testing::ContainsRegex(name + " .* " + date + "\n")) << result.out;
    }
}

TEST_F(LateTimes, ABackupCopyGetsTheHandheldTimeAndASecondBackupLeavesItAlone) {
    for (const late_time &t : LATE_TIMES)
        make_handheld_file(drive_path("T" + std::to_string(t.seconds) + ".TXT"), "x", t.seconds, 0x20);
    program_result result = commands("snumb off\nbackup C:\\ back\n", IN_UTC);
    EXPECT_THAT(result.out, HasSubstr("Total 5 file(s)")) << result.out;
    for (const late_time &t : LATE_TIMES) {
        std::string name = "T" + std::to_string(t.seconds) + ".TXT";
        EXPECT_EQ(mtime_of(pc + "/back/" + name), t.seconds) << name;
        EXPECT_EQ(handheld_attributes(drive_path(name)), 0x00) << name;  // archive bit cleared
    }
    result = commands("snumb off\nbackup C:\\ back\n", IN_UTC);
    EXPECT_THAT(result.out, HasSubstr("Total 0 file(s)")) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
}

TEST_F(LateTimes, ARestoreGivesTheHandheldFileTheCopysTime) {
    for (const late_time &t : LATE_TIMES) {
        std::string name = "T" + std::to_string(t.seconds) + ".TXT";
        make_handheld_file(drive_path(name), "x", t.seconds, 0x20);
    }
    program_result result = commands("snumb off\nbackup C:\\ back\n", IN_UTC);
    ASSERT_THAT(result.out, HasSubstr("Total 5 file(s)")) << result.out;
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    result = commands("snumb off\nrestore back C:\\\n", IN_UTC);
    EXPECT_THAT(result.out, HasSubstr("Total 5 file(s)")) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    for (const late_time &t : LATE_TIMES) {
        std::string name = "T" + std::to_string(t.seconds) + ".TXT";
        EXPECT_EQ(mtime_of(drive_path(name)), t.seconds) << name;
    }
    // A copy newer than the handheld file replaces it without a question,
    // also when both lie past 2038; one that is not newer is asked for.
    set_mtime(pc + "/back/T2208988800.TXT", 2208988800 + 60);
    set_mtime(drive_path("T4294967296.TXT"), 4294967296 + 60);
    // A handheld file a minute past 2^31 seconds is newer than a copy a minute
    // before it, though its time does not fit 32 signed bits: asked for.
    set_mtime(drive_path("T2147483648.TXT"), 2147483648 + 60);
    set_mtime(pc + "/back/T2147483648.TXT", 2147483648 - 60);
    result = typed("snumb off\nrestore back C:\\\nn\nn\nn\nn\n", IN_UTC);
    EXPECT_THAT(result.out, HasSubstr("Overwrite \"C:\\T2147483648.TXT\""));
    EXPECT_EQ(mtime_of(drive_path("T2147483648.TXT")), 2147483648 + 60);
    EXPECT_EQ(mtime_of(drive_path("T2208988800.TXT")), 2208988800 + 60);
    EXPECT_THAT(result.out, Not(HasSubstr("Overwrite \"C:\\T2208988800.TXT\"")));
    EXPECT_THAT(result.out, HasSubstr("Overwrite \"C:\\T4294967296.TXT\"")) << result.out;
    EXPECT_EQ(mtime_of(drive_path("T4294967296.TXT")), 4294967296 + 60);
}

}  // namespace
