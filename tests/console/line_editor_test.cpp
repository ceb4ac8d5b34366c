// The field editor run in a child process whose keyboard is a pipe of keys:
// the edited text, and that it never writes past the caller's buffer, whatever
// the width and column (the address sanitizer ends the child if it does).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "line_editor.h"

namespace {

// One scripted edit. column and width go to edit_line as int16_t, max_length sizes the child's
// buffer at max_length + 1 bytes, initial is copied in cut to max_length bytes, and keys are piped
// to the editor byte for byte.
struct edit_request {
    int column;
    int width;
    int max_length;
    std::string initial;
    std::string keys;
};

// Runs edit_line in a child without a controlling terminal, its keys coming
// from a pipe; returns the edited text, "<none>" when the editor gave none,
// or "<crashed>".
std::string edit_in_child(const edit_request &request) {
    // The keys pipe carries the scripted keystrokes to the child's standard input and the result
    // pipe carries the edited text back. Both are made before fork so that each process holds all
    // four ends.
    int keys[2], result[2];
    if (pipe(keys) != 0 || pipe(result) != 0)
        return "<no pipe>";
    pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, so the editor can read keys only from the
        // pipe on standard input.
        setsid();
        dup2(keys[0], STDIN_FILENO);
        int null_output = open("/dev/null", O_WRONLY);
        // The editor's screen drawing goes to /dev/null so that only the result pipe reaches the
        // parent.
        dup2(null_output, STDOUT_FILENO);
        // The child must drop its write end of keys. Otherwise the pipe never reaches end of
        // input, and the "the end of input gives nothing" case would wait for ever.
        close(keys[1]);
        close(result[0]);
        // Exactly the caller's buffer: max_length + 1 bytes.
        char *buffer = new char[static_cast<size_t>(request.max_length) + 1];
        memset(buffer, 0, static_cast<size_t>(request.max_length) + 1);
        // The copy is cut to max_length bytes and the zero after it stays. With max_length 1 and
        // "toolong", the buffer holds "t" and a zero.
        memcpy(buffer, request.initial.data(),
               std::min(request.initial.size(), static_cast<size_t>(request.max_length)));
        char *edited = edit_line(0, static_cast<int16_t>(request.column), static_cast<int16_t>(request.width),
                                 static_cast<int16_t>(request.max_length), buffer, nullptr);
        // Building the string reads up to the first zero, so an editor that left no zero inside
        // the buffer is read past its end, which the sanitizer reports.
        std::string text = edited != nullptr ? std::string(edited) : "<none>";
        delete[] buffer;
        // The child leaves with _exit, so the gtest state it inherited is never torn down twice.
        // Any nonzero exit, including 2 here, is reported as "<crashed>".
        if (write(result[1], text.data(), text.size()) < 0)
            _exit(2);
        _exit(0);
    }
    // The parent must close its copy of result[1], or the read loop below would never see end of
    // file after the child exits.
    close(keys[0]);
    close(result[1]);
    if (write(keys[1], request.keys.data(), request.keys.size()) < 0)
        return "<no write>";
    // Closing the last write end of keys is the end of input for the editor.
    close(keys[1]);
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(result[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal or by the sanitizer's nonzero exit counts as crashed, whatever it
    // wrote before.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<crashed>";
    return text;
}

// Cursor, Home, End, Del and Ins keys as escape sequences of the kind a VT-style terminal sends.
const std::string LEFT = "\033[D", RIGHT = "\033[C", HOME = "\033[H", END = "\033[F", DEL = "\033[3~",
                  INS = "\033[2~";

struct editor_case {
    const char *what;
    edit_request request;
    const char *expected;
};

// gtest prints a case through this, so failures name the case by its description.
void PrintTo(const editor_case &c, std::ostream *os) {
    *os << c.what;
}

class LineEditor : public ::testing::TestWithParam<editor_case> {};

TEST_P(LineEditor, EditsTheText) {
    EXPECT_EQ(edit_in_child(GetParam().request), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditor,
    ::testing::Values(
        editor_case{"typing", {0, 40, 20, "", "dir\r"}, "dir"},
        editor_case{"Enter first keeps the initial text", {0, 40, 20, "old", "\r"}, "old"},
        editor_case{"typing replaces the initial text", {0, 40, 20, "old", "n\r"}, "n"},
        editor_case{"a cursor key first keeps the initial text", {0, 40, 20, "old", END + "x\r"}, "oldx"},
        editor_case{"insert in the middle", {0, 40, 20, "", "ac" + LEFT + "b\r"}, "abc"},
        editor_case{"overwrite in the middle", {0, 40, 20, "", "abc" + LEFT + LEFT + INS + "X\r" + INS}, "aXc"},
        editor_case{"Home then Del", {0, 40, 20, "", "abc" + HOME + DEL + "\r"}, "bc"},
        editor_case{"Backspace", {0, 40, 20, "", "abc\b\x7f" "d\r"}, "ad"},
        editor_case{"Backspace and Left at the start do nothing", {0, 40, 20, "", "\b" + LEFT + "ab\r"}, "ab"},
        editor_case{"leading blanks stay, trailing go", {0, 40, 20, "", "  a   \r"}, "  a"},
        editor_case{"ESC gives nothing", {0, 40, 20, "", "abc\033"}, "<none>"},
        editor_case{"the end of input gives nothing", {0, 40, 20, "", "abc"}, "<none>"},
        editor_case{"a full line in insert mode loses its last character",
                    {0, 40, 5, "", "abcde" + HOME + "X\r"}, "Xabcd"},
        editor_case{"Right stops at the last position", {0, 3, 5, "", "a" + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + "z\r"}, "a   z"},
        editor_case{"End on blanks goes to the start", {0, 40, 10, "", "   " + END + "x\r"}, "x"}));

void PrintTo(const edit_request &r, std::ostream *os) {
    *os << "column " << r.column << ", width " << r.width << ", length " << r.max_length;
}

class LineEditorBounds : public ::testing::TestWithParam<edit_request> {};

TEST_P(LineEditorBounds, NeverWritesPastTheCallersBuffer) {
    std::string text = edit_in_child(GetParam());
    ASSERT_NE(text, "<crashed>");
    // The buffer has max_length + 1 bytes, including the zero, so any text that fits it is at most
    // max_length long.
    EXPECT_LE(text.size(), static_cast<size_t>(GetParam().max_length));
}

std::string many(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

INSTANTIATE_TEST_SUITE_P(
    WidthsAndColumns, LineEditorBounds,
    ::testing::Values(edit_request{0, 70, 5, "", many('x', 40) + "\r"},
                      edit_request{0, 70, 5, many('i', 5), END + many('x', 40) + "\r"},
                      edit_request{10, 70, 3, "", many('x', 10) + many(' ', 3) + END + "y\r"},
                      edit_request{78, 10, 8, "", many('x', 20) + "\r"},
                      edit_request{100, 10, 8, "", many('x', 20) + "\r"},
                      edit_request{0, 0, 4, "", many('x', 9) + "\r"},
                      edit_request{0, 10, 0, "", "abc\r"},
                      edit_request{5, 20, 1, "toolong", "\r"}));

}  // namespace
