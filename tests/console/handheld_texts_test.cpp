// Texts that come from the handheld (file and folder names, process names
// and arguments, the owner text, the machine name) are shown with their
// control characters as visible escapes wherever they are printed: on the
// terminal, in redirected output and in the standard-error copy of an error.
// The files themselves keep their real names.
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"
#include "terminal_screen.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Names that would set the window title, clear the screen, and forge lines.
struct hostile_name {
    std::string name;
    std::string shown;
};

const hostile_name NAMES[] = {
    {"\033]0;owned\007.txt", "\\x1b]0;owned\\x07.txt"},
    {"\033[2J.txt", "\\x1b[2J.txt"},
    {"cr\rforged.txt", "cr\\x0dforged.txt"},
    {"lf\nforged.txt", "lf\\x0aforged.txt"},
};

// What a terminal would act on: escape sequences, bells and line controls.
void expect_no_controls(const std::string &text, const std::string &what) {
    EXPECT_EQ(text.find('\033'), std::string::npos) << what << ": " << text;
    EXPECT_EQ(text.find('\007'), std::string::npos) << what << ": " << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << what << ": " << text;
}

class HandheldTexts : public TavrixTest {
protected:
    std::string handheld_info() const override {
        return "machine_name = Emu\033]0;owned\007lated\n"
               "owner = Ann\033[2JExample\n"
               "owner = second\rline\n"
               "process = Evil\033[2J$7 \033]0;owned\007 arg\n"
               "process = Word$42 C:\\Letter\n";
    }

    void make_hostile_files() {
        for (const hostile_name &n : NAMES)
            write_file(drive_path("In/" + n.name), "x");
    }
};

TEST_F(HandheldTexts, NamesInListingsCopiesAndQuestionsAreShownWithEscapes) {
    make_hostile_files();
    temporary_directory pc;
    write_file(pc.path() + "/cmds", "cd In\ndir\nmget *.txt\ndel *.txt\n");
    program_result result = run({"@cmds"}, "", {"LC_ALL=C.UTF-8"}, pc.path());
    EXPECT_EQ(result.exit_code, 0);
    expect_no_controls(result.out, "output");
    for (const hostile_name &n : NAMES) {
        EXPECT_THAT(result.out, HasSubstr("\n" + n.shown + " ")) << n.shown;               // dir
        EXPECT_THAT(result.out, HasSubstr("Copying C:\\In\\" + n.shown + "->")) << n.shown;  // mget
        EXPECT_THAT(result.out, HasSubstr("C:\\In\\" + n.shown + " done\n")) << n.shown;
        EXPECT_THAT(result.out, HasSubstr("C:\\In\\" + n.shown + " deleted\n")) << n.shown;
        // The copies on the PC keep the real names.
        EXPECT_EQ(read_file(pc.path() + "/" + n.name), "x") << n.shown;
    }
    EXPECT_THAT(result.out, HasSubstr("\nTotal 4 file(s)\n"));
}

TEST_F(HandheldTexts, TheStandardErrorCopyShowsNamesWithEscapesOneLineEach) {
    make_hostile_files();
    temporary_directory pc;
    write_file(pc.path() + "/cmds", "cd In\nmget *.txt\n");
    program_result result = run({"@cmds"}, "", {"TAVLNK_FAULTS=link_copy_from_psion=20/-14"}, pc.path());
    expect_no_controls(result.err, "standard error");
    for (const hostile_name &n : NAMES)
        EXPECT_THAT(result.err, HasSubstr("\nFile in use C:\\In\\" + n.shown + "\n")) << n.shown;
    // Two lines per failed file: no name forged one of its own.
    EXPECT_EQ(count_of(result.err, "\n"), 8u) << result.err;
}

TEST_F(HandheldTexts, ProcessesOwnerAndMachineNameAreShownWithEscapes) {
    program_result result = session("ps\nowner\npsion\nkill 7\n");
    expect_no_controls(result.out, "output");
    EXPECT_THAT(result.out, HasSubstr("Evil\\x1b[2J$7"));
    EXPECT_THAT(result.out, HasSubstr("-> \\x1b]0;owned\\x07 arg"));
    EXPECT_THAT(result.out, HasSubstr("Ann\\x1b[2JExample\nsecond\\x0dline\n"));
    EXPECT_THAT(result.out, HasSubstr("MachineType : Psion Series 5 (Emu\\x1b]0;owned\\x07lated)\n"));
    EXPECT_THAT(result.out, HasSubstr("Process killed successfully pid 7 Evil\\x1b[2J$7\n"));
}

