// The copy commands against the emulated handheld, run as a user runs them:
// get and put of single files (empty, one byte, several MB of every byte
// value, names with blanks and 8-bit letters), mget and mput with their
// questions, Retry and the defaults of a command file, ren, and what a
// broken or refused transfer leaves behind on either side.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "command_handlers.h"
#include "console_state.h"
#include "tavlnk.h"
#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Bytes 0 to 255 over and over, size bytes in all.
std::string every_byte_value(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// The names in a directory that a transfer's temporary would have.
std::vector<std::string> temporaries_in(const std::string &directory) {
    std::vector<std::string> found;
    if (DIR *listing = opendir(directory.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name.rfind(".tavrix-", 0) == 0 || name.rfind(".tavlnk-", 0) == 0)
                found.push_back(name);
        }
        closedir(listing);
    }
    return found;
}

class Copy : public TavrixTest {
protected:
    void SetUp() override {
        TavrixTest::SetUp();
        pc = make_temp_dir("tavpc");
    }
    void TearDown() override {
        remove_tree(pc);
        TavrixTest::TearDown();
    }
    // A session in the PC directory, piped, in a UTF-8 locale.
    program_result in_pc(const std::string &input, const std::vector<std::string> &extra_env = {}) {
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL="};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return session(input, env, pc);
    }
    // The commands of a command file, run with prompting off.
    program_result from_command_file(const std::string &commands, const std::vector<std::string> &extra_env = {}) {
        write_file(pc + "/commands.txt", commands);
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL="};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return run({"@commands.txt"}, "", env, pc);
    }
    std::string pc;
};

TEST_F(Copy, FilesOfEverySizeAndNameGoBothWaysByteForByte) {
    struct file_case {
        std::string name;
        std::string bytes;
    };
    const std::vector<file_case> cases = {
        {"EMPTY.BIN", ""},
        {"ONE.BIN", "\xFF"},
        {"BIG.BIN", every_byte_value(3 * 1024 * 1024 + 17)},
        {"With blanks.txt", "a b c"},
        {"Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC.txt", "8-bit"},  // all in IBM-1252
    };
    std::string commands;
    for (const file_case &c : cases) {
        write_file(drive_path("Docs/" + c.name), c.bytes);
        commands += "get \"Docs\\" + c.name + "\"\n";
    }
    program_result result = from_command_file(commands);
    for (const file_case &c : cases) {
        EXPECT_EQ(read_file(pc + "/" + c.name), c.bytes) << c.name;
        EXPECT_THAT(result.out, HasSubstr("C:\\Docs\\" + c.name + " done\n")) << c.name;
        remove_tree(drive_path("Docs/" + c.name));
    }
    commands.clear();
    for (const file_case &c : cases)
        commands += "put \"" + c.name + "\"\n";
    result = from_command_file(commands);
    for (const file_case &c : cases) {
        EXPECT_EQ(read_file(drive_path(c.name)), c.bytes) << c.name;
        EXPECT_THAT(result.out, HasSubstr(pc + "/" + c.name + " done\n")) << c.name;
    }
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    EXPECT_TRUE(temporaries_in(pc).empty());
}

TEST_F(Copy, GetShowsTheCopyingLineThenDoneAndTheSpeedOfAShortCopy) {
    write_file(drive_path("Docs/Letter.txt"), "hello");
    program_result result = in_pc("get Docs\\Letter.txt\n");
    // The status line, which a terminal overwrites before "done", is a line of its own.
    EXPECT_THAT(result.out, HasSubstr("Copying C:\\Docs\\Letter.txt->" + pc +
                                      "/Letter.txt\nC:\\Docs\\Letter.txt done\nTotal time 1 sec, speed 5 b/sec\n"))
        << result.out;
    EXPECT_EQ(read_file(pc + "/Letter.txt"), "hello");
}

