// install against the emulated handheld: the files a control file names go
// from beside it to their directories on the chosen drive; lines with LF or
// CR LF ends, with or without the opening bracket; failing, over-long and
// damaged lines; names that would leave the drive; FIFOs, devices, folders
// and links out of the folder, never read; a fatal link code; and a
// missing control file.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "swapped_name.h"
#include "threads.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class Install : public BackupTest {
protected:
    void SetUp() override {
        BackupTest::SetUp();
        mkdir((root + "/C/System").c_str(), 0755);
        mkdir((root + "/C/System/Apps").c_str(), 0755);
        mkdir((root + "/C/System/Apps/Game").c_str(), 0755);
        mkdir((root + "/D/Data").c_str(), 0755);
        write_file(pc + "/kit/Game.app", "app bytes");
        write_file(pc + "/kit/Game.aif", "aif");
        write_file(pc + "/kit/Game.dat", "data");
    }
    program_result install(const std::string &control, const std::string &drive,
                           const std::vector<std::string> &extra_env = {}) {
        write_file(pc + "/kit/game.ctl", control);
        return commands("install kit/game.ctl " + drive + "\n", extra_env);
    }
};

TEST_F(Install, EachLineCopiesItsFileToItsDirectoryOnTheDrive) {
    program_result result = install(
        "[\\System\\Apps\\Game\\]Game.app\n"
        "\\System\\Apps\\Game\\]Game.aif\n"  // the opening bracket may be left out
        "[\\System\\Apps\\Game\\]Game.dat", "c");
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.app")), "app bytes");
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.aif")), "aif");
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.dat")), "data");
    EXPECT_THAT(result.out, HasSubstr("Processing file " + pc + "/kit/Game.app\n"));
    EXPECT_THAT(result.out, HasSubstr("Game.dat\nkit/game.ctl done\n"));
    EXPECT_THAT(result.out, HasSubstr("Total time 1 sec, speed 16 b/sec\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    // Only the drive word's first character counts.
    result = install("[\\Data\\]Game.dat\n", "d:\\");
    EXPECT_EQ(read_file(root + "/D/Data/Game.dat"), "data");
}

TEST_F(Install, AFailingLineIsShownAndTheOthersAreStillInstalled) {
    program_result result = install(
        "[\\System\\Apps\\Game\\]Game.app\n"
        "[\\System\\Apps\\Game\\]Missing.app\n"
        "[\\No\\Such\\]Game.aif\n"
        "[\\System\\Apps\\Game\\]Game.aif\n", "c");
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.app")), "app bytes");
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.aif")), "aif");
    EXPECT_THAT(result.err, HasSubstr("File not found c:\\System\\Apps\\Game\\Missing.app\n"));
    EXPECT_THAT(result.err, HasSubstr("Path not found c:\\No\\Such\\Game.aif\n"));
    EXPECT_EQ(count_of(result.out, "Processing file"), 4u);
    EXPECT_THAT(result.out, HasSubstr("kit/game.ctl done\n"));
}

TEST_F(Install, LinesThatNameNoFileOrAPlaceOffTheDriveAreRefused) {
    struct line_case {
        std::string line;
        const char *shown;  // the standard-error copy of the refusal
    };
    const std::vector<line_case> cases = {
        {"[\\System\\..\\..\\]Game.app", "not valid. c:\\System\\..\\..\\Game.app"},
        {"[\\System\\]..\\Game.app", "not valid. c:\\System\\..\\Game.app"},
        {"[\\System\\]../kit/Game.app", "not valid"},
        {"[d:\\]Game.app", "not valid. c:d:\\Game.app"},
        {"[\\System\\]d:Game.app", "not valid"},
        {"[\\System\\]" + std::string("Game.app\0.txt", 13), "not valid"},
        {"[\\System\\]", "not valid. c:\\System\\"},           // no name
        {"\\System\\Game.app", "not valid. c:\\System\\Game.app"},  // no "]": all directory
        {"", "not valid. c:"},
        {"[\\System\\]" + std::string(300, 'N'), "file name or extension is greater"},  // over-long: refused whole
    };
    std::string control;
    for (const line_case &c : cases)
        control += c.line + "\n";
    control += "[\\System\\Apps\\Game\\]Game.app\n";
    program_result result = install(control, "c");
    for (const line_case &c : cases)
        EXPECT_THAT(result.err, HasSubstr(c.shown)) << c.line.substr(0, 40);
    EXPECT_EQ(count_of(result.err, "\n"), cases.size()) << result.err;
    EXPECT_EQ(count_of(result.out, "Processing file"), 1u);  // only the good last line
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.app")), "app bytes");
    EXPECT_EQ(files_below(root + "/C"), std::vector<std::string>{"System/Apps/Game/Game.app"});
}

// Only regular files inside the control file's folder are read: a FIFO (which
// would make the read wait for ever), a device, a folder and a link out of
// the folder are refused; a link to another file inside it is followed.
TEST_F(Install, OnlyRegularFilesInsideTheControlFilesFolderAreRead) {
    std::string kit = pc + "/kit/";
    ASSERT_EQ(mkfifo((kit + "fifo.app").c_str(), 0644), 0);
    mkdir((kit + "folder.app").c_str(), 0755);
    symlink("/etc/passwd", (kit + "passwd").c_str());
    write_file(pc + "/outside.app", "outside");
    symlink("../outside.app", (kit + "up.app").c_str());
    symlink("fifo.app", (kit + "tofifo.app").c_str());
    symlink("Game.app", (kit + "alias.app").c_str());
    bool device = mknod((kit + "null.app").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct refused_case {
        const char *name;
        const char *shown;  // the standard-error copy of the refusal
    };
    std::vector<refused_case> cases = {
        {"fifo.app", "File not found c:\\System\\fifo.app\n"},
        {"tofifo.app", "File not found c:\\System\\tofifo.app\n"},
        {"folder.app", "File not found c:\\System\\folder.app\n"},
        {"passwd", "not valid. c:\\System\\passwd\n"},
        {"up.app", "not valid. c:\\System\\up.app\n"},
    };
    if (device)
        cases.push_back({"null.app", "File not found c:\\System\\null.app\n"});
    std::string control;
    for (const refused_case &c : cases)
        control += std::string("[\\System\\]") + c.name + "\n";
    control += "[\\System\\]alias.app\n[\\System\\Apps\\Game\\]Game.app\n";
    program_result result;
    // With the kernel's one-step open beneath the folder, and with the walk name by name.
    for (const char *walk : {"", "openat2=1"}) {
        SCOPED_TRACE(walk);
        result = install(control, "c", {std::string("TAVLNK_FAULTS=") + walk});
        ASSERT_TRUE(result.finished);
        for (const refused_case &c : cases)
            EXPECT_THAT(result.err, HasSubstr(c.shown)) << c.name;
        EXPECT_EQ(count_of(result.out, "Program error"), cases.size()) << result.out;
        EXPECT_EQ(files_below(root + "/C"),
                  (std::vector<std::string>{"System/Apps/Game/Game.app", "System/alias.app"}));
        EXPECT_EQ(read_file(drive_path("System/alias.app")), "app bytes");
        EXPECT_THAT(result.out, HasSubstr("kit/game.ctl done\n"));
        EXPECT_THAT(result.out, HasSubstr("speed 18 b/sec\n"));  // only what was read
    }
    // A control file that is a FIFO is none either.
    result = commands("install kit/fifo.app c\n");
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.err, HasSubstr("File not found " + kit + "fifo.app\n"));
}

TEST_F(Install, TheControlFilesFolderIsOpenedOnceAndEveryLineReadBeneathIt) {
    // While line 1 is copied, the folder is swapped for a link to another
    // one: line 2 still reads the folder that was opened with the control file.
    temporary_directory outside;
    ASSERT_TRUE(write_file(outside.file("secret.txt"), "outside"));
    write_file(pc + "/kit/secret.txt", "inside");
    write_file(pc + "/kit/game.ctl", "[\\System\\Apps\\Game\\]Game.app\n[\\System\\]secret.txt\n");
    pty_session *session = start_pty_session(TAVRIX_PATH, {"install", "kit/game.ctl", "c"},
                                             tavrix_env(root, {"TAVLNK_FAULTS=link_copy_to_psion=delay:3000@1*1"}), pc);
    ASSERT_NE(session, nullptr);
    bool paused = false;
    for (uint64_t started = monotonic_ms(); !paused && monotonic_ms() - started < 10000; sleep_ms(10))
        paused = !temporaries_in_tree(root).empty();
    EXPECT_TRUE(paused);
    ASSERT_EQ(rename((pc + "/kit").c_str(), (pc + "/kit.old").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (pc + "/kit").c_str()), 0);
    EXPECT_TRUE(wait_for_exit(session, 10000));
    free_pty_session(session);
    EXPECT_EQ(read_file(drive_path("System/Apps/Game/Game.app")), "app bytes");
    EXPECT_EQ(read_file(drive_path("System/secret.txt")), "inside");
}

TEST_F(Install, TheControlFileIsOpenedBeneathItsFolder) {
    // The package's folder keeps changing places with a link to a folder
    // that holds no control file: when the control file comes from the
    // package while its folder was the linked one, the package's line would
    // read the outside file. Many installs make the moment between the two
    // opens come round.
    temporary_directory outside;
    ASSERT_TRUE(write_file(outside.file("secret.txt"), "outside"));
    write_file(pc + "/kit/game.ctl", "[\\System\\]secret.txt\n");
    ASSERT_EQ(symlink(outside.path().c_str(), (pc + "/other").c_str()), 0);
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "install kit/game.ctl c\n";
    program_result result;
    {
        name_swapper swapper(pc + "/kit", pc + "/other");
        result = commands(lines);
    }
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(file_exists(drive_path("System/secret.txt")));
}

TEST_F(Install, ControlTextsAreShownWithEscapes) {
    // A line's ESC and CR would move the cursor or rewrite the screen.
    write_file(pc + "/kit/a\x1b[2Jb.app", "escape");
    write_file(pc + "/kit/c\rd.app", "return");
    program_result result = install("[\\System\\]a\x1b[2Jb.app\n[\\System\\]c\rd.app\n", "c");
    EXPECT_THAT(result.out, HasSubstr("Processing file " + pc + "/kit/a\\x1b[2Jb.app\n")) << result.out;
    EXPECT_THAT(result.out, HasSubstr("Processing file " + pc + "/kit/c\\x0dd.app\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("\x1b")));
    EXPECT_EQ(read_file(drive_path("System/a\x1b[2Jb.app")), "escape");
}

// The longest line a control file may hold, 257 characters, installs its file.
TEST_F(Install, ALineOfTheLongestLengthInstallsItsFile) {
    std::string directory = "\\" + std::string(120, 'D') + "\\";
    mkdir(drive_path(std::string(120, 'D')).c_str(), 0755);
    std::string line = "[" + directory + "]";
    std::string name = std::string(257 - line.size() - 4, 'N') + ".app";
    line += name;
    ASSERT_EQ(line.size(), 257u);
    write_file(pc + "/kit/" + name, "longest");
    for (const char *end : {"\n", "\r\n", ""}) {
        SCOPED_TRACE(testing::PrintToString(end));
        remove_tree(drive_path(std::string(120, 'D') + "/" + name));
        program_result result = install(line + end, "c");
        EXPECT_THAT(result.out, Not(HasSubstr("Program error"))) << result.out;
        EXPECT_EQ(read_file(drive_path(std::string(120, 'D') + "/" + name)), "longest");
    }
}

TEST_F(Install, AFatalLinkCodeEndsTheInstall) {
    program_result result = install(
        "[\\System\\Apps\\Game\\]Game.app\n"
        "[\\System\\Apps\\Game\\]Game.aif\n"
        "[\\System\\Apps\\Game\\]Game.dat\n", "c", {"TAVLNK_FAULTS=link_copy_to_psion=6*1+1"});
    EXPECT_THAT(result.err, HasSubstr("Break connection c:\\System\\Apps\\Game\\Game.aif\n"));
    EXPECT_EQ(count_of(result.out, "Processing file"), 2u);
    EXPECT_THAT(result.out, Not(HasSubstr(" done\n")));
    EXPECT_FALSE(file_exists(drive_path("System/Apps/Game/Game.dat")));
}

TEST_F(Install, AMissingOrEmptyControlFile) {
    program_result result = commands("install kit/none.ctl c\n");
    EXPECT_THAT(result.err, HasSubstr("File not found " + pc + "/kit/none.ctl\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("done")));
    EXPECT_THAT(result.out, Not(HasSubstr("Total time")));
    result = commands("install kit c\n");  // a folder is no control file
    EXPECT_THAT(result.err, HasSubstr("File not found " + pc + "/kit\n"));
    result = install("", "c");
    EXPECT_THAT(result.out, HasSubstr("kit/game.ctl done\n"));
    EXPECT_THAT(result.out, HasSubstr("Total time 1 sec, speed 0 b/sec\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    // The drive word must begin with a letter.
    result = commands("install kit/game.ctl \"\"\ninstall kit/game.ctl 1\n");
    EXPECT_EQ(count_of(result.err, "not valid"), 2u) << result.err;
    EXPECT_THAT(result.out, Not(HasSubstr("Processing file")));
    // With fewer than two arguments nothing happens.
    result = commands("install kit/game.ctl\ninst\n");
    EXPECT_THAT(result.out, Not(HasSubstr("done")));
}

}  // namespace
