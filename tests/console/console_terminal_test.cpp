// tavrix on a terminal, as a user meets it: keys typed at the prompt (insert
// and overwrite, cursor keys, Home, End, Del, Backspace, the history, ESC),
// questions answered with single keys, the help pause and the final pause.
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"
#include "terminal_screen.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string ENTER = "\r", ESC = "\033", BACKSPACE = "\x7f", UP = "\033[A", DOWN = "\033[B", RIGHT = "\033[C", LEFT = "\033[D",
                  HOME = "\033[H", END = "\033[F", INS = "\033[2~", DEL = "\033[3~", PAGE_UP = "\033[5~",
                  PAGE_DOWN = "\033[6~", ALT_X = "\033x";

class ConsoleTerminal : public TavrixTest {
protected:
    void TearDown() override {
        if (session != nullptr)
            free_pty_session(session);
        TavrixTest::TearDown();
    }

    // Starts tavrix under a terminal and answers its first prompt's query.
    terminal_screen &start(const std::vector<std::string> &arguments = {},
                           const std::vector<std::string> &extra_env = {}) {
        session = start_pty_session(TAVRIX_PATH, arguments, tavrix_env(root, extra_env));
        return attach_screen();
    }

    // Starts tavrix with the shell, so that its standard output can be redirected
    // (redirection "> out.txt", run in the directory pc), and answers its first query.
    terminal_screen &start_redirected(const std::string &redirection, const std::string &pc) {
        session = start_pty_session("/bin/sh", {"-c", std::string("exec ") + TAVRIX_PATH + " " + redirection},
                                    tavrix_env(root), pc);
        return attach_screen();
    }

    terminal_screen &attach_screen() {
        EXPECT_NE(session, nullptr);
        screen = std::make_unique<terminal_screen>(session);
        EXPECT_TRUE(screen->answer_next_query());
        return *screen;
    }

    // Types a command line ended with Enter; returns the screen row the line
    // was edited on, as it stood when the next prompt came.
    std::string run_line(const std::string &keys) {
        int row = screen->cursor_row();
        int scrolls = screen->scroll_count();
        EXPECT_TRUE(screen->type_line(keys + ENTER)) << keys;
        row -= screen->scroll_count() - scrolls;
        return row >= 0 ? screen->row(row) : "<scrolled off>";
    }

    // Ends the session with bye and returns its exit code.
    int finish() {
        send_keys(session, "bye" + ENTER);
        EXPECT_TRUE(wait_for_exit(session, 10000));
        return exit_code(session);
    }

    pty_session *session = nullptr;
    std::unique_ptr<terminal_screen> screen;
};

TEST_F(ConsoleTerminal, TypedTextIsInsertedAtTheCursorAndOverwrittenAfterIns) {
    start();
    EXPECT_EQ(run_line("eho X" + HOME + RIGHT + "c"), "PSION::C:\\> echo X");
    EXPECT_EQ(screen->row(screen->cursor_row() - 1), "X");
    EXPECT_EQ(run_line("echo abc" + LEFT + LEFT + INS + "ZZ" + INS), "PSION::C:\\> echo aZZ");
    EXPECT_THAT(screen->text(), HasSubstr("\naZZ\n"));
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, HomeEndDelAndBackspaceEditTheLine) {
    start();
    EXPECT_EQ(run_line("xecho abcd" + HOME + DEL + END + "\b" + LEFT + "\x7f"), "PSION::C:\\> echo ac");
    EXPECT_THAT(screen->text(), HasSubstr("\nac\n"));
    // Backspace and Left at the start do nothing; End on a blank line stays at the start.
    EXPECT_EQ(run_line("\b" + LEFT + "   " + END + "echo ok"), "PSION::C:\\> echo ok");
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, ALongLineScrollsTheFieldAndHomeShowsItsStartAgain) {
    start();
    std::string tail = std::string(80, 'x') + "END";
    send_keys(session, "echo " + tail);
    screen->settle();
    std::string shown = screen->row(screen->cursor_row());
    EXPECT_EQ(shown.substr(0, 12), "PSION::C:\\> ");
    EXPECT_EQ(shown.substr(shown.size() - 3), "END");  // the field follows the cursor
    EXPECT_THAT(shown, Not(HasSubstr("echo")));
    send_keys(session, HOME);
    screen->settle();
    EXPECT_EQ(screen->row(screen->cursor_row()).substr(0, 22), "PSION::C:\\> echo xxxxx");
    EXPECT_EQ(screen->cursor_column(), 12);
    ASSERT_TRUE(screen->type_line(ENTER));
    EXPECT_THAT(session->output, HasSubstr(tail + "\n\r"));
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, TheHistoryRecallsEarlierCommandsWithTheCursorKeys) {
    start();
    run_line("echo one");
    run_line("echo two");
    EXPECT_EQ(run_line(UP + UP), "PSION::C:\\> echo one");
    EXPECT_EQ(run_line(UP + DOWN + DOWN), "PSION::C:\\> echo one");  // Down stays on the newest
    EXPECT_EQ(run_line(PAGE_UP + PAGE_DOWN + UP), "PSION::C:\\> echo one");
    EXPECT_EQ(run_line(PAGE_UP + " x"), "PSION::C:\\> echo one x");  // the cursor stands at the end
    EXPECT_EQ(run_line("echo ab" + HOME + ALT_X + "c"), "PSION::C:\\> echo abc");  // other keys: to the end
    EXPECT_EQ(finish(), 0);
}

