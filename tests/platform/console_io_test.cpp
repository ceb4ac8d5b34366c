// Console keys on a real terminal: escape sequences become the two-code
// extended keys, Alt and a letter comes as 0 and the scan code, a lone ESC
// as 27, Enter as 13 and Backspace as 8; output is written untranslated.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_io.h"
#include "pty_session.h"

namespace {

// In the child: reads keys until "." and prints each code, then the cursor.
int print_key_codes() {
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

TEST(console_io, terminal_keys_become_the_programs_key_codes) {
    pty_session *session = start_pty_routine(print_key_codes);
    ASSERT_NE(session, nullptr);
    // Each group is sent on its own so that a lone ESC is seen as one.
    for (const char *keys : {"a\r", "\177", "\033[A\033[B\033[C\033[D", "\033[H\033[F\033[2~\033[3~\033[5~\033[6~",
                             "\033OH\033[1~\033[4~", "\033x\033X", "\033"}) {
        ASSERT_TRUE(send_keys(session, keys));
        drain_output(session, 150);
    }
    ASSERT_TRUE(send_keys(session, "."));
    ASSERT_TRUE(wait_for_output(session, "waiting 0|", 10000)) << session->output;
    EXPECT_NE(session->output.find("codes: 97 13 8 224 72 224 80 224 77 224 75 224 71 224 79 224 82 224 83 "
                                   "224 73 224 81 224 71 224 71 224 79 0 45 0 45 27 |\n"),
              std::string::npos)
        << session->output;
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 0);
    free_pty_session(session);
}

int report_cursor() {
    console_puts("\033[5;12H");
    int row = -1;
    int column = -1;
    int result = console_get_cursor(&row, &column);
    console_printf("\r\ncursor %d %d %d|", result, row, column);
    return 0;
}

TEST(console_io, the_cursor_position_is_read_from_the_terminal) {
    pty_session *session = start_pty_routine(report_cursor);
    ASSERT_NE(session, nullptr);
    // Answer the position query as a terminal does.
    ASSERT_TRUE(wait_for_output(session, "\033[6n", 10000));
    ASSERT_TRUE(send_keys(session, "\033[5;12R"));
    ASSERT_TRUE(wait_for_output(session, "|", 10000));
    EXPECT_NE(session->output.find("cursor 0 4 11|"), std::string::npos) << session->output;
    free_pty_session(session);
}

// Function keys and modified keys of a PC keyboard, as terminals send them,
// each with the two codes a PC gives; sequences of no key are dropped.
TEST(console_io, function_and_modified_keys_come_as_pc_extended_keys) {
    pty_session *session = start_pty_routine(print_key_codes);
    ASSERT_NE(session, nullptr);
    for (const char *keys : {"\033OP\033OQ\033OR\033OS", "\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~",
                             "\033[23~\033[24~", "\033[11~\033[[A", "\033[1;2P\033[15;5~\033[24;3~",
                             "\033[1;5D\033[1;5C\033[1;3A\033[Z", "\033[I\033[?1;2c", "z"}) {
        ASSERT_TRUE(send_keys(session, keys));
        drain_output(session, 150);
    }
    ASSERT_TRUE(send_keys(session, "."));
    ASSERT_TRUE(wait_for_output(session, "waiting 0|", 10000)) << session->output;
    EXPECT_NE(session->output.find("codes: 0 59 0 60 0 61 0 62 0 63 0 64 0 65 0 66 0 67 0 68 "
                                   "0 133 0 134 0 59 0 59 0 84 0 98 0 140 "
                                   "224 115 224 116 0 152 0 15 122 |\n"),
              std::string::npos)
        << session->output;
    ASSERT_TRUE(wait_for_exit(session, 10000));
    free_pty_session(session);
}

// Keys typed before the terminal answers the position query stay typed.
int report_cursor_then_keys() {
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

TEST(console_io, keys_typed_before_the_cursor_answer_are_kept) {
    pty_session *session = start_pty_routine(report_cursor_then_keys);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "\033[6n", 10000));
    ASSERT_TRUE(send_keys(session, "ab\033[A\r\033OP\033-xy\033[5;12R."));
    ASSERT_TRUE(wait_for_output(session, "|", 10000));
    EXPECT_NE(session->output.find("cursor 0 4 11, codes 97 98 224 72 13 0 59 27 45 120 121 |"), std::string::npos)
        << session->output;
    free_pty_session(session);
}

}  // namespace