TEST_F(Copy, ASecondWordNamesTheTargetJoinedToTheCurrentDirectoryUnlessItIsAbsolute) {
    write_file(drive_path("A.TXT"), "a");
    write_file(pc + "/Local.txt", "local");
    std::string other = make_temp_dir("tavother");
    program_result result = in_pc("get A.TXT Copy.txt\nget A.TXT " + other + "/Abs.txt\nput Local.txt B.TXT\n" +
                                  "put " + pc + "/Local.txt \"Sub Dir\\C.TXT\"\n");
    EXPECT_EQ(read_file(pc + "/Copy.txt"), "a");
    EXPECT_EQ(read_file(other + "/Abs.txt"), "a");
    EXPECT_EQ(read_file(drive_path("B.TXT")), "local");
    // A handheld directory that does not exist: the handheld's error.
    EXPECT_THAT(result.err, HasSubstr("Path not found C:\\Sub Dir\\C.TXT\n")) << result.err;
    remove_tree(other);
}

TEST_F(Copy, MissingFilesDirectoriesAndReadOnlyTargetsAreRefusedAndNothingIsLost) {
    write_file(drive_path("A.TXT"), "new");
    write_file(pc + "/Locked.txt", "old");
    chmod((pc + "/Locked.txt").c_str(), 0444);
    mkdir((pc + "/Folder").c_str(), 0755);
    write_file(drive_path("RO.TXT"), "kept");
    write_file(pc + "/RO.TXT", "newer");
    program_result result = in_pc("get NONE.TXT\nput none.txt\nget A.TXT Locked.txt\nget A.TXT Folder\n"
                                  "put Folder\nsattr +r RO.TXT\nput RO.TXT\nget Docs\n");
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\NONE.TXT\n")) << result.err;
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\none.txt\n"));
    EXPECT_EQ(count_of(result.err, "Unable to write file C:\\A.TXT\n"), 2u);
    EXPECT_EQ(count_of(result.err, "Access denied C:\\RO.TXT\n"), 1u);
    EXPECT_EQ(read_file(pc + "/Locked.txt"), "old");
    EXPECT_EQ(read_file(drive_path("RO.TXT")), "kept");
    EXPECT_TRUE(temporaries_in(pc).empty());
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\> "));  // the loop went on to the end
    EXPECT_EQ(count_of(result.out, "Program error"), 7u);
}

TEST_F(Copy, ABrokenLinkLeavesTheEarlierFileOnEitherSide) {
    write_file(drive_path("BIG.BIN"), every_byte_value(200000));
    write_file(pc + "/BIG.BIN", "earlier PC file");
    program_result result = in_pc("get BIG.BIN\n", {"TAVLNK_FAULTS=link_copy_from_psion=6@65536"});
    EXPECT_THAT(result.err, HasSubstr("Break connection C:\\BIG.BIN\n")) << result.err;
    EXPECT_EQ(read_file(pc + "/BIG.BIN"), "earlier PC file");
    EXPECT_TRUE(temporaries_in(pc).empty());

    write_file(pc + "/NEW.BIN", every_byte_value(100000));
    result = in_pc("put NEW.BIN BIG.BIN\n", {"TAVLNK_FAULTS=link_copy_to_psion=6@1000"});
    EXPECT_THAT(result.err, HasSubstr("Break connection C:\\BIG.BIN\n"));
    EXPECT_EQ(read_file(drive_path("BIG.BIN")), every_byte_value(200000));
    EXPECT_TRUE(temporaries_in(root + "/C").empty());
}

TEST_F(Copy, ACopyIsTriedAgainAfterTheHandheldReconnects) {
    write_file(drive_path("A.BIN"), every_byte_value(300000));
    // Twice broken part-way by a reconnection: the third attempt copies it all.
    program_result result = in_pc("get A.BIN\n", {"TAVLNK_FAULTS=link_copy_from_psion=21@4000*2"});
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    EXPECT_EQ(read_file(pc + "/A.BIN"), every_byte_value(300000));
    // Five reconnections in a row: the console gives up with the code.
    result = in_pc("get A.BIN B.BIN\n", {"TAVLNK_FAULTS=link_copy_from_psion=21"});
    EXPECT_THAT(result.out, HasSubstr("Program error \"Retry operation. Psion is reconnected.\"."));
    EXPECT_FALSE(file_exists(pc + "/B.BIN"));
}