std::string repeated(const std::string &text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// On a UTF-8 terminal a letter such as "Ä" is two bytes and one character:
// Backspace, Del and the cursor keys take it whole.
TEST_F(ConsoleTerminal, EditingTakesWholeCharactersOfTheTerminalsEncoding) {
    const std::string A_UMLAUT = "\xC3\x84", O_UMLAUT = "\xC3\x96", U_UMLAUT = "\xC3\x9C", E_ACUTE = "\xC3\xA9",
                      EURO = "\xE2\x82\xAC";
    start({}, {"LANG=C.UTF-8", "LC_ALL="});
    struct edit_case {
        std::string keys;
        std::string echoed;
    };
    for (const edit_case &c : {edit_case{"echo " + A_UMLAUT + O_UMLAUT + BACKSPACE, A_UMLAUT},
                               edit_case{"echo a" + A_UMLAUT + "b" + LEFT + LEFT + DEL, "ab"},
                               edit_case{"echo " + U_UMLAUT + LEFT + E_ACUTE, E_ACUTE + U_UMLAUT},
                               edit_case{"echo " + EURO + "x" + HOME + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + "y",
                                         EURO + "yx"},
                               // The line holds at most 254 bytes: "echo " and 124 letters of two bytes.
                               edit_case{"echo " + repeated(A_UMLAUT, 130), repeated(A_UMLAUT, 124)}}) {
        size_t mark = session->output.size();
        run_line(c.keys);
        EXPECT_THAT(session->output.substr(mark), HasSubstr("\n\r" + c.echoed + "\n\r")) << c.echoed;
    }
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, TheHistoryKeepsTheLast32Commands) {
    start();
    for (int i = 1; i <= 33; ++i)
        run_line("rem " + std::to_string(i));
    EXPECT_EQ(run_line(PAGE_UP), "PSION::C:\\> rem 2");
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, EscAtThePromptLeavesLikeBye) {
    start();
    send_keys(session, "echo never" + ESC);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 0);
    EXPECT_THAT(session->output, Not(HasSubstr("never\r\n")));
    EXPECT_THAT(session->output, Not(HasSubstr("Press any key")));
}

