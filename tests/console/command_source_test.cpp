// Where commands come from: command files (on the command line and with "@"),
// piped standard input, over-long lines, "!" and the setting commands.
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using CommandSource = TavrixTest;

// Blank lines, lines of blanks, rem lines and ";" lines must all pass without an unknown-command
// message; the banner appears but no key is awaited.
TEST_F(CommandSource, ACommandFileRunsItsLinesWithBannerAndWithoutPause) {
    write_file(root + "/cmds.txt", "echo one\n\n   \nrem anything at all\n; too\necho two\n");
    program_result result = run({"@" + root + "/cmds.txt"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("FTP like interface started."));
    EXPECT_THAT(result.out, HasSubstr("one\n"));
    EXPECT_THAT(result.out, HasSubstr("two\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Unknown or bad command")));
    EXPECT_THAT(result.out, Not(HasSubstr("Press any key")));
}

// The delete needs no answer once the file has ended, so turning prompting off for the command
// file lasts into the keyboard input that follows.
TEST_F(CommandSource, AfterTheCommandFileTheKeyboardTakesOverWithPromptingStillOff) {
    write_file(drive_path("A.TXT"), "a");
    write_file(root + "/cmds", "echo infile\n");
    program_result result = run({"@" + root + "/cmds"}, "del *.TXT\nbye\n");
    EXPECT_THAT(result.out, HasSubstr("infile"));
    EXPECT_THAT(result.out, HasSubstr("C:\\A.TXT deleted\n"));  // no question asked
    EXPECT_THAT(result.out, Not(HasSubstr("(y/n/q)?")));
}

// The three positions must rise, so the file's lines run in order before the next typed line; the
// upper-case ECHO runs too.
TEST_F(CommandSource, AnAtCommandAtThePromptReadsTheFileThenReturnsToTheKeyboard) {
    write_file(root + "/Cmds.TXT", "echo infile\nECHO second\n");  // the PC name keeps its case
    program_result result = session("@" + root + "/Cmds.TXT\necho after\n");
    size_t first = result.out.find("infile\n");
    size_t second = result.out.find("second\n");
    size_t after = result.out.find("after\n");
    ASSERT_NE(first, std::string::npos) << result.out;
    ASSERT_NE(second, std::string::npos) << result.out;
    ASSERT_NE(after, std::string::npos) << result.out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, after);
}

// The message goes to standard output and the path to standard error, and reading carries on with
// the next line.
TEST_F(CommandSource, AMissingCommandFileShowsFileNotFoundAndInputGoesOn) {
    std::string missing = root + "/missing.txt";
    program_result result = session("@" + missing + "\necho still here\nbye\n");
    EXPECT_THAT(result.out, HasSubstr("Program error \"File not found\"."));
    EXPECT_THAT(result.err, HasSubstr("File not found " + missing + "\n"));
    EXPECT_THAT(result.out, HasSubstr("still here"));
    // A directory is no command file either.
    result = session("@" + root + "\necho still here\n");
    EXPECT_THAT(result.out, HasSubstr("Program error \"File not found\"."));
    EXPECT_THAT(result.err, HasSubstr("File not found " + root + "\n"));
    EXPECT_THAT(result.out, HasSubstr("still here"));
}