TEST_F(HandheldTexts, AFolderNameInThePromptAndPwdIsShownWithEscapes) {
    write_file(drive_path("\033[2J/Inner.txt"), "x");
    program_result result = session("cd C:\\\033[2J\npwd\ndir\n");
    // The piped line is echoed with escapes too, as is what the handheld reports back.
    expect_no_controls(result.out, "output");
    EXPECT_THAT(result.out, HasSubstr("> cd C:\\\\x1b[2J\n"));
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\\\x1b[2J\\> pwd"));
    EXPECT_THAT(result.out, HasSubstr("Psion dir: \"C:\\\\x1b[2J\\\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\\\x1b[2J\\*.*\n"));
}

// Byte by byte, in a UTF-8 locale and in the C locale (single bytes, where
// 0x80 to 0x9f are the C1 controls): DEL and the C1 controls become escapes,
// and in UTF-8 a byte that begins no whole character too. The texts are PC
// names here, shown in the Copying line of a get.
TEST_F(HandheldTexts, ControlBytesAreEscapedInTheUtf8AndTheCLocale) {
    struct byte_case {
        std::string name;
        std::string in_utf8;
        std::string in_c;
    };
    const byte_case cases[] = {
        {"a\x7f" "b", "a\\x7fb", "a\\x7fb"},                        // DEL
        {"a\xc2\x80" "b", "a\\xc2\\x80b", "a\xc2\\x80b"},           // U+0080
        {"a\xc2\x9f" "b", "a\\xc2\\x9fb", "a\xc2\\x9fb"},           // U+009F, the last C1 control
        {"a\xc2\xa0" "b", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},           // U+00A0 is no control
        {"a\x9f" "b", "a\\x9fb", "a\\x9fb"},                        // a lone 0x9f
        {"a\xe2\x82" "b", "a\\xe2\\x82b", "a\xe2\\x82b"},           // UTF-8 cut short by another byte
        {"a\xc3", "a\\xc3", "a\xc3"},                               // ... and by the end of the text
        // The bidirectional controls that turn the text around them (U+202E, U+2066)
        {"a\xe2\x80\xae" "b", "a\\xe2\\x80\\xaeb", "a\xe2\\x80\xae" "b"},
        {"a\xe2\x81\xa6" "b", "a\\xe2\\x81\\xa6b", "a\xe2\\x81\xa6" "b"},
        {"a\xe2\x80\xa9" "b", "a\xe2\x80\xa9" "b", "a\xe2\\x80\xa9" "b"},  // U+2029 is no such control
    };
    write_file(drive_path("A.TXT"), "a");
    temporary_directory pc;
    for (const char *locale : {"C.UTF-8", "C"}) {
        bool utf8 = std::string(locale) == "C.UTF-8";
        for (const byte_case &c : cases) {
            program_result result = run({"get", "A.TXT", c.name}, "", {std::string("LC_ALL=") + locale}, pc.path());
            std::string shown = utf8 ? c.in_utf8 : c.in_c;
            EXPECT_THAT(result.out, HasSubstr("Copying C:\\A.TXT->" + pc.path() + "/" + shown + "\n"))
                << locale << ": " << shown;
        }
    }
}

// Texts from the environment, the PC's folders and piped lines are shown
// with escapes too: the port name in both connection lines, the PC folder in
// pwd and lcd's refusal, and the head of a command line too long to run.
TEST_F(HandheldTexts, PortNamePcFolderAndPipedLinesAreShownWithEscapes) {
    temporary_directory pc;
    std::string folder = pc.path() + "/x\033]0;owned\007y";
    ASSERT_TRUE(write_file(folder + "/.keep", ""));
    // The emulated handheld's folder, renamed: it is the port name.
    std::string plain_root = root;
    std::string port = root + "\033[2J";
    ASSERT_EQ(rename(root.c_str(), port.c_str()), 0);
    root = port;
    program_result result =
        run_program({.path = TAVRIX_PATH,
                     .env = tavrix_env(port),
                     .input = "pwd\nlcd /nowhere/at/all\nzz\a" + std::string(300, 'z') + "\nzap \033[2J\n",
                     .cwd = folder,
                     .timeout_ms = 20000});
    expect_no_controls(result.out, "output");
    char *real = realpath(pc.path().c_str(), nullptr);
    std::string shown_pc = real == nullptr ? pc.path() : real;
    free(real);
    EXPECT_THAT(result.out, HasSubstr("Serial port " + plain_root + "\\x1b[2J, baud"));
    EXPECT_THAT(result.out, HasSubstr("Connected. Serial port " + plain_root + "\\x1b[2J, baud"));
    EXPECT_THAT(result.out, HasSubstr("Local dir: \"" + shown_pc + "/x\\x1b]0;owned\\x07y\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Keeping original directory \"" + shown_pc + "/x\\x1b]0;owned\\x07y\"\n"));
    EXPECT_THAT(result.out, HasSubstr("Command line longer than 254 characters ignored: \"zz\\x07" +
                                      std::string(37, 'z') + "...\"\n"));
    EXPECT_THAT(result.out, HasSubstr("> zap \\x1b[2J\n"));
}

TEST_F(HandheldTexts, TheTerminalGetsNoControlOfAName) {
    make_hostile_files();
    pty_session *session = start_pty_session(TAVRIX_PATH, {"dir", "in"}, tavrix_env(root));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_exit(session, 10000));
    EXPECT_THAT(session->output, Not(HasSubstr("\033[2J")));
    EXPECT_THAT(session->output, Not(HasSubstr("\033]0;owned")));
    EXPECT_THAT(session->output, Not(HasSubstr("cr\r")));
    for (const hostile_name &n : NAMES)
        EXPECT_THAT(session->output, HasSubstr(n.shown + " ")) << n.shown;
    // On the terminal the lines keep their terminal line ends.
    EXPECT_THAT(session->output, HasSubstr("\r\nTotal 4 file(s)\r\n"));
    free_pty_session(session);
}

}  // namespace
