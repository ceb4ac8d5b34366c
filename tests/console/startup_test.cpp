// tavrix start-up as a user meets it: banner and connection lines, one-shot
// commands, options, the version check, failing start-up steps with their
// exit statuses and the final pause.
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using Startup = TavrixTest;

// The piped input makes this an interactive session. TAVCOM points at root, so the connection
// lines name root as the port. The tavrix_env helper leaves TAVBAUD empty, so 115200 is the speed
// shown when none is given.
TEST_F(Startup, AnInteractiveSessionShowsBannerConnectionAndPromptAndEndsWithoutPause) {
    program_result result = session("bye\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("FTP like interface started. Type \"?\" for help.\n"));
    EXPECT_THAT(result.out, HasSubstr("\nSerial port " + root + ", baud 115200\n"));
    EXPECT_THAT(result.out, HasSubstr("Connected. Serial port " + root + ", baud 115200\n"));
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\> "));
    EXPECT_THAT(result.out, Not(HasSubstr("Press any key")));
}

TEST_F(Startup, AOneShotCommandRunsWithoutBannerConnectionLinesOrPause) {
    // The file goes under root/C, which is what the handheld lists as C:\, so the one-shot dir
    // must show it.
    write_file(drive_path("NOTE.TXT"), "abc");
    program_result result = run({"dir"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, Not(HasSubstr("FTP like")));
    EXPECT_THAT(result.out, Not(HasSubstr("Connected.")));
    EXPECT_THAT(result.out, Not(HasSubstr("PSION::")));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.*\n\n"));
    EXPECT_THAT(result.out, HasSubstr("NOTE.TXT"));
}

TEST_F(Startup, AFailingOneShotCommandStillEndsWithZeroAfterConnecting) {
    // The connection succeeds and only the command fails, so the error is printed but the exit
    // status stays 0.
    program_result result = run({"dir", "NOSUCHDIR"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Program error \"Psion returns error\"."));
    EXPECT_THAT(result.out, Not(HasSubstr("Press any key")));
}

TEST_F(Startup, ACommandFileWithACommandWordRunsOnlyTheWord) {
    write_file(root + "/cmds", "echo fromfile\n");
    // When a command word is given, the @file argument is not read, so "fromfile" must never
    // appear.
    program_result result = run({"echo", "word", "@" + root + "/cmds"});
    EXPECT_THAT(result.out, HasSubstr("word\n"));  // echo's text is no handheld name: as typed
    EXPECT_THAT(result.out, Not(HasSubstr("fromfile")));
}

TEST_F(Startup, CommandLineWordsUpperCaseHandheldNamesOnly) {
    std::string pc_dir = make_temp_dir("Mixed.Case");
    // LCD takes a PC path, so its mixed-case name must stay as typed or the folder would not be
    // found. Both LCD and MkDir are spelled in mixed case, and both are still recognised as
    // commands.
    program_result result = run({"LCD", pc_dir});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, Not(HasSubstr("No such directory")));
    remove_tree(pc_dir);
    // MkDir names a handheld folder, so "newdir" is upper-cased and appears on the drive as
    // NEWDIR.
    result = run({"MkDir", "newdir"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(file_exists(drive_path("NEWDIR")));
}

TEST_F(Startup, WordsBeyondTheTenthAreIgnored) {
    // Twelve words are passed, but only ten are kept: echo and 1 to 9. Dropping 10 and 11 leaves
    // "123456789" straight before the newline.
    std::vector<std::string> words = {"echo", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    program_result result = run(words);
    EXPECT_THAT(result.out, HasSubstr("123456789\n"));
}

TEST_F(Startup, OptionsTakeTheirLetterInAnyCaseAndSkipOneSeparator) {
    struct option_case {
        std::string option;
        std::string shown;
    };
    // COM3 is a serial port (no ncpd here: the failure line names the port);
    // "COM" is no port name of ncpd's, and names no folder.
    for (const option_case &c : {option_case{"-C:3", "(port \"COM3\", backend ncpd)"},
                                 option_case{"-c:3", "(port \"COM3\", backend ncpd)"},
                                 option_case{"-c3", "emulated handheld; tried \"COM\"."}}) {
        // Both folders sit in the working directory, root. They are removed after each case so
        // every option starts from the same tree.
        write_file(root + "/COM3/C/.keep", "");
        write_file(root + "/COM/C/.keep", "");
        // TAVCOM is emptied so the option alone picks the port. The character after the option
        // letter is skipped whatever it is: "-c:3" gives COM3, while "-c3" drops the 3 and tries
        // "COM".
        program_result result = run({c.option, "-x"}, "bye\n", {"TAVCOM="}, root);
        ASSERT_TRUE(result.finished) << c.option;
        EXPECT_THAT(result.out, HasSubstr("Program error")) << c.option;
        EXPECT_THAT(result.out, HasSubstr(c.shown)) << c.option << result.out;
        EXPECT_NE(result.exit_code, 0) << c.option;
        remove_tree(root + "/COM3");
        remove_tree(root + "/COM");
    }
}

TEST_F(Startup, AnArgumentBeginningWithASlashIsAWordNotAnOption) {
    // A leading slash does not mark an option, so "/c:3" reaches the command reader as an unknown
    // command. The port stays the one TAVCOM names.
    program_result result = run({"/c:3"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);  // connected to TAVCOM, not to COM3
    EXPECT_THAT(result.out, HasSubstr("Unknown or bad command\n"));
}

TEST_F(Startup, APortNameOrCommandFileNameTooLongIsRefusedNotCut) {
    // A 300-character port name is refused as a whole: start-up fails with a nonzero status, and
    // no dir runs.
    program_result result = run({"dir"}, "", {"TAVCOM=" + root + "/" + std::string(300, 'p')});
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\"."));
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.out, Not(HasSubstr("Directory of")));
    std::string long_name = root + "/" + std::string(280, 'f');
    // A 280-character command file name gets the same refusal. The full name echoed on standard
    // error shows it was never shortened to an openable one.
    result = run({"@" + long_name});
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\"."));
    EXPECT_THAT(result.err, HasSubstr(long_name + "\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("File not found")));  // no cut name was opened
}

TEST_F(Startup, SpeedsComeFromTheEnvironmentAndTheLastOption) {
    // TAVBAUD is read past its leading blanks and plus sign, but the options come later. Of
    // -s:9600 and -b:19200, the last one given wins, so 19200 is shown.
    program_result result = run({"-s:9600", "-b:19200"}, "bye\n", {"TAVBAUD=  +4800"});
    EXPECT_THAT(result.out, HasSubstr("baud 19200\n"));
    // With no option, TAVBAUD is used. Its reading stops at the first non-digit, so "  +4800x"
    // still gives 4800.
    result = run({}, "bye\n", {"TAVBAUD=  +4800x"});
    EXPECT_THAT(result.out, HasSubstr("baud 4800\n"));
}

TEST_F(Startup, HelpOptionPrintsUsageAndTheHelpListAndEndsWithZero) {
    // -h prints its text and ends before connecting, so "Connected." must not appear.
    program_result result = run({"-h"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, StartsWith("Version 1.51\nUsage : tavrix [ftpcommand parameters] [-p] [-r] [-a] [-h] [-c:N] [-b:N] [@file]\n"));
    EXPECT_THAT(result.out, HasSubstr("        TAVCP=IBM-xxx - Psion's codepage name.\nList of available commands\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Unknown or bad command")));
    EXPECT_THAT(result.out, Not(HasSubstr("Connected.")));
}

TEST_F(Startup, AWrongLibraryVersionIsReportedAndNeverEndsWithSuccess) {
    // The fault makes the link library report 1.50. The mismatch must end with 255, never with 0.
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=version=1.50"});
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("\nSorry. Wrong TavLnk version. Should be :\n "));
    EXPECT_THAT(result.out, HasSubstr(".\nBut found version : 1.50\n"));
    EXPECT_EQ(result.exit_code, 255);
}

