// Console keys on a real terminal: escape sequences become the two-code
// extended keys (function keys and modified keys as a PC gives them), Alt and
// a letter comes as 0 and the scan code, a lone ESC as 27, Enter as 13 and
// Backspace as 8; keys typed before a cursor-position answer are kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "console_io.h"
#include "pty_session.h"

using ::testing::HasSubstr;

namespace {

// In the child: reads keys until "." and prints each code, then the cursor.
int print_key_codes() {
    console_forget_after_fork();
    std::string codes;
    for (;;) {
        int code = console_read_key();
        if (code == '.') {
            break;
        }
        codes += std::to_string(code) + " ";
    }
    console_printf("codes: %s|\n", codes.c_str());
    console_printf("waiting %d|\n", console_key_waiting());
    return 0;
}

// Runs print_key_codes under a terminal, sends each group of keys on its own
// (so that a lone ESC is seen as one), then "."; the child's output and its
// exit status as "exit N".
std::string output_for_keys(std::initializer_list<const char *> groups) {
    pty_session *session = start_pty_routine(print_key_codes);
    if (session == nullptr) {
        return "";
    }
    for (const char *keys : groups) {
        send_keys(session, keys);
        drain_output(session, 150);
    }
    send_keys(session, ".");
    wait_for_output(session, "waiting 0|", 10000);
    bool ended = static_cast<bool>(wait_for_exit(session, 10000));
    std::string output = session->output + "exit " + (ended ? std::to_string(exit_code(session)) : "none");
    free_pty_session(session);
    return output;
}

TEST(ConsoleIo, TerminalKeysBecomeTheProgramsKeyCodes) {
    std::string output = output_for_keys({"a\r", "\177", "\033[A\033[B\033[C\033[D",
                                          "\033[H\033[F\033[2~\033[3~\033[5~\033[6~", "\033OH\033[1~\033[4~",
                                          "\033x\033X", "\033"});
    EXPECT_THAT(output, HasSubstr("codes: 97 13 8 224 72 224 80 224 77 224 75 224 71 224 79 224 82 224 83 "
                          "224 73 224 81 224 71 224 71 224 79 0 45 0 45 27 |\n"))
        << output;
    EXPECT_EQ(output.substr(output.size() - 6), "exit 0");
}

// Function keys and modified keys of a PC keyboard, as terminals send them,
// each with the two codes a PC gives; sequences of no key are dropped.
TEST(ConsoleIo, FunctionAndModifiedKeysComeAsPcExtendedKeys) {
    std::string output = output_for_keys({"\033OP\033OQ\033OR\033OS", "\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~",
                                          "\033[23~\033[24~", "\033[11~\033[[A", "\033[1;2P\033[15;5~\033[24;3~",
                                          "\033[1;5D\033[1;5C\033[1;3A\033[Z", "\033[I\033[?1;2c", "z"});
    EXPECT_THAT(output, HasSubstr("codes: 0 59 0 60 0 61 0 62 0 63 0 64 0 65 0 66 0 67 0 68 "
                          "0 133 0 134 0 59 0 59 0 84 0 98 0 140 "
                          "224 115 224 116 0 152 0 15 122 |\n"))
        << output;
}

// In the child: asks for the cursor position, then reads keys until ".".
int report_cursor_then_keys() {
    console_forget_after_fork();
    console_puts("\033[5;12H");
    int row = -1;
    int column = -1;
    int result = console_get_cursor(&row, &column);
    std::string codes;
    for (int code = console_read_key(); code != '.'; code = console_read_key()) {
        codes += std::to_string(code) + " ";
    }
    console_printf("\r\ncursor %d %d %d, codes %s|", result, row, column, codes.c_str());
    return 0;
}

// The terminal's answer to the position query (sent as a terminal does),
// with whatever keys were typed before it.
std::string cursor_report_after(const std::string &typed) {
    pty_session *session = start_pty_routine(report_cursor_then_keys);
    if (session == nullptr) {
        return "";
    }
    wait_for_output(session, "\033[6n", 10000);
    send_keys(session, typed + "\033[5;12R.");
    wait_for_output(session, "|", 10000);
    std::string output = session->output;
    free_pty_session(session);
    return output;
}

TEST(ConsoleIo, TheCursorPositionIsReadFromTheTerminal) {
    std::string output = cursor_report_after("");
    EXPECT_THAT(output, HasSubstr("cursor 0 4 11, codes |")) << output;
}

// Keys typed before the terminal answers the position query stay typed, in order.
TEST(ConsoleIo, KeysTypedBeforeTheCursorAnswerAreKept) {
    std::string output = cursor_report_after("ab\033[A\r\033OP\033-xy");
    EXPECT_THAT(output, HasSubstr("cursor 0 4 11, codes 97 98 224 72 13 0 59 27 45 120 121 |")) << output;
}

}  // namespace
