// The print job thread's parts in-process: timed reads of the print data that
// never spin on a failing handle, writes to the port completed when they stop
// short, and code-page conversion with room for text that grows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "code_page.h"
#include "console_io.h"
#include "handheld_root.h"
#include "temp_files.h"
#include "pty_session.h"
#include "spooler.h"
#include "threads.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(ReadPrintData, DataArrivesInChunksOfWhatWasAsked) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    device_handle handle = 0;
    ASSERT_EQ(device_adopt(ends[0], &handle), 0);
    ASSERT_EQ(device_set_read_timeout(handle, 100), 0);
    ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
    char buffer[8];
    uint32_t length = 4;
    EXPECT_EQ(read_print_data(handle, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "0123");
    length = 0;
    EXPECT_EQ(read_print_data(handle, buffer, &length), ERROR_TIMEOUT);
    device_close(handle);
    close(ends[1]);
}

TEST(ReadPrintData, AClosedHandleEndsTheReadWithoutSpinning) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    device_handle handle = 0;
    ASSERT_EQ(device_adopt(ends[0], &handle), 0);
    ASSERT_EQ(device_close(handle), 0);
    close(ends[1]);
    job_timeout_ms = 15000;
    char buffer[32];
    uint32_t length = sizeof buffer;
    uint64_t started = monotonic_ms();
    EXPECT_EQ(read_print_data(handle, buffer, &length), ERROR_TIMEOUT);
    // The failed read takes the time of one read attempt, not none.
    EXPECT_GE(monotonic_ms() - started, 100u * static_cast<uint32_t>(link_read_timeout_unit) + 100u - 5u);
}

TEST(ReadPrintData, AStreamAtItsEndWaitsOutTheJobTimeOut) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);  // at its end at once: every read delivers nothing immediately
    device_handle handle = 0;
    ASSERT_EQ(device_adopt(ends[0], &handle), 0);
    ASSERT_EQ(device_set_read_timeout(handle, 100), 0);
    job_timeout_ms = 300;
    char buffer[32];
    uint32_t length = sizeof buffer;
    uint64_t started = monotonic_ms();
    EXPECT_EQ(read_print_data(handle, buffer, &length), ERROR_TIMEOUT);
    // Four attempts of 100 ms each (300 / 100 + 1), every one waited out.
    EXPECT_GE(monotonic_ms() - started, 400u);
    device_close(handle);
    job_timeout_ms = 15000;
}

TEST(ReadPrintData, TheAttemptsCoverTheJobTimeOut) {
    const struct {
        uint32_t timeout_ms;
        int32_t unit;
        uint32_t attempts;
    } cases[] = {
        {15000, 0, 151},  // the default time-out with the default unit
        {15000, 1, 76},   // reads of 200 ms
        {1099, 0, 11},    // whole attempts only
        {1100, 0, 12},
        {0, 0, 1},        // shorter than one read: still one
        {99, 0, 1},
        {1000, 20, 1},    // reads of 2100 ms
        {UINT32_MAX, 0, UINT32_MAX / 100 + 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(print_data_read_attempts(c.timeout_ms, c.unit), c.attempts) << c.timeout_ms << " ms, unit " << c.unit;
    }
}

TEST(ReadPrintData, ATimeOutShorterThanOneReadStillReadsWaitingData) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    device_handle handle = 0;
    ASSERT_EQ(device_adopt(ends[0], &handle), 0);
    ASSERT_EQ(device_set_read_timeout(handle, 100), 0);
    ASSERT_EQ(write(ends[1], "job", 3), 3);
    job_timeout_ms = 1000;
    link_read_timeout_unit = 20;  // one read may take 2100 ms
    char buffer[32];
    uint32_t length = sizeof buffer;
    EXPECT_EQ(read_print_data(handle, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "job");
    link_read_timeout_unit = 0;
    job_timeout_ms = 15000;
    device_close(handle);
    close(ends[1]);
}

// GENERAL jobs converted from the handheld's code page to the PC's, in
// process: the job comes through a pipe that is closed behind it, so that
// the job ends after one empty read instead of a job time-out.
struct conversion_case {
    const char *what;
    const char *psion_code_page;
    const char *pc_code_page;
    std::string sent;
    std::string printed;
};

// Copies the job with the GENERAL copier to the port file LPT1 of a fresh
// directory and gives what the port received; the settings are restored.
std::string print_general_job(const conversion_case &c) {
    temporary_directory dir;
    char saved_dir[4096];
    if (getcwd(saved_dir, sizeof saved_dir) == nullptr || chdir(dir.path().c_str()) != 0 ||
        !write_file(dir.file("LPT1"), "")) {
        ADD_FAILURE() << "cannot prepare " << dir.path();
        return "";
    }
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], c.sent.data(), c.sent.size()) != static_cast<ssize_t>(c.sent.size())) {
        ADD_FAILURE() << "cannot send the job";
        return "";
    }
    close(ends[1]);
    device_handle handle = 0;
    EXPECT_EQ(device_adopt(ends[0], &handle), 0);
    EXPECT_EQ(device_set_read_timeout(handle, 100), 0);
    const char *saved_pc_code_page = link_pc_code_page;
    snprintf(link_psion_code_page, sizeof link_psion_code_page, "%s", c.psion_code_page);
    link_pc_code_page = c.pc_code_page;
    converter = open_code_page_converter(link_pc_code_page, link_psion_code_page);
    job_timeout_ms = 0;  // one read attempt after the last data
    EXPECT_EQ(copy_job_general(handle), 0);
    device_close(handle);
    close_converter();
    job_timeout_ms = 15000;
    link_pc_code_page = saved_pc_code_page;
    snprintf(link_psion_code_page, sizeof link_psion_code_page, "%s", "IBM-1252");
    std::string printed = read_file(dir.file("LPT1"));
    EXPECT_EQ(chdir(saved_dir), 0);
    return printed;
}