TEST_F(Startup, AFailedConnectionIsShownPausesAndEndsWithItsCode) {
    // With no input at all, the failed connect still pauses, and the fault's code 4 becomes the
    // exit status.
    program_result result = session("", {"TAVLNK_FAULTS=link_connect=4"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_THAT(result.out, HasSubstr("Program error \"I/O timeout. Check, is Psion on ?\"."));
    EXPECT_THAT(result.out, HasSubstr("\nPress any key to continue.\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Connected.")));
}

TEST_F(Startup, FailureCodesWhoseLowByteIsZeroDoNotEndWithSuccess) {
    // An exit status keeps only its low eight bits on POSIX, so 256 and 512 would read as 0. The
    // program must map them to a nonzero status.
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=link_start=256"});
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.exit_code, 0);
    result = run({"dir"}, "", {"TAVLNK_FAULTS=link_start_rpc=512"});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.out, Not(HasSubstr("Directory of")));  // the loop does not run
}

TEST_F(Startup, WithoutRpcSupportNoRpcStepRuns) {
    // -r turns RPC support off, so the faulted RPC start step is never reached and dir runs
    // normally.
    program_result result = run({"-r", "dir"}, "", {"TAVLNK_FAULTS=link_start_rpc=4"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Directory of"));
}

TEST_F(Startup, MissingLocaleTablesAreAWarningOnly) {
    // This fault code only costs the translation tables. The warning is printed, the connection
    // goes on, and the exit status stays 0.
    program_result result = session("bye\n", {"TAVLNK_FAULTS=link_open_port=26"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Program error \"Unable to find locale tables\"."));
    EXPECT_THAT(result.out, HasSubstr("\aWarning !!!. No national language translation.\n"));
    EXPECT_THAT(result.out, HasSubstr("Connected."));
}

// A code page whose text can hold a zero byte would cut every name short
// (all of them "?"): both programs refuse it at start, before any command.
TEST_F(Startup, ACodePageWhoseTextCanHoldAZeroByteIsRefusedAtStart) {
    write_file(drive_path("keep.txt"), "kept");
    for (const char *code_page : {"IBM-1200", "UTF-16", "UCS-4"}) {
        SCOPED_TRACE(code_page);
        // The del and put commands would change the drive. keep.txt surviving proves that no
        // command ran after the refusal.
        program_result result = session("del keep.txt\nput x.txt\n", {std::string("TAVCP=") + code_page});
        ASSERT_TRUE(result.finished);
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.out, HasSubstr("Code page " + std::string(code_page) +
                                          " cannot be used: its text can hold a zero byte."));
        EXPECT_THAT(result.out, Not(HasSubstr("Connected.")));
        EXPECT_TRUE(file_exists(drive_path("keep.txt")));
        // The spooler program is checked against the same code page. The "q" input would end it if
        // it did start, so a nonzero status with the message shows that it refused the code page.
        program_result spooler = run_program({.path = TAVSPL_PATH,
                                              .env = tavrix_env(root, {std::string("TAVCP=") + code_page}),
                                              .input = "q",
                                              .timeout_ms = 20000});
        ASSERT_TRUE(spooler.finished);
        EXPECT_NE(spooler.exit_code, 0);
        EXPECT_THAT(spooler.out, HasSubstr("cannot be used: its text can hold a zero byte.")) << spooler.out;
    }
}

TEST_F(Startup, AFailedAutobaudDetectionIsShownAndIsNotASuccess) {
    // -a adds the autobaud step before connecting. Its fault code, 22, becomes the exit status,
    // and the command loop never starts.
    program_result result = run({"-a", "dir"}, "", {"TAVLNK_FAULTS=link_detect_baud=22"});
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Autobaud detection...\n"));
    EXPECT_THAT(result.out, HasSubstr("Program error \"Can not auto-detect serial port baudrate\"."));
    EXPECT_EQ(result.exit_code, 22);
    EXPECT_THAT(result.out, Not(HasSubstr("Directory of")));
}

TEST_F(Startup, AFatalCommandResultEndsTheLoopWithZeroAndAPause) {
    // "Break connection" ends the command loop at once, so the following echo never runs. The
    // session still pauses and ends with 0.
    program_result result = session("dir\necho never\n", {"TAVLNK_FAULTS=link_list_dir=6"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Program error \"Break connection\"."));
    EXPECT_THAT(result.out, Not(HasSubstr("never")));
    EXPECT_THAT(result.out, HasSubstr("Press any key to continue."));
}

}  // namespace
