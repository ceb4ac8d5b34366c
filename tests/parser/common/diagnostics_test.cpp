// Diagnostics: which levels are shown at which verbosity, the exact line
// formats, depth marks, the 159-character cut, the default handler and the
// fatal report's exit.
#include <gtest/gtest.h>

#include <string>

#include "parser_support.h"

// Each step in verbosity from 1 to 4 shows one more of the three reports: none at 1, all three at
// 4. Only the count is checked, not which level comes in first.
TEST(Diagnostics, VerbosityChoosesTheLevelsShown) {
    const struct {
        int verbosity;
        size_t shown;  // of one debug, progress and warning report
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const auto &c : cases) {
        diagnostics_capture capture(c.verbosity);
        report_debug(1, 0, "debug");
        report_progress(1, 0, "progress");
        report_warning(1, 0, "warning");
        EXPECT_EQ(capture.lines.size(), c.shown) << "verbosity " << c.verbosity;
    }
}

// Each line starts with the offset as eight lowercase hex digits. The mark after it grows with
// depth: progress at depth 3 is "===>", while debug at depth 0 and at depth -2 are a bare ">". A
// warning drops the depth and names its offset in words instead.
TEST(Diagnostics, LinesHaveTheirExactFormats) {
    diagnostics_capture capture(4);
    report_progress(3, 0x10, "Going to read the %s section", "header");
    report_debug(0, 0xabcdef12, "Value %02x", 5);
    report_debug(-2, 7, "negative");
    report_warning(9, 0x2c, "Unknown file type");
    ASSERT_EQ(capture.lines.size(), 4u);
    EXPECT_EQ(capture.lines[0].text, "00000010 ===> Going to read the header section");
    EXPECT_EQ(capture.lines[0].level, MESSAGE_PROGRESS);
    EXPECT_EQ(capture.lines[0].offset, 0x10u);
    EXPECT_EQ(capture.lines[1].text, "abcdef12 > Value 05");
    EXPECT_EQ(capture.lines[1].level, MESSAGE_DEBUG);
    EXPECT_EQ(capture.lines[2].text, "00000007 > negative");
    EXPECT_EQ(capture.lines[3].text, "WARNING (offset 0000002c): Unknown file type");
    EXPECT_EQ(capture.lines[3].level, MESSAGE_WARNING);
}

// The line is cut at 159 characters. At depth 148 the prefix "00000000 " (9 characters), 148 marks
// and "> " (2 characters) already fill 159, so the message is lost. Depth 500 gives the same line,
// so the marks stop at 148. At depth 147, one letter of the message fits.
TEST(Diagnostics, LongMessagesAndDeepNestingAreCutAt159Characters) {
    diagnostics_capture capture(4);
    std::string text(1000, 'x');
    report_debug(2, 0, "Contents: `%s'", text.c_str());
    report_warning(0, 0, "%s", text.c_str());
    report_progress(500, 0, "deep");
    report_progress(148, 0, "deep");
    report_progress(147, 0, "deep");
    ASSERT_EQ(capture.lines.size(), 5u);
    EXPECT_EQ(capture.lines[0].text.size(), 159u);
    EXPECT_EQ(capture.lines[0].text.substr(0, 24), "00000000 --> Contents: `");
    EXPECT_EQ(capture.lines[1].text.size(), 159u);
    EXPECT_EQ(capture.lines[2].text, "00000000 " + std::string(148, '=') + "> ");
    EXPECT_EQ(capture.lines[3].text, capture.lines[2].text);
    EXPECT_EQ(capture.lines[4].text, "00000000 " + std::string(147, '=') + "> d");
}

// At verbosity 2 the warning passes. write_message_to_stderr writes its text as given, without the
// level or offset 99, and adds a newline. The global verbosity is restored afterwards because
// later tests read it.
TEST(Diagnostics, DefaultHandlerWritesTheLineAndANewline) {
    int saved = verbosity;
    verbosity = 2;
    testing::internal::CaptureStderr();
    report_warning(0, 0x1234, "Checksum failed, file corrupted!");
    write_message_to_stderr(MESSAGE_DEBUG, 99, "plain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING (offset 00001234): Checksum failed, file corrupted!\nplain\n");
    verbosity = saved;
}

// The fatal report is shown even at verbosity 1, where the first test showed no other report. The
// expected output is a regular expression, so its parentheses are escaped.
TEST(DiagnosticsDeathTest, FatalReportIsShownAlwaysAndEndsWithStatusOne) {
    verbosity = 1;
    EXPECT_EXIT(report_fatal(0, 0x20, "Out of %s", "luck"), testing::ExitedWithCode(1),
                "Fatal error \\(offset 00000020\\): Out of luck");
    verbosity = 2;
}