TEST_F(ConsoleTerminal, QuestionsTakeEnterAndYAsYesEscAsNoAndQAsQuit) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
        write_file(drive_path(name), "x");
    start();
    send_keys(session, "del *.TXT" + ENTER);
    for (const std::string &key : {ENTER, ESC, std::string("Y"), std::string("z"), std::string("Q")}) {
        ASSERT_TRUE(wait_for_output(session, "(y/n/q)?", 10000, session->output.size())) << key;
        send_keys(session, key);
    }
    ASSERT_TRUE(screen->answer_next_query());
    EXPECT_FALSE(file_exists(drive_path("A.TXT")));
    EXPECT_TRUE(file_exists(drive_path("B.TXT")));
    EXPECT_FALSE(file_exists(drive_path("C.TXT")));
    EXPECT_TRUE(file_exists(drive_path("D.TXT")));
    EXPECT_TRUE(file_exists(drive_path("E.TXT")));
    EXPECT_THAT(screen->text(), HasSubstr("Delete \"C:\\C.TXT\" (y/n/q)?Y\nC:\\C.TXT deleted\n"));
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, TheHelpListPausesOnceAfterAScreenful) {
    start();
    send_keys(session, "help" + ENTER);
    ASSERT_TRUE(wait_for_output(session, "Press SPACE to continue\r", 10000));
    std::string before = strip_terminal_controls(session->output);
    // 24 lines on the screen, then the pause.
    EXPECT_THAT(before, HasSubstr("  prompt <on|off>\n\rPress SPACE to continue\r"));
    EXPECT_THAT(before, Not(HasSubstr("  snumb")));
    ASSERT_TRUE(screen->type_line(" "));
    std::string after_space = strip_terminal_controls(session->output);
    EXPECT_THAT(after_space, HasSubstr("  @<cmdfile>\n\r  bye\n\r"));
    EXPECT_EQ(count_of(after_space, "Press SPACE"), 1u);

    size_t mark = session->output.size();
    send_keys(session, "frob" + ENTER);
    ASSERT_TRUE(wait_for_output(session, "Press SPACE to continue\r", 10000, mark));
    ASSERT_TRUE(screen->type_line("n"));  // any other key ends the list
    std::string after = strip_terminal_controls(session->output.substr(mark));
    EXPECT_THAT(after, HasSubstr("Unknown or bad command"));
    // The message and 23 lines, then the pause.
    EXPECT_THAT(after, HasSubstr("  install <file.ctl> <psiondrive>\n\rPress SPACE"));
    EXPECT_THAT(after, Not(HasSubstr("  prompt")));
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, WithCommandsPipedInTheHelpListDoesNotPauseForAKey) {
    // The screen is a terminal, the commands come through a pipe, and the
    // process has no controlling terminal of its own: a pause would take the
    // next command's first letter.
    write_file(drive_path("A.TXT"), "a");
    session = start_pty_session("/bin/sh", {"-c", std::string("printf 'frob\\ndir\\n' | setsid -w ") + TAVRIX_PATH},
                                tavrix_env(root));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    std::string output = strip_terminal_controls(session->output);
    EXPECT_EQ(count_of(output, "Unknown or bad command"), 1u) << output;
    EXPECT_THAT(output, Not(HasSubstr("Press SPACE")));
    EXPECT_THAT(output, HasSubstr("  bye"));
    EXPECT_THAT(output, HasSubstr("Directory of C:\\*.*"));

    // Nor does the pause before the end wait for a key from a pipe that stays open.
    free_pty_session(session);
    session = start_pty_session("/bin/sh", {"-c", std::string("(sleep 20 &) | setsid -w ") + TAVRIX_PATH},
                                tavrix_env(root, {"TAVLNK_FAULTS=link_start=4"}));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_THAT(session->output, HasSubstr("Press any key to continue."));
}

TEST_F(ConsoleTerminal, TheTitleAndThePromptFollowTheHandheldDirectory) {
    std::string deep = "Directory-Of-21-Chars";  // C:\ + 21 + \ : 25 characters
    write_file(drive_path(deep + "/x"), "");
    start();
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (connecting...)\a"));
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (connected)\a"));
    size_t mark = session->output.size();
    run_line("cd " + deep);
    EXPECT_THAT(session->output.substr(mark), HasSubstr("\033]0;Tavrix (C:\\" + deep + "\\)\a"));
    EXPECT_EQ(screen->row(screen->cursor_row()), "PSION::..." + deep.substr(2) + "\\>");
    mark = session->output.size();
    run_line("cd");
    EXPECT_THAT(session->output.substr(mark), Not(HasSubstr("\033]0;")));  // cd alone keeps the title
    EXPECT_EQ(screen->row(screen->cursor_row()), "PSION::C:\\>");
    EXPECT_EQ(finish(), 0);
}

TEST_F(ConsoleTerminal, AFailedStartWaitsForAKeyBeforeItEnds) {
    session = start_pty_session(TAVRIX_PATH, {}, tavrix_env(root, {"TAVLNK_FAULTS=link_start=4"}));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "Press any key to continue.\r", 10000));
    drain_output(session, 200);
    EXPECT_FALSE(session->exited);
    send_keys(session, "k");
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(exit_code(session), 4);
}

