// The PC folder given to backup and restore bounds what they read and write:
// links that lead out of it are skipped with a line that names them, links
// that stay inside it are followed, a link where a backup writes a file is
// replaced by the file, and a restore copies regular files only, also when
// one is swapped for a FIFO while the restore runs. Each with the kernel's
// one-step walk and with the walk name by name.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "backup_test_support.h"
#include "swapped_name.h"
#include "threads.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr long OLD_TIME = 946684800;  // 2000-01-01

class PcTree : public BackupTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::vector<std::string> walk_env() const { return {std::string("TAVLNK_FAULTS=") + GetParam()}; }
};

TEST_P(PcTree, RestoreReadsOnlyWhatLiesBeneathItsFolder) {
    temporary_directory outside;
    write_file(outside.file("secret.txt"), "outside");
    write_file(outside.file("dir/inner.txt"), "outside");
    write_file(pc + "/back/inside.txt", "inside");
    write_file(pc + "/back/sub/deep.txt", "deep");
    symlink(outside.file("secret.txt").c_str(), (pc + "/back/shadow").c_str());
    symlink(outside.file("dir").c_str(), (pc + "/back/linked").c_str());
    symlink("../outside.txt", (pc + "/back/up.txt").c_str());
    write_file(pc + "/outside.txt", "beside the folder");
    symlink("inside.txt", (pc + "/back/alias.txt").c_str());
    symlink("sub", (pc + "/back/within").c_str());
    program_result result = commands("snumb off\nrestore back C:\\\n", walk_env());
    ASSERT_TRUE(result.finished);
    for (const char *skipped : {"shadow", "linked", "up.txt"})
        EXPECT_THAT(result.err, HasSubstr("Link out of the folder skipped back/" + std::string(skipped) + "\n"))
            << result.err;
    // A link inside the folder is followed; a folder reached twice is copied once.
    EXPECT_EQ(files_below(root + "/C"), (std::vector<std::string>{"alias.txt", "inside.txt", "sub/deep.txt"}));
    EXPECT_EQ(read_file(drive_path("alias.txt")), "inside");
    EXPECT_THAT(result.out, HasSubstr("Total 3 file(s)"));
}

