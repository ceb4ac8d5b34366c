// tavspl as a user meets it: started against an emulated handheld under a
// pseudo-terminal, jobs written into the print FIFO, the printer port file
// checked, keys and signals sent, exit statuses read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "handheld_root.h"
#include "run_program.h"
#include "spooler_session.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Owns one spooler run for a test.
struct spooler_guard {
    // Taking the run in the constructor means it is freed on every way out of the test, including
    // an ASSERT that returns early.
    explicit spooler_guard(spooler_run *r) : run(r) {}
    ~spooler_guard() { free_spooler_run(run); }
    spooler_run *run;
};

// Builds a text of the given length from the alphabet repeated: 70 gives two runs of A to Z and
// then A to R, since index 69 % 26 is 17. A length of 0 gives an empty string.
std::string count_text(size_t length) {
    std::string text;
    for (size_t index = 0; index < length; index++) {
        text += static_cast<char>('A' + index % 26);
    }
    return text;
}

TEST(SpoolerRun, BannerAndSettingsLinesAreShownAndAltXEndsWithStatus0) {
    spooler_guard guard(start_spooler({"-j:3", "-b:9600"}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    std::string screen = screen_text(guard.run);
    EXPECT_THAT(screen, HasSubstr("version 1.4\r\n"));
    EXPECT_THAT(screen, HasSubstr("PRN spooler interface started. Type \"Alt-X\" for exit.\r\n"
                          "\r\nPrinter GENERAL, printer port LPT1, job timeout 3 sec.\r\n"
                          "Serial port " + guard.run->root + ", baud 9600.\r\n\r\n"))
        << screen;
    // The xterm title sequence shows the spooler's state; this checks the idle title is set once
    // the banner is up.
    EXPECT_THAT(guard.run->session->output, HasSubstr("\033]0;Tavrix (ready)\007"));
    send_keys(guard.run->session, "q");  // other keys are read and ignored
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
    screen = screen_text(guard.run);
    // After Alt-X the last thing on the screen is a CR LF, so the shell prompt starts on a fresh
    // line.
    EXPECT_EQ(screen.substr(screen.size() - 2), "\r\n");
}

TEST(SpoolerRun, AJobIsWrittenInOneOpeningAndTheNextJobAfterIt) {
    spooler_guard guard(start_spooler({"-j:1", "-t:epson"}));
    ASSERT_TRUE(wait_for_banner(guard.run));
    // Seventy letters make a job longer than one alphabet, so a dropped or repeated block would
    // change the port file.
    std::string first = count_text(70);
    ASSERT_TRUE(send_print_data(guard.run, first));
    ASSERT_TRUE(wait_for_output(guard.run->session, "End of job #1\r", JOB_WAIT_MS)) << screen_text(guard.run);
    EXPECT_EQ(read_file(guard.run->work + "/LPT1"), first);
    // Bytes 0x82 and 0x85 lie above ASCII, so any code page conversion would change them.
    std::string second = "second job \x82\x85\r\n";
    ASSERT_TRUE(send_print_data(guard.run, second));
    // The port file still holds the first job after the second one, so each job is appended to
    // what the port already has.
    ASSERT_TRUE(wait_for_output(guard.run->session, "End of job #2\r", JOB_WAIT_MS));
    EXPECT_EQ(read_file(guard.run->work + "/LPT1"), first + second);  // EPSON copies unchanged
    std::string screen = screen_text(guard.run);
    EXPECT_THAT(screen, HasSubstr("Start job #1\r"));
    EXPECT_THAT(screen, HasSubstr("Start job #2\r"));
    EXPECT_THAT(guard.run->session->output, HasSubstr("\033]0;Tavrix (printing...)\007"));
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

// Waits until the file holds text; false when it did not within wait_ms.
bool wait_for_file_text(const std::string &path, const std::string &text, int wait_ms) {
    // Reads every 20 ms until wait_ms has passed, so 100 ms gives five reads. A wait_ms of 0 reads
    // nothing and returns false.
    for (int waited = 0; waited < wait_ms; waited += 20) {
        if (read_file(path).find(text) != std::string::npos) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

// With standard output redirected, the status lines go to the file once
// each, as lines of Unix text; the keys still come from the terminal.
TEST(SpoolerRun, RedirectedOutputIsUnixTextWithEachStatusLineOnce) {
    // The run is built by hand because the output has to go through a shell redirection. The guard
    // takes it at once so that a later failed ASSERT still frees it.
    auto *run = new spooler_run{};
    spooler_guard guard(run);
    run->root = make_temp_handheld();
    run->work = make_temp_dir("spooler");
    write_file(run->work + "/LPT1", "");
    // With exec, tavspl takes the shell's place, so the session's process and exit status are
    // tavspl's own, while its standard output is out.log in the working folder.
    run->session = start_pty_session("/bin/sh", {"-c", std::string("exec ") + TAVSPL_PATH + " -j:1 > out.log"},
                                     {"TAVCOM=" + run->root, "LC_ALL=C.UTF-8", "TAVLNK_FAULTS=", "TAVBAUD=",
                                      "TAVCP=", "TAVPTYPE=", "TAVJOBTIMEOUT="},
                                     run->work);
    ASSERT_NE(run->session, nullptr);
    std::string log = run->work + "/out.log";
    // Output goes to the log and not to the terminal, so progress is watched in the file.
    ASSERT_TRUE(wait_for_file_text(log, "Waiting...", START_WAIT_MS)) << read_file(log);
    ASSERT_TRUE(send_print_data(run, "job\r\n"));
    // In the file each status line ends with LF, not with the CR that ends it on a terminal.
    ASSERT_TRUE(wait_for_file_text(log, "End of job #1\n", JOB_WAIT_MS)) << read_file(log);
    EXPECT_EQ(end_with_alt_x(run), 0);
    std::string out = read_file(log);
    EXPECT_THAT(out, HasSubstr("PRN spooler interface started. Type \"Alt-X\" for exit.\n\nPrinter GENERAL"));
    EXPECT_THAT(out, HasSubstr("\nWaiting...\nStart job #1\nEnd of job #1\nWaiting...\n"));
    // No CR anywhere and no line ending in blanks: the status lines are written as plain lines,
    // with no carriage-return overwriting and no padding.
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(out.find(std::string(2, ' ') + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    // The terminal side sees none of the status lines; they went to the file only.
    EXPECT_THAT(run->session->output, Not(HasSubstr("Waiting...")));
}

// The real program picks the copier by the exact printer type name and
// takes the code pages from its options, its environment and the locale
// (the conversions themselves are tested in process, CopyJob).
struct conversion_case {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    // sent is written into the print FIFO as one job; printed is the exact content expected in
    // LPT1 afterwards.
    std::string sent;
    std::string printed;
};

void PrintTo(const conversion_case &test, std::ostream *out) { *out << test.name; }

class SpoolerConversion : public ::testing::TestWithParam<conversion_case> {};

TEST_P(SpoolerConversion, JobReachesThePrinterAsExpected) {
    const conversion_case &test = GetParam();
    std::vector<std::string> options = test.options;
    // Every case gets the one-second job timeout that the banner shows for -j:1.
    options.push_back("-j:1");
    spooler_guard guard(start_spooler(options, test.env));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    ASSERT_TRUE(send_print_data(guard.run, test.sent));
    ASSERT_TRUE(wait_for_output(guard.run->session, "End of job #1\r", JOB_WAIT_MS)) << screen_text(guard.run);
    EXPECT_EQ(read_file(guard.run->work + "/LPT1"), test.printed);
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

// The PCL case keeps 0x82 0x85 unchanged even with -l given. A lower-case TAVPTYPE is not matched
// as EPSON and falls back to GENERAL, so 0x82 from IBM-850 becomes é in UTF-8, C3 A9. -t:laser
// also falls back, turning 0x85 into à, C3 A0. With LC_ALL and LC_CTYPE empty, the PC code page
// comes from LANG's codeset even though that locale is not installed, giving é and à as the single
// ISO-8859-15 bytes E9 E0.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerConversion,
    ::testing::Values(
        conversion_case{"pcl_copies_unchanged", {"-l:IBM-850", "-t:pcl"}, {}, "\x82\x85", "\x82\x85"},
        conversion_case{"environment_printer_type_is_not_upper_cased",
                        {}, {"TAVPTYPE=epson", "TAVCP=IBM-850"}, "\x82", "\xC3\xA9"},
        conversion_case{"unknown_printer_type_falls_back_to_general",
                        {"-t:laser", "-l:IBM-850"}, {}, "\x85", "\xC3\xA0"},
        conversion_case{"pc_code_page_named_by_a_locale_that_is_not_installed",
                        {"-l:IBM-850"}, {"LC_ALL=", "LC_CTYPE=", "LANG=xx_YY.ISO-8859-15"}, "\x82\x85", "\xE9\xE0"}),
    [](const ::testing::TestParamInfo<conversion_case> &param) { return std::string(param.param.name); });

TEST(SpoolerRun, AnUnknownCodePageIsAWarningOnly) {
    spooler_guard guard(start_spooler({"-l:NO-SUCH-PAGE"}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    std::string screen = screen_text(guard.run);
    // An unknown code page shows the "Not DOS disk" error and the bell-led warning, yet the banner
    // still appears and Alt-X ends with status 0.
    EXPECT_THAT(screen, HasSubstr("\r\nProgram error \"Not DOS disk\".\r\n")) << screen;
    EXPECT_THAT(screen, HasSubstr("\aWarning !!!. No national language translation.\r\n"));
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

// Option and environment values as the banner shows them.
struct setting_case {
    std::vector<std::string> options;
    std::vector<std::string> env;
    // shown is a piece of text the banner must contain; it is also the name printed for the case.
    std::string shown;
};

void PrintTo(const setting_case &test, std::ostream *out) { *out << test.shown; }

class SpoolerSettings : public ::testing::TestWithParam<setting_case> {};

TEST_P(SpoolerSettings, BannerShowsTheSetting) {
    const setting_case &test = GetParam();
    spooler_guard guard(start_spooler(test.options, test.env));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    EXPECT_THAT(screen_text(guard.run), HasSubstr(test.shown)) << screen_text(guard.run);
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

// 0 or a negative timeout falls back to 15 seconds, and a TAVJOBTIMEOUT of 0 does the same. The
// option letter is matched in either case, as is "/" for "-". Large values, even one of 20 digits
// that overflows 64 bits, are capped at 4294967. The type from an option is upper-cased, but the
// one from the environment is shown as given. An unknown option and a loose word do not stop
// -s:4800 setting the baud, and -b wins over TAVBAUD.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerSettings,
    ::testing::Values(
        setting_case{{"-j:0"}, {}, "job timeout 15 sec."},
        setting_case{{"-J:1"}, {}, "job timeout 1 sec."},
        setting_case{{}, {"TAVJOBTIMEOUT=0"}, "job timeout 15 sec."},
        setting_case{{}, {"TAVJOBTIMEOUT=7"}, "job timeout 7 sec."},
        setting_case{{"-j:5000000"}, {}, "job timeout 4294967 sec."},
        setting_case{{"-j:99999999999999999999"}, {}, "job timeout 4294967 sec."},
        setting_case{{"-j:-5"}, {}, "job timeout 15 sec."},
        setting_case{{"-p:2"}, {}, "printer port LPT2,"},
        setting_case{{"/T:Epson"}, {}, "Printer EPSON,"},
        setting_case{{}, {"TAVPTYPE=epson"}, "Printer epson,"},
        setting_case{{"-x", "word", "-s:4800"}, {}, ", baud 4800."},
        setting_case{{"-b:2400"}, {"TAVBAUD=1200"}, ", baud 2400."},
        setting_case{{}, {"TAVBAUD=1200"}, ", baud 1200."}));

// -c:N names the serial port COMN, never a folder of that name: the print
// server would start ncpd on /dev/ttyS(N-1) (there is none here).
TEST(SpoolerRun, PortNumberOptionNamesASerialPortNotAFolder) {
    spooler_run *run = new spooler_run{};
    run->work = make_temp_dir("spooler");
    // A real folder named COM3 is made beside LPT1, so if the program took COM3 as a path it would
    // find one and the expected error would not come.
    run->root = run->work + "/COM3";
    ASSERT_TRUE(write_file(run->work + "/LPT1", ""));
    ASSERT_EQ(mkdir(run->root.c_str(), 0755), 0);
    // TAVCOM is empty so that only -c:3 names the port, and TAVNCPD points at no program, so the
    // ncpd backend cannot start and error 15 follows.
    run->session = start_pty_session(TAVSPL_PATH, {"-c:3", "-j:1"},
                                     {"TAVCOM=", "LC_ALL=C.UTF-8", "TAVLNK_FAULTS=", "TAVNCPD=/nonexistent/ncpd"},
                                     run->work);
    spooler_guard guard(run);
    ASSERT_TRUE(wait_for_exit(run->session, EXIT_WAIT_MS)) << screen_text(run);
    EXPECT_THAT(screen_text(run), HasSubstr("\r\nProgram error \"15\"."));
    EXPECT_THAT(screen_text(run), HasSubstr("(port \"COM3\", backend ncpd): install the package plptools"));
    EXPECT_EQ(exit_code(run->session), 15);
}

TEST(SpoolerRun, HelpPrintsTheUsageTextToStandardOutput) {
    program_result result = run_program({.path = TAVSPL_PATH, .arguments = {"/?"}});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    // "/?" is accepted like -h and the usage text goes to standard output with status 0.
    EXPECT_THAT(result.out, StartsWith("Version 1.4\nUsage: tavspool [-h|?] [-t:xxx] [-c:N] [-b:N|s:N] [-p:N] [-l:nnn]\n"));
    EXPECT_THAT(result.out, HasSubstr("\n\n  There are 5 environment variables :\n"));
    const std::string last_line = "\n        TAVCP=IBM-xxx - Psion's codepage name.\n";
    // Makes sure the output is longer than the line before substr takes its tail.
    ASSERT_GT(result.out.size(), last_line.size());
    EXPECT_EQ(result.out.substr(result.out.size() - last_line.size()), last_line);
    // The usage text is exactly 17 lines, with TAVCP as the last one, so any added or lost line
    // fails here.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 17);
    program_result upper = run_program({.path = TAVSPL_PATH, .arguments = {"-H"}});
    // -H prints the same text byte for byte, so the help option is matched in either case.
    EXPECT_EQ(upper.out, result.out);
}

// Failures at start-up and in jobs: the message shown and the exit status.
struct failure_case {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    // send_job marks failures that come only once a job is printed; those cases first wait for the
    // banner and then send one job.
    bool send_job;
    std::string shown;
    int status;
};

void PrintTo(const failure_case &test, std::ostream *out) { *out << test.name; }

class SpoolerFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(SpoolerFailure, ShowsTheErrorAndEndsWithItsCode) {
    const failure_case &test = GetParam();
    spooler_guard guard(start_spooler(test.options, test.env, true));
    ASSERT_NE(guard.run->session, nullptr);
    if (test.send_job) {
        ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
        ASSERT_TRUE(send_print_data(guard.run, "job"));
    }
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS)) << screen_text(guard.run);
    EXPECT_THAT(screen_text(guard.run), HasSubstr(test.shown)) << screen_text(guard.run);
    EXPECT_EQ(exit_code(guard.run->session), test.status);
}

// Exit statuses follow the error codes shown, such as SYS0110 and 110. A wrong library version
// ends with 255. Code 512 would be 0 once the exit status is cut to its low byte (512 & 0xFF is
// 0), so it ends with 255 and is never reported as success.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerFailure,
    ::testing::Values(
        failure_case{"port_that_is_no_directory", {}, {"TAVCOM=/nonexistent/port"}, false,
                     "\r\nProgram error \"Open failed\".\r\nSYS0110", 110},
        failure_case{"missing_printer_port", {"-p:9", "-j:1"}, {}, true,
                     "Start job #1\r", 110},
        failure_case{"wrong_library_version", {}, {"TAVLNK_FAULTS=version=1.50"}, false,
                     "\r\nSorry. Wrong TavLnk version. Should be :\r\n TavLnk link library 1.51.\r\n"
                     "But found version : 1.50\r\n", 255},
        failure_case{"code_without_text", {}, {"TAVLNK_FAULTS=link_start_print_server=7"}, false,
                     "\r\nProgram error \"7\".\r\n\r\n", 7},
        failure_case{"code_with_zero_low_byte_never_ends_as_success", {},
                     {"TAVLNK_FAULTS=link_start_print_server=512"}, false, "Program error \"512\".", 255}),
    [](const ::testing::TestParamInfo<failure_case> &param) { return std::string(param.param.name); });

TEST(SpoolerRun, APrinterPortThatCannotBeWrittenStopsTheSpooler) {
    spooler_guard guard(start_spooler({"-j:1"}, {}, false));
    ASSERT_EQ(mkdir((guard.run->work + "/LPT1").c_str(), 0755), 0);  // a directory cannot be written
    ASSERT_TRUE(wait_for_banner(guard.run));
    ASSERT_TRUE(send_print_data(guard.run, "job"));
    // The failed write ends the whole spooler, not only the job: the job's end line is shown and
    // then the error, with status 5.
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    std::string screen = screen_text(guard.run);
    EXPECT_THAT(screen, HasSubstr("Start job #1\r"));
    EXPECT_THAT(screen, HasSubstr("End of job #1\r"));
    EXPECT_THAT(screen, HasSubstr("\r\nProgram error \"Access denied\".\r\nSYS0005")) << screen;
    EXPECT_EQ(exit_code(guard.run->session), 5);
}

// A printer port that is a pipe to a print filter: when the filter goes away,
// the next write fails as a broken pipe, shown and ended with, not a silent death.
TEST(SpoolerRun, APrinterPipeWhoseReaderWentAwayIsABrokenPipe) {
    spooler_guard guard(start_spooler({"-j:60", "-t:pcl"}, {}, false));
    std::string port = guard.run->work + "/LPT1";
    ASSERT_EQ(mkfifo(port.c_str(), 0600), 0);
    // Opening the FIFO's read end without blocking returns at once, before tavspl opens it for
    // writing, and keeps a reader there.
    int filter = open(port.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filter, 0);
    ASSERT_TRUE(wait_for_banner(guard.run));
    ASSERT_TRUE(send_print_data(guard.run, "first"));
    std::string printed;
    // Reads for up to about ten seconds, 1000 rounds of 10 ms, until the five bytes of "first"
    // have come through the pipe.
    for (int wait = 0; wait < 1000 && printed.size() < 5; wait++) {
        char block[16];
        ssize_t got = read(filter, block, sizeof block);
        if (got > 0) {
            printed.append(block, static_cast<size_t>(got));
        } else {
            usleep(10000);
        }
    }
    EXPECT_EQ(printed, "first");
    // Closing the only reader leaves the pipe with none, so tavspl's next write to it fails with a
    // broken pipe.
    close(filter);
    ASSERT_TRUE(send_print_data(guard.run, "second"));
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    std::string screen = screen_text(guard.run);
    EXPECT_THAT(screen, HasSubstr("End of job #1\r")) << screen;
    EXPECT_THAT(screen, HasSubstr("\r\nProgram error \"Broken pipe\".\r\nSYS0109")) << screen;
    // 109 matches the SYS0109 shown, so the broken pipe is reported and the program ends on it,
    // not killed by the signal.
    EXPECT_EQ(exit_code(guard.run->session), 109);
}

TEST(SpoolerRun, AMissingPortShowsOpenFailedAfterTheJobLines) {
    spooler_guard guard(start_spooler({"-p:9", "-j:1"}));
    ASSERT_TRUE(wait_for_banner(guard.run));
    ASSERT_TRUE(send_print_data(guard.run, "job"));
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    std::string screen = screen_text(guard.run);
    size_t start = screen.find("Start job #1\r");
    size_t end = screen.find("End of job #1\r");
    // The three positions are compared so the error is seen only after the job's start and end
    // lines. Opening the port waits for the job's data.
    size_t error = screen.find("Program error \"Open failed\".");
    ASSERT_NE(error, std::string::npos) << screen;
    EXPECT_LT(start, end);
    EXPECT_LT(end, error);
    EXPECT_FALSE(file_exists(guard.run->work + "/LPT9"));  // never created
}

TEST(SpoolerRun, APrintFifoThatIsAPlainFileIsRefused) {
    spooler_run *run = new spooler_run{};
    run->root = make_temp_handheld();
    run->work = make_temp_dir("spooler");
    // A regular file where the FIFO belongs is refused at start with "Open failed" and 110, not
    // written into.
    ASSERT_TRUE(write_file(run->root + "/print", "not a fifo"));
    run->session = start_pty_session(TAVSPL_PATH, {}, {"TAVCOM=" + run->root, "TAVLNK_FAULTS="}, run->work);
    spooler_guard guard(run);
    ASSERT_TRUE(wait_for_exit(run->session, EXIT_WAIT_MS));
    EXPECT_THAT(screen_text(run), HasSubstr("Program error \"Open failed\"."));
    EXPECT_EQ(exit_code(run->session), 110);
}

TEST(SpoolerRun, AStartUpWarningFromThePrintServerLetsItRun) {
    spooler_guard guard(start_spooler({"-j:1"}, {"TAVLNK_FAULTS=link_start_print_server=26"}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    // Code 26 from the print server is shown as an error, yet the spooler goes on and prints the
    // next job.
    EXPECT_THAT(screen_text(guard.run), HasSubstr("Program error \"Not DOS disk\".\r\nSYS0026"));
    ASSERT_TRUE(send_print_data(guard.run, "plain"));
    ASSERT_TRUE(wait_for_output(guard.run->session, "End of job #1\r", JOB_WAIT_MS));
    EXPECT_EQ(read_file(guard.run->work + "/LPT1"), "plain");
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

TEST(SpoolerRun, EscThenXTypedByHandEndsTheSpooler) {
    spooler_guard guard(start_spooler({"-j:3"}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    // x alone, and ESC followed by another key, do nothing.
    send_keys(guard.run->session, "x\033");
    drain_output(guard.run->session, 200);
    send_keys(guard.run->session, "q");
    drain_output(guard.run->session, 200);
    send_keys(guard.run->session, "x");
    drain_output(guard.run->session, 300);
    // At this point x alone, ESC followed by q, and x after q have each come in, and none of them
    // ended the spooler.
    EXPECT_FALSE(guard.run->session->exited);
    send_keys(guard.run->session, "\033");
    drain_output(guard.run->session, 200);  // far longer than a terminal's sequence takes
    // ESC and x sent 200 ms apart still count as Alt-X.
    send_keys(guard.run->session, "x");
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    EXPECT_EQ(exit_code(guard.run->session), 0);
}

TEST(SpoolerRun, AltXEndsTheSpoolerWhileAJobPrints) {
    // The 600-second timeout keeps the job open, so Alt-X comes while it is still printing.
    spooler_guard guard(start_spooler({"-j:600"}));
    ASSERT_TRUE(wait_for_banner(guard.run));
    ASSERT_TRUE(send_print_data(guard.run, "half a job"));
    ASSERT_TRUE(wait_for_output(guard.run->session, "Start job #1\r", JOB_WAIT_MS));
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
    // The part already received stays in the port file after Alt-X.
    EXPECT_EQ(read_file(guard.run->work + "/LPT1"), "half a job");
}

class SpoolerSignal : public ::testing::TestWithParam<int> {};

TEST_P(SpoolerSignal, RunsTheStopAndEndsByTheSignal) {
    spooler_guard guard(start_spooler({"-j:600"}));
    ASSERT_TRUE(wait_for_banner(guard.run));
    ASSERT_TRUE(send_print_data(guard.run, "job"));
    ASSERT_TRUE(wait_for_output(guard.run->session, "Start job #1\r", JOB_WAIT_MS));
    send_signal(guard.run->session, GetParam());
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    // The status is 128 plus the signal number, so the program ends by the signal after running
    // its stop.
    EXPECT_EQ(exit_code(guard.run->session), 128 + GetParam());
    std::string screen = screen_text(guard.run);
    size_t message = screen.find("\r\nProcess Terminate.\r\n");
    EXPECT_NE(message, std::string::npos) << screen;
    // Searching again from just past the first message proves "Process Terminate." is shown only
    // once.
    EXPECT_EQ(screen.find("Process Terminate.", message + 5), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Signals, SpoolerSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(SpoolerRun, CtrlCAtTheTerminalStopsTheSpoolerAsABreak) {
    spooler_guard guard(start_spooler({"-j:1"}));
    ASSERT_TRUE(wait_for_banner(guard.run));
    // Ctrl-C sent as byte 0x03 through the pseudo-terminal reaches the program as SIGINT, so it
    // ends with 128 plus SIGINT and the same stop message as the signal tests.
    send_keys(guard.run->session, "\003");
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS));
    EXPECT_EQ(exit_code(guard.run->session), 128 + SIGINT);
    EXPECT_THAT(screen_text(guard.run), HasSubstr("\r\nProcess Terminate.\r\n"));
}

}  // namespace
