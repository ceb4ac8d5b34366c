// backup and restore under link faults: retries that succeed, a handheld
// error on one file, a connection broken part-way through a copy, a handheld
// whose stat fails for another reason than a missing file, and a full
// handheld. Each leaves the handheld and the backup tree intact and
// consistent: what was copied is complete and marked, what was not is as it
// was and is copied by the next run.
#include <algorithm>
#include <cstring>

#include <sys/mount.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "backup_test_support.h"
#include "threads.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr long OLD_TIME = 946684800;  // 2000-01-01

// Names a transfer's temporary would have, in a folder.
std::vector<std::string> temporaries_in(const std::string &folder) {
    std::vector<std::string> found;
    for (const std::string &name : names_in(folder))
        if (name.rfind(".tav", 0) == 0)
            found.push_back(name);
    return found;
}

class BackupFaults : public BackupTest {
protected:
    // Three handheld files, copied in the order A, B, C.
    void SetUp() override {
        BackupTest::SetUp();
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            make_handheld_file(drive_path(name), std::string(name) + " on the handheld", OLD_TIME, 0x20);
    }
    program_result backup(const std::string &faults = "") {
        return commands("snumb off\nbackup C:\\ back\n", {"TAVLNK_FAULTS=" + faults});
    }
    program_result restore(const std::string &faults = "") {
        return commands("snumb off\nrestore back C:\\\n", {"TAVLNK_FAULTS=" + faults});
    }
    std::string copy_of(const std::string &name) const { return pc + "/back/" + name; }
};

TEST_F(BackupFaults, RetriesOfTheHandheldAreInvisible) {
    program_result result = backup("link_copy_from_psion=21*4;stat_file=21*2;set_attributes=21*1");
    EXPECT_THAT(result.out, HasSubstr("Total 3 file(s)"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"}) {
        EXPECT_EQ(read_file(copy_of(name)), std::string(name) + " on the handheld");
        EXPECT_EQ(handheld_attributes(drive_path(name)), 0);
    }
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    result = restore("link_copy_to_psion=21*4;set_file_time=21*1;stat_file=21*1");
    EXPECT_THAT(result.out, HasSubstr("Total 3 file(s)"));
    EXPECT_EQ(read_file(drive_path("B.TXT")), "B.TXT on the handheld");
}

// One file fails with a handheld error or a broken connection; the command
// shows it (a broken connection ends it), and a second run without faults
// copies exactly what the first left out.
TEST_F(BackupFaults, AFailedBackupLeavesBothSidesConsistentAndTheNextRunCompletesIt) {
    struct fault_case {
        const char *faults;
        const char *shown;
        bool ends_command;
        std::vector<std::string> copied_first;
        std::vector<std::string> copied_next;  // by the run without faults
    };
    const fault_case cases[] = {
        {"link_copy_from_psion=20/-14*1+1", "File in use C:\\B.TXT", false, {"A.TXT", "C.TXT"}, {"B.TXT"}},
        {"link_copy_from_psion=6@4*1+1", "Break connection C:\\", true, {"A.TXT"}, {"B.TXT", "C.TXT"}},
        // B is copied, but its mark stays: the next run copies it again.
        {"set_attributes=6*1+1", "Break connection C:\\", true, {"A.TXT", "B.TXT"}, {"B.TXT", "C.TXT"}},
        // The check after B's mark is cleared fails (the fourth stat): the mark
        // is set again, so that a change meanwhile is not lost.
        {"stat_file=20/-14*1+3", "File in use C:\\B.TXT", false, {"A.TXT", "B.TXT", "C.TXT"}, {"B.TXT"}},
    };
    for (const fault_case &c : cases) {
        SCOPED_TRACE(c.faults);
        remove_tree(pc + "/back");
        write_file(copy_of("B.TXT"), "earlier copy");
        set_mtime(copy_of("B.TXT"), OLD_TIME - 10);
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            set_handheld_attributes(drive_path(name), 0x20);
        program_result result = backup(c.faults);
        EXPECT_THAT(result.err, HasSubstr(std::string(c.shown) + "\n"));
        EXPECT_EQ(count_of(result.out, "were backed up"), c.ends_command ? 0u : 1u);
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"}) {
            SCOPED_TRACE(name);
            bool copied = std::find(c.copied_first.begin(), c.copied_first.end(), name) != c.copied_first.end();
            // A copy is whole and carries its attributes and time; a file
            // not copied keeps its mark and any earlier copy.
            if (copied) {
                EXPECT_EQ(read_file(copy_of(name)), std::string(name) + " on the handheld");
                EXPECT_EQ(psionea_of(copy_of(name)), psionea_value(0x20));
                EXPECT_EQ(mtime_of(copy_of(name)), OLD_TIME);
            } else {
                EXPECT_EQ(read_file(copy_of(name)), std::string(std::strcmp(name, "B.TXT") == 0 ? "earlier copy" : ""));
                EXPECT_EQ(handheld_attributes(drive_path(name)), 0x20);
            }
            EXPECT_EQ(read_file(drive_path(name)), std::string(name) + " on the handheld");
        }
        EXPECT_TRUE(temporaries_in(pc + "/back").empty());
        result = backup();
        EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"}) {
            bool again = std::find(c.copied_next.begin(), c.copied_next.end(), name) != c.copied_next.end();
            EXPECT_EQ(count_of(result.out, std::string("Backing up file C:\\") + name), again ? 1u : 0u) << name;
            EXPECT_EQ(read_file(copy_of(name)), std::string(name) + " on the handheld");
            EXPECT_EQ(handheld_attributes(drive_path(name)), 0) << name;
        }
    }
}

