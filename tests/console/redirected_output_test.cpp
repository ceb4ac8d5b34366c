// tavrix with its standard output in a file or a pipe writes Unix text: lines
// end in "\n", and a status line that a terminal overwrites ("Copying ...",
// "Checking file ...") is written once as the text it held, never as blanks
// and carriage returns; the standard-error copy of an error follows the same
// rule. Run as a user runs it: one-shot words, a command file, and a pipe.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// No carriage return anywhere, and no line of only blanks.
void expect_unix_text(const std::string &text, const std::string &what) {
    EXPECT_EQ(text.find('\r'), std::string::npos) << what << ":\n" << text;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_TRUE(line.empty() || line.find_first_not_of(' ') != std::string::npos) << what << ":\n" << text;
    EXPECT_TRUE(text.empty() || text.back() == '\n') << what << ":\n" << text;
}

class RedirectedOutput : public TavrixTest {
protected:
    std::string handheld_info() const override { return "owner = Ann Example\nprocess = Word$42 C:\\Letter\n"; }

    void SetUp() override {
        TavrixTest::SetUp();
        write_file(drive_path("Docs/Letter.txt"), "dear");
        write_file(drive_path("Docs/Note.txt"), "note");
        write_file(pc.file("Local.txt"), "local");
        write_file(pc.file("backup/.keep"), "");
    }

    temporary_directory pc;
};

TEST_F(RedirectedOutput, OneShotCommandsWriteUnixText) {
    const std::vector<std::vector<std::string>> runs = {
        {"dir"}, {"get", "docs\\letter.txt"}, {"put", "Local.txt"}, {"get", "docs\\missing.txt"},
        {"ps"},  {"psion"},                   {"owner"},            {"kill", "42"},
    };
    for (const std::vector<std::string> &words : runs) {
        program_result result = run(words, "", {}, pc.path());
        EXPECT_EQ(result.exit_code, 0) << words[0];
        expect_unix_text(result.out, words[0]);
        expect_unix_text(result.err, words[0] + " (standard error)");
    }
    program_result result = run({"get", "docs\\letter.txt"}, "", {}, pc.path());
    EXPECT_THAT(result.out, HasSubstr("Copying C:\\DOCS\\LETTER.TXT->" + pc.path() +
                                      "/LETTER.TXT\nC:\\DOCS\\LETTER.TXT done\nTotal time 1 sec, speed 4 b/sec\n"));
    result = run({"get", "docs\\missing.txt"}, "", {}, pc.path());
    EXPECT_THAT(result.out, HasSubstr("Copying C:\\DOCS\\MISSING.TXT->" + pc.path() +
                                      "/MISSING.TXT\nProgram error \"Psion returns error\".\n"
                                      "Psion error   \"File not found\".\n\n"));
    EXPECT_EQ(result.err, "Psion returns error \nFile not found C:\\DOCS\\MISSING.TXT\n");
}

// Every kind of status line: copies one and many, backup and restore, a
// failed copy, the machine commands and the help list.
const char *const COMMANDS = "get Docs\\Letter.txt\n"
                             "put Local.txt\n"
                             "mget Docs\n"
                             "mput *.txt\n"
                             "backup C:\\Docs backup\n"
                             "restore backup C:\\Docs\n"
                             "get Docs\\Missing.txt\n"
                             "kill 42\n"
                             "psion\n"
                             "owner\n"
                             "help\n";

void expect_each_status_line_once(const std::string &out) {
    EXPECT_EQ(count_of(out, "Copying C:\\Docs\\Letter.txt->"), 2u) << out;  // get and mget
    EXPECT_EQ(count_of(out, "Copying "), 8u) << out;  // and put, mput of three, the failed get
    EXPECT_EQ(count_of(out, "Checking file C:\\Docs\\Letter.txt\n"), 1u) << out;
    EXPECT_EQ(count_of(out, "Backing up file C:\\Docs\\Note.txt\n"), 1u) << out;
    EXPECT_EQ(count_of(out, "Killing pid 42 Word$42\n"), 1u) << out;
    EXPECT_THAT(out, HasSubstr("Total 2 file(s), 0K in 1 folder(s) were backed up\n"));
    EXPECT_THAT(out, HasSubstr("List of available commands\n  pwd\n"));
}

TEST_F(RedirectedOutput, ACommandFileWritesUnixText) {
    write_file(pc.file("cmds"), COMMANDS);
    program_result result = run({"@cmds"}, "", {}, pc.path());
    EXPECT_EQ(result.exit_code, 0);
    expect_unix_text(result.out, "output");
    expect_unix_text(result.err, "standard error");
    expect_each_status_line_once(result.out);
    EXPECT_THAT(result.err, HasSubstr("File not found C:\\Docs\\Missing.txt\n"));
}

TEST_F(RedirectedOutput, APipeGetsUnixText) {
    write_file(pc.file("cmds"), COMMANDS);
    program_result result =
        run_program({.path = "/bin/sh",
                     .arguments = {"-c", std::string(TAVRIX_PATH) + " @cmds | cat > out.log; " + TAVRIX_PATH + " dir | cat"},
                     .env = tavrix_env(root),
                     .cwd = pc.path(),
                     .timeout_ms = 20000});
    ASSERT_TRUE(result.finished);
    std::string out = read_file(pc.file("out.log"));
    expect_unix_text(out, "piped command file");
    expect_each_status_line_once(out);
    expect_unix_text(result.out, "piped dir");
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.*\n\nDocs "));
    expect_unix_text(result.err, "standard error");
}

}  // namespace
