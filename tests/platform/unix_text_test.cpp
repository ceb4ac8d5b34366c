// Console output as Unix text: terminal line ends become "\n", status lines
// are written once (as the text they held when cleared, overwritten or
// ended), cleared rows leave nothing, and no line holds only blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unix_text.h"

namespace {

// Seventy-nine blanks and a carriage return, the way a program clears a status row.
const std::string CLEAR = std::string(79, ' ') + "\r";

struct unix_text_case {
    const char *name;
    std::vector<std::string> writes;  // the program's writes, in order
    std::string expected;             // the Unix text, finished at the end
};

// Every write goes through one state, then finish flushes whatever is still pending into the
// result.
std::string as_unix_text(const std::vector<std::string> &writes) {
    unix_text_state state;
    std::string ready;
    for (const std::string &write : writes)
        feed_unix_text(state, write.data(), write.size(), ready);
    finish_unix_text(state, ready);
    return ready;
}

TEST(UnixText, TerminalLinesBecomeUnixLines) {
    // The split-clear case shows the 79 blanks are still seen as a clear when they arrive as 40
    // and 39, and the cleared-row case shows a clear followed by a line end leaves one empty line.
    const unix_text_case cases[] = {
        {"carriage return and line feed", {"Total 1 file(s)\r\n"}, "Total 1 file(s)\n"},
        {"line feed and carriage return", {"Default\n\r", "next\n\r"}, "Default\nnext\n"},
        {"empty lines stay", {"Directory of C:\\*.*\r\n\r\n", "A.TXT\r\n"}, "Directory of C:\\*.*\n\nA.TXT\n"},
        {"a line written in parts", {"Program error ", "\"File not found\".", "\n\r", "\n\r"},
         "Program error \"File not found\".\n\n"},
        {"a status line cleared, then the result", {CLEAR, "Copying A->B\r", CLEAR, "A done\r\n"},
         "Copying A->B\nA done\n"},
        {"a status line left standing by a line end", {"Copying A->B\r", "\r\nProgram error\n\r"},
         "Copying A->B\nProgram error\n"},
        {"a status line written straight over", {"Copying A->B\r", "Program error\n\r", "next\n\r"},
         "Copying A->B\nProgram error\nnext\n"},
        {"a status line overwritten by the next", {"Waiting...\r", "Start job #1\r", CLEAR, "End of job #1\r", CLEAR},
         "Waiting...\nStart job #1\nEnd of job #1\n"},
        {"a status line overwritten by a whole line", {"Serial port X\r", "Connected. Serial port X\r\n"},
         "Serial port X\nConnected. Serial port X\n"},
        {"a cleared row then a line end is an empty line", {"Killing pid 42\r", CLEAR, "\r\nProgram error\n\r"},
         "Killing pid 42\n\nProgram error\n"},
        {"a line of only blanks is empty", {"   \r\n", "text\r\n"}, "\ntext\n"},
        {"a status line still open at the end", {"Press any key to continue.\r"}, "Press any key to continue.\n"},
        {"an unended line at the end", {"PSION::C:\\> "}, "PSION::C:\\> \n"},
        {"a clear split across writes", {"Checking file X\r", std::string(40, ' '), std::string(39, ' ') + "\r"},
         "Checking file X\n"},
        {"trailing blanks of a line are kept", {"Word$42    -> C:\\Letter   \r\n"}, "Word$42    -> C:\\Letter   \n"},
        {"nothing", {}, ""},
    };
    for (const unix_text_case &c : cases) {
        std::string text = as_unix_text(c.writes);
        EXPECT_EQ(text, c.expected) << c.name;
        // No carriage return may survive in any output.
        EXPECT_EQ(text.find('\r'), std::string::npos) << c.name;
    }
}

TEST(UnixText, OnlyFinishedLinesAreReadyBeforeTheEnd) {
    unix_text_state state;
    std::string ready;
    std::string first = "done\r\nCopying A->B\r";
    feed_unix_text(state, first.data(), first.size(), ready);
    EXPECT_EQ(ready, "done\n");  // the status line may still be cleared or overwritten
    finish_unix_text(state, ready);
    // ready is appended to, not replaced, so it holds the earlier line and then the status line.
    EXPECT_EQ(ready, "done\nCopying A->B\n");
    std::string again;
    // A second finish adds nothing, because the first one emptied the pending state.
    finish_unix_text(state, again);
    EXPECT_EQ(again, "");
}

}  // namespace