TEST_F(Copy, AFullPcDiskFailsTheCopyAndKeepsTheEarlierFile) {
    std::string small = pc + "/small";
    mkdir(small.c_str(), 0755);
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system needs the super-user";
    write_file(small + "/BIG.BIN", "earlier");
    write_file(drive_path("BIG.BIN"), every_byte_value(1 << 20));
    program_result result = in_pc("lcd small\nget BIG.BIN\n");
    EXPECT_THAT(result.err, HasSubstr("Unable to write file C:\\BIG.BIN\n")) << result.err;
    EXPECT_EQ(read_file(small + "/BIG.BIN"), "earlier");
    EXPECT_TRUE(temporaries_in(small).empty());
    // The handheld's disk full: its earlier file stays.
    std::string drive = root + "/D";
    ASSERT_EQ(mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=64k"), 0);
    write_file(drive + "/BIG.BIN", "earlier on the handheld");
    write_file(pc + "/BIG.BIN", every_byte_value(1 << 20));
    result = in_pc("put BIG.BIN D:BIG.BIN\n");
    EXPECT_THAT(result.err, HasSubstr("Disk full D:BIG.BIN\n")) << result.err;
    EXPECT_EQ(read_file(drive + "/BIG.BIN"), "earlier on the handheld");
    EXPECT_TRUE(temporaries_in(drive).empty());
    umount(drive.c_str());
    // A device that is always full, written directly.
    result = in_pc("get BIG.BIN /dev/full\n");
    EXPECT_THAT(result.err, HasSubstr("Unable to write file C:\\BIG.BIN\n"));
    umount(small.c_str());
}

TEST_F(Copy, PathsThatDoNotFitAreRefusedNotCut) {
    write_file(drive_path("A.TXT"), "a");
    std::string long_name(300, 'N');
    std::string long_pc_name(5000, 'p');
    program_result result = run({"get", long_name}, "", {}, pc);
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\".")) << result.out;
    result = run({"get", "A.TXT", long_pc_name}, "", {}, pc);
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\"."));
    result = run({"put", long_pc_name}, "", {}, pc);
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\"."));
}

TEST_F(Copy, PipedAnswersToMgetCopyExactlyTheFilesAnsweredYes) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
        write_file(drive_path("D/" + std::string(name)), name);
    program_result result = in_pc("cd D\nmget *.TXT\nn\ny\nn\necho after\n");
    EXPECT_FALSE(file_exists(pc + "/A.TXT")) << result.out;
    EXPECT_EQ(read_file(pc + "/B.TXT"), "B.TXT");
    EXPECT_FALSE(file_exists(pc + "/C.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Get \"C.TXT\" (y/n/q)?n\n"));
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\D\\> echo after\nafter\n"));
}

TEST_F(Copy, EveryFileOfAnMputOfManyFilesIsCopied) {
    // A copy's temporary is forgotten once it took the file's place, so that
    // the ninth copy of a session and every later one find room for theirs.
    for (int i = 1; i <= 10; ++i)
        write_file(pc + "/F" + std::to_string(i) + ".DAT", std::to_string(i));
    program_result result = in_pc("prompt off\nmput *.DAT\n");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(read_file(drive_path("F" + std::to_string(i) + ".DAT")), std::to_string(i)) << i;
    EXPECT_EQ(count_of(result.out, " done\n"), 10u) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
}

TEST_F(Copy, MgetLeavesOutNamesBeginningWithADotAndGetStillTakesOne) {
    write_file(drive_path("Docs/.bashrc"), "from the handheld");
    write_file(drive_path("Docs/A.TXT"), "a");
    write_file(pc + "/.bashrc", "mine");
    // One-shot mode asks nothing; the interactive command asks for A.TXT alone.
    program_result result = run({"mget", "Docs"}, "", {}, pc);
    EXPECT_EQ(read_file(pc + "/.bashrc"), "mine") << result.out;
    EXPECT_EQ(read_file(pc + "/A.TXT"), "a");
    remove_tree(pc + "/A.TXT");
    result = in_pc("mget Docs\ny\ny\n");
    EXPECT_THAT(result.out, Not(HasSubstr("bashrc"))) << result.out;
    EXPECT_EQ(read_file(pc + "/.bashrc"), "mine");
    EXPECT_EQ(read_file(pc + "/A.TXT"), "a");
    result = in_pc("get Docs\\.bashrc\n");
    EXPECT_EQ(read_file(pc + "/.bashrc"), "from the handheld") << result.out;
}

