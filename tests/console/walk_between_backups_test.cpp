// Two backups in one session of tavrix: the second walks the handheld afresh,
// so that every folder the first one listed is listed, and backed up, again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class WalkBetweenBackups : public BackupTest {};

TEST_F(WalkBetweenBackups, ASecondBackupInTheSameSessionListsEveryFolderAgain) {
    make_handheld_file(drive_path("Top.txt"), "top", 946684800, 0x20);
    make_handheld_file(drive_path("Docs/Letter.txt"), "dear", 946684800, 0x20);
    make_handheld_file(drive_path("Docs/Sub/Deep.txt"), "deep", 946684800, 0x20);
    program_result result = commands("snumb off\nbackup C:\\ first\nbackup C:\\ second\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(count_of(result.out, "Total 3 file(s), 0K in 3 folder(s) were backed up\n"), 2u) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    const std::vector<std::string> files = {"Docs/Letter.txt", "Docs/Sub/Deep.txt", "Top.txt"};
    EXPECT_EQ(files_below(pc + "/first"), files);
    EXPECT_EQ(files_below(pc + "/second"), files);
}

}  // namespace