// Only "inner\n" is checked as absent, since the echoed path of the inner file contains the word
// inner.
TEST_F(CommandSource, AnAtCommandInsideACommandFileIsNotFollowed) {
    write_file(root + "/inner", "echo inner\n");
    write_file(root + "/outer", "@" + root + "/inner\necho outer\n");
    program_result result = run({"@" + root + "/outer"});
    EXPECT_THAT(result.out, HasSubstr("outer\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("inner\n")));
}

// The first file line is 5 + 248 = 253 characters plus "echo tail", 262 in all, so it is dropped
// whole. The "b" line is exactly 253 and runs. Piped input allows 254: "echo " + 250 + "echo
// piped" is 265 and is dropped.
TEST_F(CommandSource, AnOverLongLineIsIgnoredWithAMessageAndItsTailNeverRuns) {
    // 253 characters fit; the tail would read as a command of its own.
    std::string head = "echo " + std::string(248, 'a');
    write_file(root + "/long", head + "echo tail\necho " + std::string(248, 'b') + "\necho next\n");
    program_result result = run({"@" + root + "/long"});
    EXPECT_THAT(result.out, HasSubstr("Command line longer than 253 characters ignored: \"echo aaa"));
    EXPECT_THAT(result.out, Not(HasSubstr("tail\n")));
    EXPECT_THAT(result.out, Not(HasSubstr(std::string(248, 'a') + "\n")));
    EXPECT_THAT(result.out, HasSubstr(std::string(248, 'b') + "\n"));  // exactly 253: runs
    EXPECT_THAT(result.out, HasSubstr("next\n"));
    result = session("echo " + std::string(250, 'c') + "echo piped\necho after\n");
    EXPECT_THAT(result.out, HasSubstr("Command line longer than 254 characters ignored"));
    EXPECT_THAT(result.out, Not(HasSubstr("piped\n")));
    EXPECT_THAT(result.out, HasSubstr("after\n"));
}

// End of input finishes with exit code 0 and no key wait; the prompt shows each command after it.
TEST_F(CommandSource, PipedInputRunsEachLineAndEndsLikeByeAtItsEnd) {
    write_file(drive_path("NOTE.TXT"), "abc");
    program_result result = session("dir\npwd\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\> dir\n"));
    EXPECT_THAT(result.out, HasSubstr("NOTE.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\\"\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Press any key")));
}

// Only the unknown word brings the error line, yet all three show the list, so the list counts 3
// and the error 1.
TEST_F(CommandSource, UnknownWordsShowTheHelpListAndHelpShowsItPlain) {
    program_result result = session("frobnicate\nHELP\n?\n");
    EXPECT_EQ(count_of(result.out, "Unknown or bad command\n"), 1u);
    EXPECT_EQ(count_of(result.out, "List of available commands\n"), 3u);
    EXPECT_EQ(count_of(result.out, "  @<cmdfile>\n  bye\n"), 3u);
}

// The quotes and the two blanks reach the shell unchanged, so printf writes "A  b|".
TEST_F(CommandSource, BangRunsTheTextAfterItAsTyped) {
    std::string marker = root + "/Out Put";
    program_result result = session("!printf '%s|' \"A  b\" >'" + marker + "'\n");
    EXPECT_EQ(read_file(marker), "A  b|");
    // Two words: "!" alone and the command behind a blank.
    result = session("! printf x >'" + marker + "'\n");
    EXPECT_EQ(read_file(marker), "x");
}

// The "f" line is 253 characters before its CR LF and draws no "longer than" message, so the
// carriage return is not counted. The marker must exist without a trailing "\r".
TEST_F(CommandSource, LinesEndedWithCarriageReturnAndLineFeedLoseBoth) {
    // Command files written on DOS-like systems: "!" must not get the carriage return.
    std::string marker = root + "/marker";
    std::string full = "echo " + std::string(248, 'f');  // 253 characters before the line end
    write_file(root + "/dos", "!touch '" + marker + "'\n" + full + "\necho cr\ralone\n");
    program_result result = run({"@" + root + "/dos"});
    EXPECT_TRUE(file_exists(marker));
    EXPECT_FALSE(file_exists(marker + "\r"));
    EXPECT_THAT(result.out, HasSubstr(std::string(248, 'f') + "\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("longer than")));
    EXPECT_THAT(result.out, HasSubstr("cralone\n"));  // a carriage return inside a line separates words
    result = session("!touch '" + marker + "2'\n");
    EXPECT_TRUE(file_exists(marker + "2"));
}

// The words "!touch" and the path arrive apart and are joined; the name keeps its mixed case.
TEST_F(CommandSource, BangOnTheCommandLineJoinsItsWordsUnconverted) {
    std::string marker = root + "/MixedCase";
    program_result result = run({"!touch", marker});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(file_exists(marker));
}

// The response is shown lower-cased, for both "resp Q" and the bare "resp"; cls prints 26 line
// feeds before the next prompt.
TEST_F(CommandSource, SettingCommandsShowTheirNewState) {
    program_result result =
        session("resp Q\nresp\nprompt\nprompt ON\nprompt maybe\nprompt off\nsnumb\nsnumb on\ncls\n");
    EXPECT_EQ(count_of(result.out, "Default response for prompting is now 'q'\n"), 2u);
    EXPECT_THAT(result.out, HasSubstr("Prompting is now \"off\"\nPSION"));
    EXPECT_EQ(count_of(result.out, "Prompting is now \"on\"\n"), 2u);
    EXPECT_EQ(count_of(result.out, "Prompting is now \"off\"\n"), 2u);
    EXPECT_THAT(result.out, HasSubstr("Serial number sensitive backup is now \"off\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Serial number sensitive backup is now \"on\"\n"));
    std::string cleared;
    for (int i = 0; i < 26; ++i)
        cleared += "\n";
    EXPECT_THAT(result.out, HasSubstr("cls\n" + cleared + "PSION"));
}

// Quoted words keep their blanks and echo joins words without one, giving "a bc"; a lone quote
// ends nothing wrongly, and a quote inside a word stays as written.
TEST_F(CommandSource, QuotesKeepBlanksAndATrailingQuoteIsHarmless) {
    program_result result = session("echo \"a b\" c\necho \"\nECHO x\"y\n");
    EXPECT_THAT(result.out, HasSubstr("a bc\n"));
    EXPECT_THAT(result.out, HasSubstr("x\"y\n"));
}

}  // namespace
