// tavrix start-up as a user meets it: banner and connection lines, one-shot
// commands, options, the version check, failing start-up steps with their
// exit statuses and the final pause.
#include <string>

#include "tavrix_run.h"

namespace {

using Startup = TavrixTest;

TEST_F(Startup, AnInteractiveSessionShowsBannerConnectionAndPromptAndEndsWithoutPause) {
    program_result result = session("bye\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("FTP like interface started. Type \"?\" for help.\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("\r\nSerial port " + root + ", baud 115200\r"), std::string::npos);
    EXPECT_NE(result.out.find("Connected. Serial port " + root + ", baud 115200\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("PSION::C:\\> "), std::string::npos);
    EXPECT_EQ(result.out.find("Press any key"), std::string::npos);
}

TEST_F(Startup, AOneShotCommandRunsWithoutBannerConnectionLinesOrPause) {
    write_file(drive_path("NOTE.TXT"), "abc");
    program_result result = run({"dir"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find("FTP like"), std::string::npos);
    EXPECT_EQ(result.out.find("Connected."), std::string::npos);
    EXPECT_EQ(result.out.find("PSION::"), std::string::npos);
    EXPECT_NE(result.out.find("Directory of C:\\*.*\r\n\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("NOTE.TXT"), std::string::npos);
}

TEST_F(Startup, AFailingOneShotCommandStillEndsWithZeroAfterConnecting) {
    program_result result = run({"dir", "NOSUCHDIR"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Program error \"Psion returns error\"."), std::string::npos);
    EXPECT_EQ(result.out.find("Press any key"), std::string::npos);
}

TEST_F(Startup, ACommandFileWithACommandWordRunsOnlyTheWord) {
    write_file(root + "/cmds", "echo fromfile\n");
    program_result result = run({"echo", "word", "@" + root + "/cmds"});
    EXPECT_NE(result.out.find("word\n\r"), std::string::npos);  // echo's text is no handheld name: as typed
    EXPECT_EQ(result.out.find("fromfile"), std::string::npos);
}

TEST_F(Startup, CommandLineWordsUpperCaseHandheldNamesOnly) {
    std::string pc_dir = make_temp_dir("Mixed.Case");
    program_result result = run({"LCD", pc_dir});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find("No such directory"), std::string::npos);
    remove_tree(pc_dir);
    result = run({"MkDir", "newdir"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(file_exists(drive_path("NEWDIR")));
}

TEST_F(Startup, WordsBeyondTheTenthAreIgnored) {
    std::vector<std::string> words = {"echo", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    program_result result = run(words);
    EXPECT_NE(result.out.find("123456789\n\r"), std::string::npos);
}

TEST_F(Startup, OptionsTakeTheirLetterInAnyCaseAndSkipOneSeparator) {
    struct option_case {
        std::string option;
        std::string port;
    };
    for (const option_case &c : {option_case{"-C:3", "COM3"}, option_case{"-c:3", "COM3"}, option_case{"-c3", "COM"}}) {
        program_result result = run({c.option, "-x"}, "", {}, root);
        ASSERT_TRUE(result.finished) << c.option;
        // No such port (directory): the open fails, is shown, and ends the program with its code.
        EXPECT_NE(result.out.find("Program error"), std::string::npos) << c.option;
        EXPECT_NE(result.exit_code, 0) << c.option;
        write_file(root + "/" + c.port + "/C/.keep", "");
        result = run({c.option, "-x"}, "bye\n", {}, root);
        EXPECT_EQ(result.exit_code, 0) << c.option;
        EXPECT_NE(result.out.find("Connected. Serial port " + c.port + ","), std::string::npos) << c.option;
        remove_tree(root + "/" + c.port);
    }
}

TEST_F(Startup, AnArgumentBeginningWithASlashIsAWordNotAnOption) {
    program_result result = run({"/c:3"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);  // connected to TAVCOM, not to COM3
    EXPECT_NE(result.out.find("Unknown or bad command\r\n"), std::string::npos);
}

TEST_F(Startup, APortNameOrCommandFileNameTooLongIsRefusedNotCut) {
    program_result result = run({"dir"}, "", {"TAVCOM=" + root + "/" + std::string(300, 'p')});
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.out.find("Program error \"206\"."), std::string::npos);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_EQ(result.out.find("Directory of"), std::string::npos);
    std::string long_name = root + "/" + std::string(280, 'f');
    result = run({"@" + long_name});
    EXPECT_NE(result.out.find("Program error \"206\"."), std::string::npos);
    EXPECT_NE(result.err.find(long_name + "\n"), std::string::npos);
    EXPECT_EQ(result.out.find("File not found"), std::string::npos);  // no cut name was opened
}

TEST_F(Startup, SpeedsComeFromTheEnvironmentAndTheLastOption) {
    program_result result = run({"-s:9600", "-b:19200"}, "bye\n", {"TAVBAUD=  +4800"});
    EXPECT_NE(result.out.find("baud 19200\r\n"), std::string::npos);
    result = run({}, "bye\n", {"TAVBAUD=  +4800x"});
    EXPECT_NE(result.out.find("baud 4800\r\n"), std::string::npos);
}

TEST_F(Startup, HelpOptionPrintsUsageAndTheHelpListAndEndsWithZero) {
    program_result result = run({"-h"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find(
                  "Version 1.51\nUsage : tavrix [ftpcommand parameters] [-p] [-r] [-a] [-h] [-c:N] [-b:N] [@file]\n"),
              0u);
    EXPECT_NE(result.out.find("        TAVCP=IBM-xxx - Psion's codepage name.\nList of available commands\n"),
              std::string::npos);
    EXPECT_EQ(result.out.find("Unknown or bad command"), std::string::npos);
    EXPECT_EQ(result.out.find("Connected."), std::string::npos);
}

TEST_F(Startup, AWrongLibraryVersionIsReportedAndNeverEndsWithSuccess) {
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=version=1.50"});
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.out.find("\r\nSorry. Wrong TavLnk version. Should be :\r\n "), std::string::npos);
    EXPECT_NE(result.out.find(".\r\nBut found version : 1.50\r\n"), std::string::npos);
    EXPECT_EQ(result.exit_code, 255);
}

TEST_F(Startup, AFailedConnectionIsShownPausesAndEndsWithItsCode) {
    program_result result = session("", {"TAVLNK_FAULTS=link_connect=4"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_NE(result.out.find("Program error \"I/O timeout. Check, is Psion on ?\"."), std::string::npos);
    EXPECT_NE(result.out.find("\r\nPress any key to continue.\r"), std::string::npos);
    EXPECT_EQ(result.out.find("Connected."), std::string::npos);
}

TEST_F(Startup, FailureCodesWhoseLowByteIsZeroDoNotEndWithSuccess) {
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=link_start=256"});
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.exit_code, 0);
    result = run({"dir"}, "", {"TAVLNK_FAULTS=link_start_rpc=512"});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_EQ(result.out.find("Directory of"), std::string::npos);  // the loop does not run
}

TEST_F(Startup, WithoutRpcSupportNoRpcStepRuns) {
    program_result result = run({"-r", "dir"}, "", {"TAVLNK_FAULTS=link_start_rpc=4"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Directory of"), std::string::npos);
}

TEST_F(Startup, MissingLocaleTablesAreAWarningOnly) {
    program_result result = session("bye\n", {"TAVLNK_FAULTS=link_open_port=26"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Program error \"Unable to find locale tables\"."), std::string::npos);
    EXPECT_NE(result.out.find("\aWarning !!!. No national language translation.\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("Connected."), std::string::npos);
}

TEST_F(Startup, AFailedAutobaudDetectionIsShownAndIsNotASuccess) {
    program_result result = run({"-a", "dir"}, "", {"TAVLNK_FAULTS=link_detect_baud=22"});
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.out.find("Autobaud detection...\r"), std::string::npos);
    EXPECT_NE(result.out.find("Program error \"Can not auto-detect serial port baudrate\"."), std::string::npos);
    EXPECT_EQ(result.exit_code, 22);
    EXPECT_EQ(result.out.find("Directory of"), std::string::npos);
}

TEST_F(Startup, AFatalCommandResultEndsTheLoopWithZeroAndAPause) {
    program_result result = session("dir\necho never\n", {"TAVLNK_FAULTS=link_list_dir=6"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Program error \"Break connection\"."), std::string::npos);
    EXPECT_EQ(result.out.find("never"), std::string::npos);
    EXPECT_NE(result.out.find("Press any key to continue."), std::string::npos);
}

}  // namespace