TEST_P(PcTree, BackupWritesOnlyBeneathItsFolder) {
    temporary_directory outside;
    write_file(outside.file("victim.conf"), "victim");
    set_mtime(outside.file("victim.conf"), OLD_TIME);
    mkdir(outside.file("dir").c_str(), 0755);
    // Not archived and older than the link: only as a missing copy is it copied.
    make_handheld_file(drive_path("Docs/Note.txt"), "note", OLD_TIME, 0x00);
    make_handheld_file(drive_path("Dir/f.txt"), "f", OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);
    mkdir((pc + "/back/Docs").c_str(), 0755);
    symlink(outside.file("victim.conf").c_str(), (pc + "/back/Docs/Note.txt").c_str());
    symlink(outside.file("dir").c_str(), (pc + "/back/Dir").c_str());
    program_result result = commands("snumb off\nbackup C:\\ back\n", walk_env());
    ASSERT_TRUE(result.finished);
    // The link where the file goes is replaced by the file; its target stays.
    struct stat status {};
    ASSERT_EQ(lstat((pc + "/back/Docs/Note.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(read_file(pc + "/back/Docs/Note.txt"), "note");
    EXPECT_EQ(psionea_of(pc + "/back/Docs/Note.txt"), psionea_value(0x00));
    EXPECT_EQ(read_file(outside.file("victim.conf")), "victim");
    EXPECT_EQ(psionea_of(outside.file("victim.conf")), "<none>");
    EXPECT_EQ(mtime_of(outside.file("victim.conf")), OLD_TIME);
    // The linked folder that leads out is not entered.
    EXPECT_THAT(result.err, HasSubstr("Link out of the folder skipped back/Dir\n")) << result.err;
    EXPECT_EQ(names_in(outside.file("dir")), std::vector<std::string>{});
    EXPECT_EQ(handheld_attributes(drive_path("Dir/f.txt")), 0x20);  // not backed up: still marked
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
}

TEST_P(PcTree, AFileSwappedForAFifoDuringARestoreIsSkippedNotWaitedOn) {
    // Serial numbers are on: the tree of the handheld with unique id 0 1 is back/01.
    write_file(pc + "/back/01/A.TXT", "a");
    write_file(pc + "/back/01/B.TXT", "b");
    std::string faults = std::string(GetParam()) + (GetParam()[0] == '\0' ? "" : ";");
    std::vector<std::string> env = {"TAVLNK_FAULTS=" + faults + "link_copy_to_psion=delay:2000@1*1"};
    pty_session *session = start_pty_session(TAVRIX_PATH, {"restore", "back", "C:\\"}, tavrix_env(root, env), pc);
    ASSERT_NE(session, nullptr);
    bool paused = false;
    for (uint64_t started = monotonic_ms(); !paused && monotonic_ms() - started < 10000; sleep_ms(10))
        paused = !temporaries_in_tree(root).empty();
    EXPECT_TRUE(paused);
    unlink((pc + "/back/01/B.TXT").c_str());
    ASSERT_EQ(mkfifo((pc + "/back/01/B.TXT").c_str(), 0644), 0);
    EXPECT_TRUE(wait_for_exit(session, 10000));
    free_pty_session(session);
    EXPECT_EQ(read_file(drive_path("A.TXT")), "a");
    EXPECT_FALSE(file_exists(drive_path("B.TXT")));
}

TEST_P(PcTree, TheIdFolderIsMadeAndOpenedBeneathTheFolderNamed) {
    // Serial numbers are on: the tree of the handheld with unique id 0 1 is
    // <folder>/01, and a link there that leads out is skipped as any other.
    temporary_directory outside;
    write_file(outside.file("secret.txt"), "outside");
    make_handheld_file(drive_path("Docs/Note.txt"), "note", OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);
    mkdir(drive_path("Restored").c_str(), 0755);
    ASSERT_EQ(symlink(outside.path().c_str(), (pc + "/back/01").c_str()), 0);
    program_result result = commands("restore back C:\\Restored\\\nbackup C:\\ back\n", walk_env());
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(file_exists(drive_path("Restored/secret.txt")));
    EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(count_of(result.err, "Link out of the folder skipped back/01\n"), 2u) << result.err;
    // A link to a folder beside it stays inside and is followed.
    unlink((pc + "/back/01").c_str());
    mkdir((pc + "/back/kept").c_str(), 0755);
    ASSERT_EQ(symlink("kept", (pc + "/back/01").c_str()), 0);
    result = commands("backup C:\\ back\n", walk_env());
    EXPECT_EQ(read_file(pc + "/back/kept/Docs/Note.txt"), "note");
}

TEST_P(PcTree, AtATerminalTheLineOfASkippedEntryNamesIt) {
    // Serial numbers are on: the tree of the handheld with unique id 0 1 is back/01.
    temporary_directory outside;
    write_file(pc + "/back/01/Docs/a.txt", "a");
    symlink(outside.path().c_str(), (pc + "/back/01/Out\x1b[2J").c_str());
    symlink("..", (pc + "/back/01/Docs/Up").c_str());
    symlink("Docs", (pc + "/back/01/Same").c_str());
    pty_session *session = start_pty_session(TAVRIX_PATH, {"restore", "back", "C:\\"}, tavrix_env(root, walk_env()), pc);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(wait_for_exit(session, 10000));
    std::string screen = strip_terminal_controls(session->output);
    free_pty_session(session);
    EXPECT_THAT(screen, HasSubstr("Link out of the folder skipped back/01/Out\\x1b[2J\r\n")) << screen;
    EXPECT_THAT(screen, HasSubstr("Folder loop skipped back/01/Docs/Up\r\n"));
    EXPECT_THAT(screen, HasSubstr("Folder already copied skipped back/01/"));
    EXPECT_EQ(read_file(drive_path("Docs/a.txt")), "a");
}

TEST_P(PcTree, ACopysTemporarySwappedForALinkIsNotWrittenThrough) {
    // While the copy waits, its temporary is replaced by a link to an outside
    // file: the copy goes into the temporary it made, never to the link's target.
    temporary_directory outside;
    make_handheld_file(drive_path("Docs/Note.txt"), "note", OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);
    std::string faults = std::string(GetParam()) + (GetParam()[0] == '\0' ? "" : ";");
    std::vector<std::string> env = {"TAVLNK_FAULTS=" + faults + "link_copy_from_psion=delay:1000*1"};
    struct copy_case {
        std::vector<std::string> arguments;
        std::string copy;  // where the copy goes, beneath the PC folder
    };
    const std::vector<copy_case> cases = {{{"get", "Docs\\Note.txt"}, "Note.txt"},
                                          {{"mget", "Docs"}, "Docs/Note.txt"},
                                          {{"backup", "C:\\", "back"}, "back/01/Docs/Note.txt"}};
    for (const copy_case &c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        write_file(outside.file("victim.conf"), "victim");
        pty_session *session = start_pty_session(TAVRIX_PATH, c.arguments, tavrix_env(root, env), pc);
        ASSERT_NE(session, nullptr);
        std::string temporary;
        for (uint64_t started = monotonic_ms(); temporary.empty() && monotonic_ms() - started < 10000; sleep_ms(5))
            temporary = temporaries_in_tree(pc);
        ASSERT_FALSE(temporary.empty());
        temporary.pop_back();  // the blank after the path
        ASSERT_EQ(unlink(temporary.c_str()), 0);
        ASSERT_EQ(symlink(outside.file("victim.conf").c_str(), temporary.c_str()), 0);
        EXPECT_TRUE(wait_for_exit(session, 10000));
        free_pty_session(session);
        EXPECT_EQ(read_file(outside.file("victim.conf")), "victim");
        // Nor is the link renamed into the copy's place.
        struct stat status {};
        EXPECT_FALSE(lstat((pc + "/" + c.copy).c_str(), &status) == 0 && S_ISLNK(status.st_mode));
        EXPECT_EQ(temporaries_in_tree(pc), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, PcTree, ::testing::Values("", "openat2=1"));

}  // namespace
