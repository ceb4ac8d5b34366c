// plpftp's machine commands (RPCS32) through the real ncpd against the
// handheld double: machine information, owner information, the process list
// and running a program, checked against the double's handheld.txt.
#include <gtest/gtest.h>

#include "shared_link.h"
#include "temp_files.h"

namespace {

// Runs plpftp's machine commands against the shared double through ncpd and checks the printed
// text for values taken from the double's info file. plpftp_says runs one plpftp session in a
// fresh temporary directory, expects it to finish with exit code 0 and no error output, and
// returns only what the commands printed after the greeting. Each test first asserts that the
// shared link exists, since every later step needs it. The run test also asks the double directly
// for its process list, so the double's own state and plpftp's ps view are both checked.
std::string plpftp_says(const std::vector<std::string> &commands) {
    temporary_directory pc;
    program_result result = run_plpftp(commands, pc.path());
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    return command_output(result);
}

TEST(PlpftpMachine, MachinfoShowsTheMachineOfHandheldTxt) {
    ASSERT_NE(shared_link(), nullptr);
    std::string out = plpftp_says({"machinfo"});
    // Each expected string carries its leading spaces and trailing newline, so a whole printed
    // line must match, not only the value inside it.
    for (const char *line : {"  Machine Type: Series 5\n", "  Machine Name: Test Series 5\n",
                             "  Machine UID:  12345678abcd\n", "  UI Language:  English\n",
                             "  UTC offset:   3600 seconds\n", "Display size:   640x240\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
}

TEST(PlpftpMachine, OwnerinfoGivesTheOwnerLinesInCp1252) {
    ASSERT_NE(shared_link(), nullptr);
    std::string out = plpftp_says({"ownerinfo"});
    EXPECT_NE(out.find("Ann Example"), std::string::npos) << out;
    // The info file writes this owner line as UTF-8 bytes; plpftp is expected to print it with the
    // single byte given here instead.
    EXPECT_NE(out.find("1 Caf\xe9 Road"), std::string::npos) << out;
}

TEST(PlpftpMachine, PsListsTheProcessesWithTheirProgramsAndDocuments) {
    ASSERT_NE(shared_link(), nullptr);
    std::string out = plpftp_says({"ps"});
    EXPECT_NE(out.find("Word"), std::string::npos) << out;
    EXPECT_NE(out.find("Z:\\System\\Apps\\Word\\Word.app C:\\Documents\\Letter"), std::string::npos) << out;
    EXPECT_NE(out.find("Sheet"), std::string::npos) << out;
    EXPECT_NE(out.find("C:\\Documents\\Sums"), std::string::npos) << out;
}

TEST(PlpftpMachine, RunStartsAProgramTheProcessListThenShows) {
    handheld_link *link = shared_link();
    ASSERT_NE(link, nullptr);
    // Program and document go in one run command; the double must start the program with that
    // document.
    plpftp_says({"run C:\\System\\Apps\\Data\\Data.app C:\\Documents\\Cards"});
    std::string processes = handheld_link_ask(link, "processes");
    // The leading space and the "$" make this match the process name with its id suffix, not a
    // path that merely contains "Data".
    EXPECT_NE(processes.find(" Data.$"), std::string::npos) << processes;
    std::string out = plpftp_says({"ps"});
    EXPECT_NE(out.find("C:\\System\\Apps\\Data\\Data.app C:\\Documents\\Cards"), std::string::npos) << out;
}

} // namespace
