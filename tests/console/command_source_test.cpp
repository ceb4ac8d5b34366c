// Where commands come from: command files (on the command line and with "@"),
// piped standard input, over-long lines, "!" and the setting commands.
#include <string>

#include "tavrix_run.h"

namespace {

using CommandSource = TavrixTest;

TEST_F(CommandSource, ACommandFileRunsItsLinesWithBannerAndWithoutPause) {
    write_file(root + "/cmds.txt", "echo one\n\n   \nrem anything at all\n; too\necho two\r\n");
    program_result result = run({"@" + root + "/cmds.txt"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("FTP like interface started."), std::string::npos);
    EXPECT_NE(result.out.find("one\n\r"), std::string::npos);
    EXPECT_NE(result.out.find("two\n\r"), std::string::npos);
    EXPECT_EQ(result.out.find("Unknown or bad command"), std::string::npos);
    EXPECT_EQ(result.out.find("Press any key"), std::string::npos);
}

TEST_F(CommandSource, AfterTheCommandFileTheKeyboardTakesOverWithPromptingStillOff) {
    write_file(drive_path("A.TXT"), "a");
    write_file(root + "/cmds", "echo infile\n");
    program_result result = run({"@" + root + "/cmds"}, "del *.TXT\nbye\n");
    EXPECT_NE(result.out.find("infile"), std::string::npos);
    EXPECT_NE(result.out.find("C:\\A.TXT deleted\r\n"), std::string::npos);  // no question asked
    EXPECT_EQ(result.out.find("(y/n/q)?"), std::string::npos);
}

TEST_F(CommandSource, AnAtCommandAtThePromptReadsTheFileThenReturnsToTheKeyboard) {
    write_file(root + "/Cmds.TXT", "echo infile\nECHO second\n");  // the PC name keeps its case
    program_result result = session("@" + root + "/Cmds.TXT\necho after\n");
    size_t first = result.out.find("infile\n\r");
    size_t second = result.out.find("second\n\r");
    size_t after = result.out.find("after\n\r");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, after);
}

TEST_F(CommandSource, AMissingCommandFileShowsFileNotFoundAndInputGoesOn) {
    std::string missing = root + "/missing.txt";
    program_result result = session("@" + missing + "\necho still here\nbye\n");
    EXPECT_NE(result.out.find("Program error \"File not found\"."), std::string::npos);
    EXPECT_NE(result.err.find("File not found " + missing + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("still here"), std::string::npos);
    // A directory is no command file either.
    result = session("@" + root + "\necho still here\n");
    EXPECT_NE(result.out.find("Program error \"File not found\"."), std::string::npos);
    EXPECT_NE(result.err.find("File not found " + root + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("still here"), std::string::npos);
}

TEST_F(CommandSource, AnAtCommandInsideACommandFileIsNotFollowed) {
    write_file(root + "/inner", "echo inner\n");
    write_file(root + "/outer", "@" + root + "/inner\necho outer\n");
    program_result result = run({"@" + root + "/outer"});
    EXPECT_NE(result.out.find("outer\n\r"), std::string::npos);
    EXPECT_EQ(result.out.find("inner\n\r"), std::string::npos);
}

TEST_F(CommandSource, AnOverLongLineIsIgnoredWithAMessageAndItsTailNeverRuns) {
    // 253 characters fit; the tail would read as a command of its own.
    std::string head = "echo " + std::string(248, 'a');
    write_file(root + "/long", head + "echo tail\necho " + std::string(248, 'b') + "\necho next\n");
    program_result result = run({"@" + root + "/long"});
    EXPECT_NE(result.out.find("Command line longer than 253 characters ignored: \"echo aaa"), std::string::npos);
    EXPECT_EQ(result.out.find("tail\n\r"), std::string::npos);
    EXPECT_EQ(result.out.find(std::string(248, 'a') + "\n\r"), std::string::npos);
    EXPECT_NE(result.out.find(std::string(248, 'b') + "\n\r"), std::string::npos);  // exactly 253: runs
    EXPECT_NE(result.out.find("next\n\r"), std::string::npos);
    result = session("echo " + std::string(250, 'c') + "echo piped\necho after\n");
    EXPECT_NE(result.out.find("Command line longer than 254 characters ignored"), std::string::npos);
    EXPECT_EQ(result.out.find("piped\n\r"), std::string::npos);
    EXPECT_NE(result.out.find("after\n\r"), std::string::npos);
}

TEST_F(CommandSource, PipedInputRunsEachLineAndEndsLikeByeAtItsEnd) {
    write_file(drive_path("NOTE.TXT"), "abc");
    program_result result = session("dir\npwd\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("PSION::C:\\> dir\n\r"), std::string::npos);
    EXPECT_NE(result.out.find("NOTE.TXT"), std::string::npos);
    EXPECT_NE(result.out.find("Psion dir: \"C:\\\"\r\n"), std::string::npos);
    EXPECT_EQ(result.out.find("Press any key"), std::string::npos);
}

TEST_F(CommandSource, UnknownWordsShowTheHelpListAndHelpShowsItPlain) {
    program_result result = session("frobnicate\nHELP\n?\n");
    EXPECT_EQ(count_of(result.out, "Unknown or bad command\r\n"), 1u);
    EXPECT_EQ(count_of(result.out, "List of available commands\n"), 3u);
    EXPECT_EQ(count_of(result.out, "  @<cmdfile>\n  bye\n"), 3u);
}

TEST_F(CommandSource, BangRunsTheTextAfterItAsTyped) {
    std::string marker = root + "/Out Put";
    program_result result = session("!printf '%s|' \"A  b\" >'" + marker + "'\n");
    EXPECT_EQ(read_file(marker), "A  b|");
    // Two words: "!" alone and the command behind a blank.
    result = session("! printf x >'" + marker + "'\n");
    EXPECT_EQ(read_file(marker), "x");
}

TEST_F(CommandSource, LinesEndedWithCarriageReturnAndLineFeedLoseBoth) {
    // Command files written on DOS-like systems: "!" must not get the carriage return.
    std::string marker = root + "/marker";
    std::string full = "echo " + std::string(248, 'f');  // 253 characters before the line end
    write_file(root + "/dos", "!touch '" + marker + "'\r\n" + full + "\r\necho cr\ralone\r\n");
    program_result result = run({"@" + root + "/dos"});
    EXPECT_TRUE(file_exists(marker));
    EXPECT_FALSE(file_exists(marker + "\r"));
    EXPECT_NE(result.out.find(std::string(248, 'f') + "\n\r"), std::string::npos);
    EXPECT_EQ(result.out.find("longer than"), std::string::npos);
    EXPECT_NE(result.out.find("cralone\n\r"), std::string::npos);  // a carriage return inside a line separates words
    result = session("!touch '" + marker + "2'\r\n");
    EXPECT_TRUE(file_exists(marker + "2"));
}

TEST_F(CommandSource, BangOnTheCommandLineJoinsItsWordsUnconverted) {
    std::string marker = root + "/MixedCase";
    program_result result = run({"!touch", marker});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(file_exists(marker));
}

TEST_F(CommandSource, SettingCommandsShowTheirNewState) {
    program_result result =
        session("resp Q\nresp\nprompt\nprompt ON\nprompt maybe\nprompt off\nsnumb\nsnumb on\ncls\n");
    EXPECT_EQ(count_of(result.out, "Default response for prompting is now 'q'\r\n"), 2u);
    EXPECT_NE(result.out.find("Prompting is now \"off\"\r\nPSION"), std::string::npos);
    EXPECT_EQ(count_of(result.out, "Prompting is now \"on\"\r\n"), 2u);
    EXPECT_EQ(count_of(result.out, "Prompting is now \"off\"\r\n"), 2u);
    EXPECT_NE(result.out.find("Serial number sensitive backup is now \"off\"\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("Serial number sensitive backup is now \"on\"\r\n"), std::string::npos);
    std::string cleared;
    for (int i = 0; i < 26; ++i)
        cleared += "\n\r";
    EXPECT_NE(result.out.find("cls\n\r" + cleared + "PSION"), std::string::npos);
}

TEST_F(CommandSource, QuotesKeepBlanksAndATrailingQuoteIsHarmless) {
    program_result result = session("echo \"a b\" c\necho \"\nECHO x\"y\n");
    EXPECT_NE(result.out.find("a bc\n\r"), std::string::npos);
    EXPECT_NE(result.out.find("x\"y\n\r"), std::string::npos);
}

}  // namespace
