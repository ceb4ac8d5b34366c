// The window title and the termination handler shared by the link tools,
// run under a pseudo-terminal: titles set and cut, a user's own title left
// alone, and the one-shot shutdown on signals but not on a normal end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

#include "console_io.h"
#include "pty_session.h"
#include "termination.h"
#include "window_list.h"
#include "window_title.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

int set_titles() {
    console_forget_after_fork();
    set_window_title("Tavrix (ready)");
    set_window_title(std::string(70, 'x').c_str());
    // Someone else gives the entry a title: later changes leave it alone.
    switch_entry entry{};
    snprintf(entry.title, sizeof entry.title, "%s", "My own title");
    change_switch_entry(&entry);
    int result = set_window_title("Tavrix (printing...)");
    console_printf("\r\nresult %d|", result);
    return 0;
}

TEST(WindowTitle, TitlesAreSetCutAndAForeignTitleIsKept) {
    pty_session *session = start_pty_routine(set_titles);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "|", 10000));
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (ready)\007"));
    EXPECT_THAT(session->output, HasSubstr("\033]0;" + std::string(63, 'x') + "\007"));
    EXPECT_THAT(session->output, Not(HasSubstr("Tavrix (printing...)")));
    EXPECT_THAT(session->output, HasSubstr("result 1|"));
    free_pty_session(session);
}

int set_title_with_control_character() {
    console_forget_after_fork();
    set_window_title("Tavrix (C:\\Odd\033name\\)");
    set_window_title("Tavrix (connected)");
    console_puts("\r\ndone|");
    return 0;
}

TEST(WindowTitle, ATitleWithAControlCharacterDoesNotBlockLaterTitles) {
    pty_session *session = start_pty_routine(set_title_with_control_character);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "done|", 10000));
    // The control character reaches the terminal as a visible escape, never
    // as itself, which would end the title early.
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (C:\\Odd\\x1bname\\)\007")) << session->output;
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (connected)\007")) << session->output;
    free_pty_session(session);
}

int shutdowns = 0;

void count_shutdown() {
    if (shutdowns++ == 0) {
        console_puts("shutdown ran\r\n");
    }
}

int wait_for_signal() {
    console_forget_after_fork();
    install_termination_handler(count_shutdown);
    // A Ctrl-C style interrupt report leaves the handler without action.
    exception_report interrupt{XCPT_SIGNAL, 1, {XCPT_SIGNAL_INTR, 0, 0, 0}};
    handle_termination_exception(&interrupt, nullptr, nullptr, nullptr);
    console_puts("ready\r\n");
    for (int second = 0; second < 20; second++) {
        sleep(1);
    }
    return 3;
}

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, RunsTheShutdownOnceAndEndsByTheSignal) {
    pty_session *session = start_pty_routine(wait_for_signal);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "ready\r\n", 10000));
    send_signal(session, GetParam());
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 128 + GetParam());
    const std::string &output = session->output;
    size_t shutdown = output.find("shutdown ran\r\n");
    size_t terminate = output.find("\r\nProcess Terminate.\r\n");
    ASSERT_NE(shutdown, std::string::npos) << output;
    ASSERT_NE(terminate, std::string::npos) << output;
    EXPECT_LT(shutdown, terminate);  // the signal's shutdown first, the termination message after
    EXPECT_EQ(output.find("shutdown ran", shutdown + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("Process Terminate.", terminate + 5), std::string::npos) << output;
    free_pty_session(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

int end_normally() {
    console_forget_after_fork();
    install_termination_handler(count_shutdown);
    console_puts("ending\r\n");
    return 7;
}

TEST(Termination, ANormalEndRunsNoShutdownAndPrintsNothing) {
    pty_session *session = start_pty_routine(end_normally);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 7);
    EXPECT_THAT(session->output, Not(HasSubstr("shutdown")));
    EXPECT_THAT(session->output, Not(HasSubstr("Terminate")));
    free_pty_session(session);
}

}  // namespace
