// Directory commands against the emulated handheld: pwd, cd and the drive
// words, lcd, mkdir, rmdir, devs, and paths too long for their buffers.
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using DirectoryCommands = TavrixTest;
using SiboDirectoryCommands = SiboTavrixTest;

// The lowercase name finds the Documents folder, and the prompt and pwd show the handheld's
// spelling; a bare cd returns to the drive root, which the prompt printed before the second pwd
// shows.
TEST_F(DirectoryCommands, CdFollowsTheHandheldAndShowsItInThePrompt) {
    write_file(drive_path("Documents/Letter.txt"), "x");
    program_result result = session("cd documents\npwd\ncd\npwd\n");
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\Documents\\> "));
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\Documents\\\"\n"));
    EXPECT_THAT(result.out, HasSubstr("cd\nPSION::C:\\> pwd"));  // cd alone: back to C:\ .
}

// The handheld's refusal is printed as an error, with the missing name on stderr, yet the session
// goes on and the later pwd still reports the directory entered first.
TEST_F(DirectoryCommands, ARefusedCdKeepsTheOldDirectoryAndIsNoFailure) {
    write_file(drive_path("Documents/Letter.txt"), "x");
    program_result result = session("cd Documents\ncd Nowhere\npwd\n");
    EXPECT_THAT(result.out, HasSubstr("Program error \"Psion returns error\".\nPsion error   \"Path not found\"."));
    EXPECT_THAT(result.out, HasSubstr("Keeping original directory \"C:\\Documents\\\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\Documents\\\"\n"));
    EXPECT_THAT(result.err, HasSubstr("Path not found Nowhere\n"));
}

// Drive words are taken in either case and change the drive just as cd would.
TEST_F(DirectoryCommands, DriveWordsActAsCdToTheDrive) {
    program_result result = session("d:\npwd\nC:\npwd\n");
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"D:\\\"\n"));
    EXPECT_THAT(result.out, HasSubstr("PSION::D:\\> "));
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\\"\n"));
}

// mkdir stores the name upper-cased under M, and the root is reported twice: once by the first pwd
// and again after the bare cd.
TEST_F(SiboDirectoryCommands, TheSiboFamilyStartsOnMAndUpperCasesHandheldNames) {
    program_result result = session("mkdir lower\npwd\ncd lower\ncd\npwd\n");
    EXPECT_THAT(result.out, HasSubstr("PSION::M:\\> "));
    EXPECT_TRUE(file_exists(root + "/M/LOWER"));
    EXPECT_THAT(result.out, HasSubstr("PSION::M:\\LOWER\\> "));
    EXPECT_EQ(count_of(result.out, "Psion dir: \"M:\\\"\n"), 2u);
}

// realpath is compared because the program reports the resolved path of the temporary folder, not
// the typed one.
TEST_F(SiboDirectoryCommands, PcPathsKeepTheirCaseOnTheSiboFamily) {
    std::string pc_dir = make_temp_dir("Mixed.Case");
    program_result result = session("lcd " + pc_dir + "\npwd\n");
    EXPECT_THAT(result.out, Not(HasSubstr("No such directory")));
    char *real = realpath(pc_dir.c_str(), nullptr);
    EXPECT_THAT(result.out, HasSubstr("Local dir: \"" + std::string(real) + "\"\n"));
    free(real);
    remove_tree(pc_dir);
    // Nor do the text of "!" and the name of a command file.
    write_file(root + "/Cmds.Txt", "echo from file\n");
    result = session("!touch '" + root + "/Made.Here'\n@" + root + "/Cmds.Txt\n");
    EXPECT_TRUE(file_exists(root + "/Made.Here"));
    EXPECT_THAT(result.out, HasSubstr("fromfile\n"));
}

// The second lcd names a missing folder, so the first lcd's directory stays and is reported,
// resolved through realpath.
TEST_F(DirectoryCommands, LcdChangesThePcDirectoryOrKeepsIt) {
    std::string pc_dir = make_temp_dir("lcd");
    char *real = realpath(pc_dir.c_str(), nullptr);
    std::string real_dir = real;
    free(real);
    program_result result = session("lcd " + pc_dir + "\nlcd " + pc_dir + "/missing\npwd\n");
    EXPECT_THAT(result.out, HasSubstr("No such directory\nKeeping original directory \"" + real_dir + "\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Local dir: \"" + real_dir + "\"\n"));
    remove_tree(pc_dir);
}