// 40 letters of code page 850 that each become two bytes of UTF-8: every chunk grows.
const std::string accents_850 = std::string(20, '\x82') + std::string(20, '\x85');
std::string accents_utf8() {
    std::string text;
    for (int index = 0; index < 20; index++) text += "\xC3\xA9";
    for (int index = 0; index < 20; index++) text += "\xC3\xA0";
    return text;
}

TEST(CopyJob, GeneralJobsAreConvertedBetweenTheCodePages) {
    const conversion_case cases[] = {
        {"text that grows is converted whole", "IBM-850", "UTF-8", accents_850, accents_utf8()},
        {"windows code page", "IBM-1252", "UTF-8", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"bytes after a zero byte are written unconverted", "IBM-850", "UTF-8", std::string("\x82\0\x82z", 4),
         std::string("\xC3\xA9\0\x82z", 5)},
        {"characters split between chunks are converted whole", "IBM-1208", "UTF-8", "a" + accents_utf8(),
         "a" + accents_utf8()},
        {"a job that ends inside a character ends with a question mark", "IBM-1208", "UTF-8", "ab\xC3", "ab?"},
        {"equal code pages copy unchanged", "UTF-8", "UTF-8", "\xC3\xA9 \x82", "\xC3\xA9 \x82"},
        {"an unknown code page passes the text unchanged", "IBM-99999", "UTF-8", "\x82\x85", "\x82\x85"},
        {"a PC code page other than UTF-8", "IBM-850", "ISO-8859-15", "\x82\x85", "\xE9\xE0"},
    };
    for (const conversion_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(print_general_job(c), c.printed);
    }
}

// Copies a job of two full chunks to a printer port file that can take only
// 40 bytes: the second chunk's write stops short, and the rest of it must be
// tried again (and here fail) rather than be dropped with the job reported done.
int copy_to_a_port_that_fills_up() {
    console_forget_after_fork();
    std::string dir = make_temp_dir("short-write");
    if (chdir(dir.c_str()) != 0 || !write_file(dir + "/LPT1", "")) {
        return 2;
    }
    rlimit limit{40, 40};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], std::string(64, 'x').data(), 64) != 64) {
        return 2;
    }
    device_handle handle = 0;
    device_adopt(ends[0], &handle);
    device_set_read_timeout(handle, 100);
    job_timeout_ms = 200;
    int result = copy_job_epson(handle);
    console_printf("\r\nresult %d, printed %zu|", result, read_file(dir + "/LPT1").size());
    remove_tree(dir);
    return 0;
}

TEST(CopyJob, AWriteThatStopsShortIsCompletedNotDropped) {
    pty_session *session = start_pty_routine(copy_to_a_port_that_fills_up);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 0);
    // The job's number goes on from the jobs that this process ran before.
    EXPECT_THAT(session->output, ContainsRegex("End of job #[0-9]+\r")) << session->output;
    EXPECT_THAT(session->output, Not(HasSubstr("result 0,"))) << session->output;
    EXPECT_THAT(session->output, HasSubstr(", printed 40|")) << session->output;
    free_pty_session(session);
}

TEST(ConvertCodePage, AChunkThatGrowsIsConvertedWholeAndACutCharacterIsLeftOver) {
    converter = open_code_page_converter("UTF-8", "IBM-850");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string chunk(32, '\x82');
    char output[132];
    size_t length = convert_code_page(chunk.data(), chunk.size(), output, sizeof output, nullptr);
    std::string expected;
    for (int index = 0; index < 32; index++) {
        expected += "\xC3\xA9";
    }
    EXPECT_EQ(std::string(output, length), expected);
    // A chunk that ends inside a character leaves those bytes over for the next one.
    size_t unfinished = 99;
    length = convert_code_page("a\x82\xC3", 3, output, sizeof output, &unfinished);
    EXPECT_EQ(std::string(output, length), "a\xC3\xA9\xE2\x94\x9C");  // code page 850 has no unfinished characters
    EXPECT_EQ(unfinished, 0u);
    close_converter();
    converter = open_code_page_converter("UTF-8", "IBM-1208");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    length = convert_code_page("a\xC3\xA9\xE2\x82", 5, output, sizeof output, &unfinished);
    EXPECT_EQ(std::string(output, length), "a\xC3\xA9");
    EXPECT_EQ(unfinished, 2u);
    length = convert_code_page("a\xE2\x82", 3, output, sizeof output, nullptr);
    EXPECT_EQ(std::string(output, length), "a??");
    close_converter();
    EXPECT_EQ(converter, reinterpret_cast<iconv_t>(-1));
    // Without a converter the chunk passes unchanged.
    length = convert_code_page(chunk.data(), chunk.size(), output, sizeof output, nullptr);
    EXPECT_EQ(std::string(output, length), chunk);
}

}  // namespace