TEST_F(BackupFaults, AFullPcDiskFailsTheFilesThatDoNotFitAndKeepsThemMarked) {
    std::string small = pc + "/small";
    mkdir(small.c_str(), 0755);
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system needs the super-user";
    make_handheld_file(drive_path("BIG.BIN"), std::string(1 << 20, 'b'), OLD_TIME, 0x20);
    write_file(small + "/back/BIG.BIN", "earlier");
    program_result result = commands("snumb off\nbackup C:\\ small/back\n");
    EXPECT_THAT(result.err, HasSubstr("Unable to write file C:\\BIG.BIN\n"));
    EXPECT_THAT(result.out, HasSubstr("Total 3 file(s)"));  // A, B and C fit
    EXPECT_EQ(read_file(small + "/back/BIG.BIN"), "earlier");
    EXPECT_EQ(read_file(small + "/back/C.TXT"), "C.TXT on the handheld");
    EXPECT_EQ(handheld_attributes(drive_path("BIG.BIN")), 0x20);
    EXPECT_TRUE(temporaries_in(small + "/back").empty());
    umount2(small.c_str(), MNT_DETACH);
}

// With prompting on, a failing file is followed by the Retry question.
TEST_F(BackupFaults, RetryCopiesTheFileAgainNoGoesOnAndQuitBreaksOff) {
    struct answer_case {
        char answer;
        const char *total;  // none: broken off
        bool b_copied;
        bool c_copied;
    };
    for (const answer_case &c : {answer_case{'y', "Total 3 file(s)", true, true},
                                 answer_case{'n', "Total 2 file(s)", false, true},
                                 answer_case{'q', nullptr, false, false}}) {
        SCOPED_TRACE(c.answer);
        remove_tree(pc + "/back");
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            set_handheld_attributes(drive_path(name), 0x20);
        program_result result = typed("snumb off\nbackup C:\\ back\n" + std::string(1, c.answer) + "bye\n",
                                      {"TAVLNK_FAULTS=link_copy_from_psion=20/-14*1+1"});
        EXPECT_EQ(count_of(result.out, "Retry \"C:\\B.TXT\" (y/n/q)?"), 1u) << result.out;
        if (c.total != nullptr)
            EXPECT_THAT(result.out, HasSubstr(c.total));
        else
            EXPECT_THAT(result.out, HasSubstr("\"Break operation\"."));
        EXPECT_EQ(file_exists(copy_of("B.TXT")), c.b_copied);
        EXPECT_EQ(file_exists(copy_of("C.TXT")), c.c_copied);
        EXPECT_EQ(handheld_attributes(drive_path("B.TXT")), c.b_copied ? 0 : 0x20);
    }
}

TEST_F(BackupFaults, AFailedRestoreLeavesTheHandheldFileAndTheBackupTreeAsTheyWere) {
    ASSERT_THAT(backup().out, HasSubstr("Total 3 file(s)"));
    // The handheld files change and become read-only; the backup is newer.
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"}) {
        make_handheld_file(drive_path(name), "changed", OLD_TIME - 100, 0x01);
    }
    struct fault_case {
        const char *faults;
        const char *shown;
        std::vector<std::string> restored;
    };
    const fault_case cases[] = {
        {"link_copy_to_psion=6@4*1+1", "Break connection C:\\", {"A.TXT"}},
        {"link_copy_to_psion=20/-26*1", "Disk full C:\\", {}},         // fatal: ends the command
        {"stat_file=20/-21*1+1", "Access denied C:\\B.TXT", {"A.TXT", "C.TXT"}},  // not "not found"
    };
    for (const fault_case &c : cases) {
        SCOPED_TRACE(c.faults);
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            make_handheld_file(drive_path(name), "changed", OLD_TIME - 100, 0x01);
        program_result result = restore(c.faults);
        EXPECT_THAT(result.err, HasSubstr(std::string(c.shown) + "\n"));
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"}) {
            SCOPED_TRACE(name);
            bool restored = std::find(c.restored.begin(), c.restored.end(), name) != c.restored.end();
            EXPECT_EQ(read_file(drive_path(name)), restored ? std::string(name) + " on the handheld" : "changed");
            EXPECT_EQ(handheld_attributes(drive_path(name)), restored ? 0x20 : 0x01);
            EXPECT_EQ(mtime_of(drive_path(name)), restored ? OLD_TIME : OLD_TIME - 100);
            EXPECT_EQ(read_file(copy_of(name)), std::string(name) + " on the handheld");
            EXPECT_EQ(psionea_of(copy_of(name)), psionea_value(0x20));
        }
        EXPECT_TRUE(temporaries_in(root + "/C").empty());
    }
}