TEST_F(Copy, MgetOfADirectoryAsksForEachFileAndSkipsDirectories) {
    write_file(drive_path("Docs/A.TXT"), "a");
    write_file(drive_path("Docs/B.TXT"), "bb");
    write_file(drive_path("Docs/README"), "ccc");
    write_file(drive_path("Docs/Sub/inner"), "x");
    program_result result = in_pc("mget Docs\ny\nn\ny\n");
    EXPECT_THAT(result.out, HasSubstr("Get \"A.TXT\" (y/n/q)?y\nCopying C:\\Docs\\A.TXT->" + pc + "/A.TXT\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("Get \"B.TXT\" (y/n/q)?n\n"));
    // A name without a dot is asked for with one; the PC file keeps the name.
    EXPECT_THAT(result.out, HasSubstr("Get \"README.\" (y/n/q)?y\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Sub")));
    EXPECT_EQ(read_file(pc + "/A.TXT"), "a");
    EXPECT_FALSE(file_exists(pc + "/B.TXT"));
    EXPECT_EQ(read_file(pc + "/README"), "ccc");
    EXPECT_FALSE(file_exists(pc + "/README."));
    EXPECT_THAT(result.out, HasSubstr("Total time 1 sec, speed 4 b/sec\n"));
}

// A link back into the directory is listed as a directory and skipped; the
// handheld refuses to list through it.
TEST_F(Copy, MgetBesideALinkBackIntoItsDirectoryCopiesTheFilesOnce) {
    write_file(drive_path("Docs/A.TXT"), "a");
    symlink(".", drive_path("Docs/loop").c_str());
    symlink("..", drive_path("Docs/up").c_str());
    program_result result = from_command_file("mget Docs\nmget Docs\\loop\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(count_of(result.out, "C:\\Docs\\A.TXT done"), 1u) << result.out;
    EXPECT_THAT(result.err, HasSubstr("Access denied C:\\Docs\\loop\\*.*\n")) << result.err;
    EXPECT_EQ(read_file(pc + "/A.TXT"), "a");
    EXPECT_FALSE(file_exists(pc + "/loop"));
    EXPECT_FALSE(file_exists(pc + "/up"));
}

// With one word, get and put take the name on the other side from the
// source's name part, which must then be one plain name there.
// A current folder that is gone when tavrix starts leaves no PC folder: a
// copy into it fails as a path that does not fit does (error 206), and no
// file is made in "/" instead.
TEST_F(Copy, ACopyIntoAPcFolderThatCannotBeReadIsRefused) {
    const std::string name = "tavrix-gone-" + std::to_string(getpid()) + ".txt";
    write_file(drive_path(name), "lost");
    write_file(drive_path("m" + name), "lost too");
    std::string gone = pc + "/gone";
    mkdir(gone.c_str(), 0755);
    program_result result =
        run_program({.path = "/bin/sh",
                     .arguments = {"-c", "rmdir \"$PWD\" && exec \"$0\"", TAVRIX_PATH},
                     .env = tavrix_env(root),
                     .input = "get " + name + "\nprompt off\nmget m*.txt\n",
                     .cwd = gone,
                     .timeout_ms = 20000});
    bool made = file_exists("/" + name) || file_exists("/m" + name);
    unlink(("/" + name).c_str());
    unlink(("/m" + name).c_str());
    EXPECT_FALSE(made) << result.out;
    EXPECT_EQ(count_of(result.out, "Program error \"206\"."), 2u) << result.out;
}

TEST_F(Copy, GetAndPutWithOneWordRefuseANameThatIsNoPlainNameOnTheOtherSide) {
    mkdir(drive_path("x").c_str(), 0755);
    write_file(pc + "/x\\y.txt", "escape");
    write_file(pc + "/D:z.txt", "drive");
    write_file(drive_path("C:w.txt"), "colon");
    struct name_case {
        std::string command;
        std::string shown;       // the path of the refusal's standard-error copy
        std::string not_made;    // where the copy would have gone
    };
    const name_case cases[] = {
        {"put x\\y.txt", pc + "/x\\y.txt", drive_path("x/y.txt")},
        {"put D:z.txt", pc + "/D:z.txt", root + "/D/z.txt"},
        {"get C:\\C:w.txt", "C:\\C:w.txt", pc + "/C:w.txt"},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.command);
        program_result result = from_command_file(c.command + "\n");
        EXPECT_EQ(count_of(result.out, "Program error \"123\"."), 1u) << result.out;
        EXPECT_THAT(result.err, HasSubstr("not valid. " + c.shown + "\n")) << result.err;
        EXPECT_THAT(result.out, Not(HasSubstr("Copying")));
        EXPECT_FALSE(file_exists(c.not_made));
    }
}