TEST_F(DirectoryCommands, APcDirectoryLongerThan259CharactersIsKeptWhole) {
    std::string deep = make_temp_dir("deep");
    std::string path = deep;
    // Each step adds a slash and 60 letters, 61 characters, so the loop stops only past 400, well
    // beyond 259.
    while (path.size() < 400)
        path += "/" + std::string(60, 'd');
    ASSERT_TRUE(write_file(path + "/.keep", ""));
    program_result result = session("pwd\n", {}, path);
    char *real = realpath(path.c_str(), nullptr);
    EXPECT_THAT(result.out, HasSubstr("Local dir: \"" + std::string(real) + "\"\n"));
    free(real);
    remove_tree(deep);
}

// Of the five commands, only the second mkdir Box and the second rmdir Box reach a handheld error;
// the bare mkdir adds none to the count of two.
TEST_F(DirectoryCommands, MkdirAndRmdirWorkOnTheJoinedPathAndReportFailures) {
    program_result result = session("mkdir\nmkdir Box\nmkdir Box\nrmdir Box\nrmdir Box\n");
    EXPECT_FALSE(file_exists(drive_path("Box")));
    EXPECT_EQ(count_of(result.out, "Program error \"Psion returns error\"."), 2u);
    EXPECT_THAT(result.err, HasSubstr("File already exists C:\\Box\n"));
}

TEST_F(DirectoryCommands, APathTooLongForItsBufferIsRefusedNeverCut) {
    std::string name(300, 'N');
    program_result result = session("mkdir " + name.substr(0, 240) + "\ncd " + name.substr(0, 240) +
                                    "\nmkdir " + std::string(30, 'X') + "\npwd\n");
    // 240 characters fit: C:\ and the name. Below it, 30 more do not.
    EXPECT_TRUE(file_exists(drive_path(name.substr(0, 240))));
    // The over-long path is reported with the code 206 rather than sent to the handheld.
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\".\n"));
    // The refused name is echoed on stderr, preceded by a space.
    EXPECT_THAT(result.err, HasSubstr(" " + std::string(30, 'X') + "\n"));
    // A cut to 259 characters would leave 15 of the 30 letters: 3 for C:\, 240 for the folder, 1
    // backslash, then 15. No such folder may appear.
    std::string created_below = drive_path(name.substr(0, 240) + "/" + std::string(15, 'X'));
    EXPECT_FALSE(file_exists(created_below));
}

TEST_F(DirectoryCommands, APathThatGrowsPastItsBufferInTheHandheldsCodePageIsRefused) {
    // Latin-1 on the PC, UTF-8 on the handheld: each accented letter takes two bytes there.
    std::string folder(100, 'a');
    std::string cut_name;
    // After C:\, the 100-letter folder and a backslash, 155 of 259 bytes remain, room for 77 whole
    // two-byte letters; the typed 80 need 160.
    for (int i = 0; i < 77; ++i)
        cut_name += "\xC3\xA9";  // what is left of the name once cut to 259 bytes
    write_file(drive_path(folder + "/" + cut_name), "keep");
    std::string typed = "del " + folder + "\\" + std::string(80, '\xE9') + "\n";
    // The PC locale reads each typed byte as one Latin-1 letter, and the handheld code page turns
    // each into two bytes.
    program_result result = session(typed, {"LC_ALL=en_US.ISO-8859-1", "TAVCP=IBM-1208"});
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\"."));
    EXPECT_TRUE(file_exists(drive_path(folder + "/" + cut_name)));  // no other file was deleted
    // The same over-long name given to cd is refused, and the directory stays in the folder.
    result = session("cd " + folder + "\ncd " + std::string(80, '\xE9') + "\npwd\n",
                     {"LC_ALL=en_US.ISO-8859-1", "TAVCP=IBM-1208"});
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\" + folder + "\\\"\n"));
}

TEST_F(DirectoryCommands, DevsListsEveryDriveThatAnswers) {
    // The file makes an E folder, so a third drive answers besides C and D.
    write_file(root + "/E/.keep", "");
    program_result result = session("devs\n");
    EXPECT_THAT(result.out, HasSubstr("Total 3 drive(s)\n"));
    EXPECT_THAT(result.out, HasSubstr("\nC: "));
    EXPECT_THAT(result.out, HasSubstr("\nD: "));
    EXPECT_THAT(result.out, HasSubstr("\nE: "));
    // The injected fault makes the C query fail once; the total stays 3, while the C line and any
    // error message are left out.
    result = session("devs\n", {"TAVLNK_FAULTS=query_volume=20/-18*1"});
    EXPECT_THAT(result.out, HasSubstr("Total 3 drive(s)\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("\nC: ")));  // skipped without a message
    EXPECT_THAT(result.out, HasSubstr("\nD: "));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
}

}  // namespace