// With a terminal present, what the commands print goes to a redirected
// standard output; the prompt, its editor and the questions stay on the terminal.
TEST_F(ConsoleTerminal, RedirectedOutputTakesTheCommandsOutputAndTheTerminalKeepsTheDialogue) {
    write_file(drive_path("A.TXT"), "x");
    std::string pc = make_temp_dir("tavpc");
    session = start_pty_session("/bin/sh", {"-c", std::string(TAVRIX_PATH) + " dir > list.txt"}, tavrix_env(root), pc);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    // The file is Unix text and holds none of the terminal's controls (the
    // window title stays on the terminal).
    std::string list = read_file(pc + "/list.txt");
    EXPECT_THAT(list, HasSubstr("Directory of C:\\*.*\n\nA.TXT"));
    EXPECT_THAT(list, Not(HasSubstr("\r")));
    EXPECT_THAT(list, Not(HasSubstr("\033")));
    EXPECT_THAT(session->output, HasSubstr("\033]0;Tavrix (connected)\007"));
    EXPECT_THAT(session->output, Not(HasSubstr("Directory of")));
    free_pty_session(session);
    session = start_pty_session("/bin/sh", {"-c", std::string(TAVRIX_PATH) + " dir | grep -c A.TXT > count.txt"},
                                tavrix_env(root), pc);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_EQ(read_file(pc + "/count.txt"), "1\n");
    free_pty_session(session);

    start_redirected("> out.txt", pc);
    send_keys(session, "del *.TXT" + ENTER);
    ASSERT_TRUE(wait_for_output(session, "Delete \"C:\\A.TXT\" (y/n/q)?", 10000));
    send_keys(session, "y");
    ASSERT_TRUE(screen->answer_next_query());
    EXPECT_EQ(finish(), 0);
    std::string out = read_file(pc + "/out.txt");
    EXPECT_THAT(out, HasSubstr("C:\\A.TXT deleted\n"));
    EXPECT_THAT(out, Not(HasSubstr("\r")));
    EXPECT_THAT(out, HasSubstr("FTP like interface started."));
    EXPECT_THAT(out, Not(HasSubstr("PSION::")));
    EXPECT_THAT(out, Not(HasSubstr("(y/n/q)")));
    EXPECT_THAT(session->output, HasSubstr("PSION::C:\\> "));
    EXPECT_THAT(session->output, Not(HasSubstr("deleted")));
    remove_tree(pc);
}

// On a terminal the lines keep their terminal ends and a status line is
// overwritten in place, cleared by 79 blanks and a carriage return.
TEST_F(ConsoleTerminal, OnTheTerminalAStatusLineIsClearedInPlace) {
    write_file(drive_path("A.TXT"), "abc");
    std::string pc = make_temp_dir("tavpc");
    session = start_pty_session(TAVRIX_PATH, {"get", "a.txt"}, tavrix_env(root), pc);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_THAT(session->output, HasSubstr("Copying C:\\A.TXT->" + pc + "/A.TXT\r" + std::string(79, ' ') +
                                           "\rC:\\A.TXT done\r\nTotal time 1 sec, speed 3 b/sec\r\n"));
    remove_tree(pc);
}

TEST_F(ConsoleTerminal, EscDuringAMultiFileCopyEndsItBeforeTheNextFile) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
        write_file(drive_path(name), name);
    std::string pc = make_temp_dir("tavpc");
    session = start_pty_session(TAVRIX_PATH, {}, tavrix_env(root, {"TAVLNK_FAULTS=link_copy_from_psion=delay:500"}),
                                pc);
    attach_screen();
    run_line("prompt off");
    size_t mark = session->output.size();
    send_keys(session, "mget *.TXT" + ENTER);
    ASSERT_TRUE(wait_for_output(session, "Copying C:\\A.TXT", 10000, mark));
    send_keys(session, ESC);
    ASSERT_TRUE(screen->answer_next_query());
    EXPECT_THAT(session->output.substr(mark), HasSubstr("C:\\A.TXT done\r\n"));
    EXPECT_THAT(session->output.substr(mark), Not(HasSubstr("B.TXT")));
    EXPECT_THAT(session->output.substr(mark), Not(HasSubstr("Total time")));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(read_file(pc + "/A.TXT"), "A.TXT");
    EXPECT_FALSE(file_exists(pc + "/B.TXT"));
    remove_tree(pc);
}

TEST_F(ConsoleTerminal, QuestionsOfACopyAreAnsweredWithSingleKeys) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B.TXT"), "b");
    std::string pc = make_temp_dir("tavpc");
    session = start_pty_session(TAVRIX_PATH, {}, tavrix_env(root, {"TAVLNK_FAULTS=link_copy_from_psion=20/-21*1"}), pc);
    attach_screen();
    size_t mark = session->output.size();
    send_keys(session, "mget *.TXT" + ENTER);
    for (const char *expected : {"Get \"A.TXT\" (y/n/q)?", "Retry \"C:\\A.TXT\" (y/n/q)?", "Get \"A.TXT\" (y/n/q)?",
                                 "Get \"B.TXT\" (y/n/q)?"}) {
        ASSERT_TRUE(wait_for_output(session, expected, 10000, mark)) << expected;
        mark = session->output.find(expected, mark) + 1;
        send_keys(session, "y");
    }
    ASSERT_TRUE(screen->answer_next_query());
    EXPECT_THAT(session->output, HasSubstr("Total time 1 sec, speed 2 b/sec"));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(read_file(pc + "/A.TXT"), "a");
    EXPECT_EQ(read_file(pc + "/B.TXT"), "b");
    remove_tree(pc);
}

}  // namespace