TEST_F(Copy, MgetAndMputWithAnotherWordCountShowTheHelpList) {
    write_file(drive_path("A.TXT"), "a");
    program_result result = in_pc("mget *.TXT x\nmput\n");
    EXPECT_EQ(count_of(result.out, "Unknown or bad command\n"), 2u);
    EXPECT_FALSE(file_exists(pc + "/A.TXT"));
}

TEST_F(Copy, RetryYesAsksForTheSameFileAgainAndNoGoesOnWithoutADoneLine) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B.TXT"), "b");
    // The first two copies are refused by the handheld.
    program_result result = in_pc("mget *.TXT\ny\ny\ny\ny\nn\ny\n", {"TAVLNK_FAULTS=link_copy_from_psion=20/-21*2"});
    EXPECT_EQ(count_of(result.out, "Get \"A.TXT\" (y/n/q)?y"), 2u) << result.out;
    EXPECT_EQ(count_of(result.out, "Retry \"C:\\A.TXT\" (y/n/q)?"), 2u);
    EXPECT_THAT(result.out, Not(HasSubstr("C:\\A.TXT done")));
    EXPECT_THAT(result.out, HasSubstr("C:\\B.TXT done\n"));
    EXPECT_FALSE(file_exists(pc + "/A.TXT"));
    EXPECT_EQ(read_file(pc + "/B.TXT"), "b");
    EXPECT_THAT(result.out, HasSubstr("speed 1 b/sec"));
}

TEST_F(Copy, QuitAtRetryEndsTheCommandWithoutASpeedLine) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B.TXT"), "b");
    program_result result = in_pc("mget *.TXT\ny\nq\n", {"TAVLNK_FAULTS=link_copy_from_psion=20/-21*1"});
    EXPECT_THAT(result.out, HasSubstr("Retry \"C:\\A.TXT\" (y/n/q)?q"));
    EXPECT_THAT(result.out, Not(HasSubstr("B.TXT\" (y/n/q)")));
    EXPECT_THAT(result.out, Not(HasSubstr("Total time")));
}

TEST_F(Copy, InACommandFileQuestionsTakeTheDefaultAndFailuresDoNotStopTheOthers) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
        write_file(drive_path(name), name);
    // A is refused by the handheld; without prompting no Retry is asked.
    program_result result = from_command_file("mget *.TXT\n", {"TAVLNK_FAULTS=link_copy_from_psion=20/-21*1"});
    EXPECT_THAT(result.out, Not(HasSubstr("(y/n/q)")));
    EXPECT_THAT(result.err, HasSubstr("Access denied C:\\A.TXT\n")) << result.err;
    EXPECT_FALSE(file_exists(pc + "/A.TXT"));
    EXPECT_EQ(read_file(pc + "/B.TXT"), "B.TXT");
    EXPECT_EQ(read_file(pc + "/C.TXT"), "C.TXT");
    struct response_case {
        const char *response;
        const char *copied;
    };
    for (const response_case &c : {response_case{"n", ""}, response_case{"q", ""}, response_case{"x", "A.TXT B.TXT C.TXT"}}) {
        remove_tree(pc + "/A.TXT");
        remove_tree(pc + "/B.TXT");
        remove_tree(pc + "/C.TXT");
        from_command_file(std::string("resp ") + c.response + "\nmget *.TXT\n");
        std::string copied;
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            if (file_exists(pc + "/" + name))
                copied += (copied.empty() ? "" : " ") + std::string(name);
        EXPECT_EQ(copied, c.copied) << c.response;
    }
}