// A Sibo handheld takes the attribute bits to change and their new values.
using SiboBackup = BackupTestOn<SiboTavrixTest>;

// A new version of a file lands on the handheld (marked, as the handheld
// marks every change) after its copy, while the backup clears its mark: the
// clearing waits 2.5 s. The mark stays, and the next backup takes the new
// version. A new version differs from the copied one in its size or its
// time.
void check_a_change_during_the_backup_is_kept(const std::string &root, const std::string &drive,
                                              const std::string &pc) {
    struct change_case {
        const char *bytes;
        long mtime;
    };
    const change_case cases[] = {
        {"second, longer version", OLD_TIME},
        {"version 2", OLD_TIME + 60},
    };
    std::string file = root + "/" + drive + "/A.TXT";
    std::string copy = pc + "/back/A.TXT";
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.bytes);
        remove_tree(pc + "/back");
        make_handheld_file(file, "version 1", OLD_TIME, 0x20);
        write_file(pc + "/commands.txt", "snumb off\nbackup " + drive + ":\\ back\nbye\n");
        pty_session *session = start_pty_session(
            TAVRIX_PATH, {"@commands.txt"}, tavrix_env(root, {"TAVLNK_FAULTS=set_attributes=delay:2500*1"}), pc);
        ASSERT_NE(session, nullptr);
        bool copied = false;
        for (uint64_t started = monotonic_ms(); !copied && monotonic_ms() - started < 10000; sleep_ms(5))
            copied = read_file(copy) == "version 1";
        EXPECT_TRUE(copied);
        make_handheld_file(file, c.bytes, c.mtime, 0x20);
        ASSERT_TRUE(wait_for_exit(session, 10000));
        std::string output = session->output;
        free_pty_session(session);
        EXPECT_THAT(output, HasSubstr("Total 1 file(s)"));
        EXPECT_EQ(handheld_attributes(file) & 0x20, 0x20);
        // The next backup takes the new version and then clears the mark.
        program_result result = run_program({.path = TAVRIX_PATH, .arguments = {"@commands.txt"},
                                             .env = tavrix_env(root), .cwd = pc, .timeout_ms = 20000});
        EXPECT_THAT(result.out, HasSubstr("Backing up file " + drive + ":\\A.TXT"));
        EXPECT_EQ(read_file(copy), c.bytes);
        EXPECT_EQ(handheld_attributes(file) & 0x20, 0);
    }
}

TEST_F(BackupFaults, ANewVersionThatLandsWhileTheMarkIsClearedKeepsItsMark) {
    remove_tree(drive_path("B.TXT"));
    remove_tree(drive_path("C.TXT"));
    check_a_change_during_the_backup_is_kept(root, "C", pc);
}

TEST_F(SiboBackup, ANewVersionThatLandsWhileTheMarkIsClearedKeepsItsMark) {
    check_a_change_during_the_backup_is_kept(root, "M", pc);
}

TEST_F(SiboBackup, RestoreReplacesAReadOnlyFileAndPutsItsAttributesBack) {
    make_handheld_file(root + "/M/A.TXT", "first", OLD_TIME, 0x21);
    program_result result = commands("snumb off\nbackup M:\\ back\n");
    ASSERT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    EXPECT_EQ(psionea_of(pc + "/back/A.TXT"), psionea_value(0x21));
    EXPECT_EQ(handheld_attributes(root + "/M/A.TXT"), 0x01);
    make_handheld_file(root + "/M/A.TXT", "changed", OLD_TIME - 100, 0x03);
    result = commands("snumb off\nrestore back M:\\\n");
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    EXPECT_EQ(read_file(root + "/M/A.TXT"), "first");
    EXPECT_EQ(handheld_attributes(root + "/M/A.TXT"), 0x21);
    // A missing file is the Sibo's own "not found".
    remove_tree(root + "/M/A.TXT");
    result = commands("snumb off\nrestore back M:\\\n");
    EXPECT_EQ(read_file(root + "/M/A.TXT"), "first");
}

}  // namespace