TEST_F(Copy, MputCopiesMatchingFilesAndReportsThemByTheirHandheldPath) {
    write_file(pc + "/one.txt", "1");
    write_file(pc + "/two.txt", "22");
    write_file(pc + "/skip.doc", "x");
    write_file(pc + "/Plain", "ppp");
    mkdir((pc + "/dir.txt").c_str(), 0755);
    program_result result = in_pc("mput *.txt\ny\ny\n");
    EXPECT_THAT(result.out, HasSubstr("Put \"one.txt\" (y/n/q)?y\nCopying " + pc + "/one.txt->C:\\one.txt\nC:\\one.txt done\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("C:\\two.txt done\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("dir.txt\"")));
    EXPECT_THAT(result.out, HasSubstr("speed 3 b/sec"));
    EXPECT_EQ(read_file(drive_path("two.txt")), "22");
    EXPECT_FALSE(file_exists(drive_path("skip.doc")));
    // A directory without a wildcard: all of its files, names without a dot too.
    mkdir((pc + "/out").c_str(), 0755);
    write_file(pc + "/out/Plain", "q");
    result = in_pc("prompt off\nmput out\n");
    EXPECT_EQ(read_file(drive_path("Plain")), "q");
}

TEST_F(Copy, MputOfAPatternWithoutMatchesPrintsOnlyASpeedOfZero) {
    program_result result = in_pc("mput *.none\n");
    EXPECT_THAT(result.out, HasSubstr("mput *.none\nTotal time 1 sec, speed 0 b/sec\n"))
        << result.out;
}

TEST_F(Copy, NamesThatWouldNameAnotherPlaceAreSkippedWithAnError) {
    // On the PC's disk a handheld file may carry a backslash or a drive prefix.
    write_file(drive_path("a\\b.txt"), "escape");
    write_file(drive_path("C:x.txt"), "drive");
    write_file(drive_path("fine.txt"), "fine");
    program_result result = from_command_file("mget *.txt\n");
    EXPECT_THAT(result.err, HasSubstr("C:\\a\\b.txt\n")) << result.err;
    EXPECT_THAT(result.err, HasSubstr("C:\\C:x.txt\n"));
    EXPECT_EQ(read_file(pc + "/fine.txt"), "fine");
    EXPECT_FALSE(file_exists(pc + "/C:x.txt"));
    EXPECT_FALSE(file_exists(pc + "/a\\b.txt"));
    // The same for PC names on their way to the handheld.
    write_file(pc + "/out/x\\y.txt", "escape");
    write_file(pc + "/out/D:z.txt", "drive");
    write_file(pc + "/out/ok.txt", "ok");
    result = from_command_file("mput out\n");
    EXPECT_THAT(result.err, HasSubstr(pc + "/out/x\\y.txt\n")) << result.err;
    EXPECT_THAT(result.err, HasSubstr(pc + "/out/D:z.txt\n"));
    EXPECT_EQ(read_file(drive_path("ok.txt")), "ok");
    EXPECT_FALSE(file_exists(root + "/D/z.txt"));
}

TEST_F(Copy, ALongNameWithoutADotIsAskedForWithOneAndCopiedUnderItsOwnName) {
    std::string name(255, 'L');
    write_file(drive_path(name), "long");
    program_result result = in_pc("mget *\ny\n");
    EXPECT_THAT(result.out, HasSubstr("Get \"" + name + ".\" (y/n/q)?"));
    EXPECT_EQ(read_file(pc + "/" + name), "long");
}

TEST_F(Copy, NamesTheHandheldCodePageCannotHoldAreRefused) {
    write_file(pc + "/\xD0\x9F\xD1\x80\xD0\xB8.txt", "cyrillic");
    program_result result = in_pc("mkdir \xD0\x9F\xD1\x80\xD0\xB8\nput \xD0\x9F\xD1\x80\xD0\xB8.txt\nprompt off\nmput *.txt\n");
    EXPECT_EQ(count_of(result.out, "Program error \"123\"."), 3u) << result.out;
    EXPECT_FALSE(file_exists(drive_path("\xD0\x9F\xD1\x80\xD0\xB8")));
    EXPECT_FALSE(file_exists(drive_path("???.txt")));
    EXPECT_FALSE(file_exists(drive_path("??????.txt")));
}

TEST_F(Copy, AHandheldNameThePcCodePageCannotHoldIsNotCopiedUnderAnotherName) {
    write_file(drive_path("Caf\xC3\xA9.txt"), "8-bit");
    write_file(drive_path("plain.txt"), "plain");
    // An ASCII locale on the PC: the letter has no place in its names.
    program_result result = from_command_file("mget *.txt\n", {"LC_ALL=C"});
    EXPECT_THAT(result.out, HasSubstr("Program error \"123\".")) << result.out;
    EXPECT_EQ(read_file(pc + "/plain.txt"), "plain");
    EXPECT_FALSE(file_exists(pc + "/Caf?.txt"));
}

TEST_F(Copy, RenRenamesWithBothNamesJoinedAndNeedsExactlyTwo) {
    write_file(drive_path("Docs/Old.txt"), "x");
    program_result result = in_pc("ren Docs\\Old.txt Docs\\New.txt\nren Docs\\New.txt\nren Missing.txt X.txt\n");
    EXPECT_TRUE(file_exists(drive_path("Docs/New.txt")));
    EXPECT_FALSE(file_exists(drive_path("Docs/Old.txt")));
    EXPECT_EQ(count_of(result.out, "Program error"), 1u);
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\Missing.txt\n")) << result.err;
}

// The Sibo family takes handheld names in capitals: the words that name
// handheld files are upper-cased, the PC names keep their case.
class SiboCopy : public SiboTavrixTest {};

// The result of mget without prompting (as in a command file) is that of
// its last file. The command loop goes on after either, so the handler is
// called here, in this process, against an emulated handheld.
TEST(MgetResult, WithoutPromptingItIsTheLastFilesResult) {
    std::string root = make_temp_handheld();
    std::string pc = make_temp_dir("tavpc");
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
        write_file(root + "/C/" + name, name);
    ASSERT_EQ(link_open_port(root.c_str(), 115200), 0);
    ASSERT_EQ(link_start(), 0);
    ASSERT_EQ(link_connect(), 0);
    int saved_prompting = prompting;
    prompting = 0;
    strcpy(psion_dir, "C:\\");
    snprintf(local_dir, sizeof local_dir, "%s", pc.c_str());
    struct result_case {
        const char *faults;
        int result;
    };
    const result_case cases[] = {
        {"link_copy_from_psion=20/-21*1+2", LINK_ERROR_PSION},  // the last file fails
        {"link_copy_from_psion=20/-21*1+1", 0},                 // a later file succeeds
        {"", 0},
    };
    for (const result_case &c : cases) {
        setenv("TAVLNK_FAULTS", c.faults, 1);
        char command[] = "mget";
        char pattern[] = "*.TXT";
        char *words[] = {command, pattern};
        EXPECT_EQ(handle_mget(2, words), c.result) << c.faults;
        link_channels[link_file_channel].last_error = 0;
    }
    unsetenv("TAVLNK_FAULTS");
    prompting = saved_prompting;
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
    link_disconnect();
    link_close_port();
    remove_tree(pc);
    remove_tree(root);
}

TEST_F(SiboCopy, HandheldNamesAreUpperCasedAndPcNamesKeepTheirCase) {
    write_file(root + "/M/NOTES.TXT", "notes");
    std::string pc = make_temp_dir("tavpc");
    write_file(pc + "/Local.txt", "local");
    program_result result = session("get notes.txt Mixed.txt\nput Local.txt copy.txt\nren copy.txt moved.txt\n", {}, pc);
    EXPECT_EQ(read_file(pc + "/Mixed.txt"), "notes");
    EXPECT_THAT(result.out, HasSubstr("Copying M:\\NOTES.TXT->" + pc + "/Mixed.txt\n")) << result.out;
    EXPECT_EQ(read_file(root + "/M/MOVED.TXT"), "local");
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    remove_tree(pc);
}

}  // namespace
