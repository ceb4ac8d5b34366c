// tavdoc as a user meets it: options with GNU semantics, the help and
// version texts, every input failure (an input cut while it is parsed and
// one too large for a document among them), a large file read only where
// its document is, standard input read from where it stands, "Parse error" for what is not a
// readable Psion file, the type look-up and writer failures, where the output
// goes, verbosity levels and traces, and cut files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "kit.h"
#include "kit_word.h"
#include "parser_support.h"
#include "psion_file.h"
#include "pty_session.h"
#include "tavdoc_run.h"
#include "temp_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string help_text =
    "Syntax: tavdoc [OPTIONS..] [FILE]\n"
    "Convert the psion Word file FILE to a HTML file\n"
    "If FILE is not specified, use stdin\n"
    "  -d, --debug          Show debug information on stderr\n"
    "  -h, --help           Display this help and exit\n"
    "  -o, --outputfile     Output to file instead of stdout\n"
    "  -s, --silent         Do not even show warnings on stderr\n"
    "  -T, --type=FILETYPE  Output type\n"
    "  -V, --version        Display the program version and exit\n"
    "  -v, --verbose        Show progress indicators on stderr\n"
    "\n"
    "The following output types are known:\n";

const std::string try_help = "Try `-h' for more information\n";

std::string as_string(const kit::bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string word_skeleton() {
    for (const auto &[name, data] : kit::seed_files()) {
        if (name == "word-skeleton.wrd") {
            return as_string(data);
        }
    }
    return "";
}

// The last line of a text.
std::string last_line(const std::string &text) {
    size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') {
        end--;
    }
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

TEST(Tavdoc, HelpTextListsTheRegisteredTypes) {
    program_result r = run_tavdoc({"-h"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.substr(0, help_text.size()), help_text);
    // Each type line: two blanks, the name padded to 15 columns, the description.
    std::string types = r.out.substr(help_text.size());
    // The text types first, in the order of the registry.
    EXPECT_EQ(types.substr(0, types.find("\n  ", types.find("  RTF")) + 1),
              "  ASCII          Plain text without much layout\n"
              "  HTML3          HTML 3.2, not verified so probably not completely compliant\n"
              "  HTML4          HTML 4.0 with cascading style sheets\n"
              "  LaTeX          LaTeX conversion to article class\n"
              "  RTF            Rich Text Format\n");
    size_t start = 0;
    while (start < types.size()) {
        size_t end = types.find('\n', start);
        ASSERT_NE(end, std::string::npos) << types;
        std::string line = types.substr(start, end - start);
        EXPECT_EQ(line.substr(0, 2), "  ");
        start = end + 1;
    }
}

TEST(Tavdoc, HelpAndVersionWhereverTheyStand) {
    const struct {
        std::vector<std::string> arguments;
        bool help;
    } cases[] = {
        {{"--help"}, true},        {{"--he"}, true},          {{"a", "b", "-h"}, true},
        {{"-s", "-T", "x", "-h"}, true}, {{"-V"}, false},     {{"--version"}, false},
        {{"--vers"}, false},       {{"missing-file", "-V"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.back());
        program_result r = run_tavdoc(c.arguments);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        if (c.help) {
            EXPECT_EQ(r.out.substr(0, help_text.size()), help_text);
        } else {
            EXPECT_EQ(r.out, "Version 0.8.2 OS/2 port\n");
        }
    }
}

TEST(Tavdoc, OptionErrorsAndTheirMessages) {
    const struct {
        std::vector<std::string> arguments;
        std::string err_end;  // what standard error ends with
    } cases[] = {
        {{"-x"}, "invalid option -- 'x'\n" + try_help},
        {{"--bogus"}, "unrecognized option '--bogus'\n" + try_help},
        {{"-o"}, "option requires an argument -- 'o'\n" + try_help},
        {{"--type"}, "option '--type' requires an argument\n" + try_help},
        {{"--ver"}, try_help},  // ambiguous: --version or --verbose
        {{"-e"}, "Internal error: getopt_long returned character code 0145 ?? (contact the author)\n"},
        {{"one", "two"}, "I can only convert one file!\n" + try_help},
        {{"-x", "-h"}, try_help},  // options act in the order given
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        program_result r = run_tavdoc(c.arguments);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        ASSERT_GE(r.err.size(), c.err_end.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.err_end.size()), c.err_end);
    }
    program_result ambiguous = run_tavdoc({"--ver"});
    EXPECT_THAT(ambiguous.err, HasSubstr("ambiguous"));
}

TEST(Tavdoc, OptionFormsThatAreAcceptedReachTheParse) {
    temporary_directory dir;
    std::string output = dir.file("out");
    const std::vector<std::string> cases[] = {
        {"--outputfile", output}, {"--out=" + output}, {"-o" + output}, {"-o", ""},
        {"--type", "ascii"},      {"--ty=LaTeX"},      {"-Thtml4"},     {"-vds"},
        {""},  // an empty operand: standard input
        {"-T", "x", "-T", "y", "-o", output, "-o", output},
    };
    for (const auto &arguments : cases) {
        SCOPED_TRACE(arguments.front());
        program_result r = run_tavdoc(arguments, "not a Psion file");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(last_line(r.err), "Parse error");
    }
}

TEST(Tavdoc, PosixlyCorrectStopsAtTheFirstOperand) {
    temporary_directory dir;
    std::string file = dir.file("doc");
    write_file(file, "x");
    program_result permuted = run_tavdoc({file, "-V"});
    EXPECT_EQ(permuted.exit_code, 0);
    program_result posix = run_tavdoc({file, "-V"}, "", {"POSIXLY_CORRECT=1"});
    EXPECT_EQ(posix.exit_code, 1);
    EXPECT_EQ(posix.err, "I can only convert one file!\n" + try_help);
}

TEST(Tavdoc, InputErrorsNameTheInput) {
    temporary_directory dir;
    program_result missing = run_tavdoc({dir.file("missing.wrd")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, dir.file("missing.wrd") + ": No such file or directory\n");

    program_result directory = run_tavdoc({dir.path()});
    EXPECT_EQ(directory.exit_code, 1);
    EXPECT_EQ(directory.err, dir.path() + ": Is a directory\n");

    program_result stdin_directory = run_program({.path = TAVDOC_PATH, .input_path = dir.path()});
    EXPECT_EQ(stdin_directory.exit_code, 1);
    EXPECT_EQ(stdin_directory.err, "standard input: Is a directory\n");

    if (geteuid() != 0) {  // root reads any file
        std::string locked = dir.file("locked.wrd");
        write_file(locked, word_skeleton());
        chmod(locked.c_str(), 0);
        program_result unreadable = run_tavdoc({locked});
        EXPECT_EQ(unreadable.exit_code, 1);
        EXPECT_EQ(unreadable.err, locked + ": Permission denied\n");
    }
}

TEST(Tavdoc, WhatIsNotAReadablePsionFileIsAParseError) {
    temporary_directory dir;
    std::string output = dir.file("out.html");
    const struct {
        const char *what;
        std::string input;
        std::vector<std::string> arguments;
    } cases[] = {
        {"empty input", "", {}},
        {"plain text", "Dear Sir,\r\n\x1a", {}},
        {"a Word file with only its application id", word_skeleton(), {}},
        {"an unknown type as well", "text", {"-T", "nosuchtype"}},
        {"an output name as well", "text", {"-o", output}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        program_result r = run_tavdoc(c.arguments, c.input);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(last_line(r.err), "Parse error");
        EXPECT_EQ(access(output.c_str(), F_OK), -1) << "no output file is created";
    }
}

TEST(Tavdoc, NamedFileAndStandardInputReadAlike) {
    temporary_directory dir;
    std::string file = dir.file("doc.wrd");
    std::string skeleton = word_skeleton();
    write_file(file, skeleton);
    program_result named = run_tavdoc({"-d", file});
    program_result piped = run_tavdoc({"-d"}, skeleton);
    EXPECT_EQ(named.exit_code, 1);
    EXPECT_EQ(named.err, piped.err);
    EXPECT_THAT(named.err, HasSubstr("File is a Word file"));
}

TEST(Tavdoc, StandardInputIsReadFromWhereItStands) {
    // A file opened as standard input, five bytes of it already read by the
    // shell's dd: tavdoc reads the rest, as from a pipe.
    temporary_directory dir;
    kit::bytes letter = kit::sample_letter();
    std::string file = dir.file("letter.wrd"), shifted = dir.file("shifted");
    write_file(file, as_string(letter));
    write_file(shifted, "12345" + as_string(letter));
    program_result whole = run_tavdoc({"-T", "ASCII", file});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    program_result rest = run_program(
        {.path = "/bin/sh",
         .arguments = {"-c", "{ dd bs=1 count=5 of=/dev/null 2>/dev/null; exec \"$0\" -T ASCII; } < \"$1\"",
                       TAVDOC_PATH, shifted}});
    EXPECT_EQ(rest.exit_code, 0) << rest.err;
    EXPECT_EQ(rest.out, whole.out);
}

TEST(Tavdoc, AnInputThatShrinksWhileItIsParsedIsAReadError) {
    // The debug trace of a document of a few megabytes fills the pipe of
    // standard error long before the parse is done, and tavdoc waits there;
    // meanwhile the file is cut to nothing, so the parse meets pages that
    // are gone.
    temporary_directory dir;
    std::string file = dir.file("long.wrd");
    ASSERT_TRUE(write_file(file, as_string(kit::word_of_long_paragraphs(2u << 20))));
    int error_pipe[2];
    ASSERT_EQ(pipe(error_pipe), 0);
    std::vector<std::string> environment = child_environment({});
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(error_pipe[1], STDERR_FILENO);
        close(error_pipe[0]);
        close(error_pipe[1]);
        exec_child(TAVDOC_PATH, {"-d", "-T", "ASCII", "-o", "/dev/null", file}, environment, "");
    }
    close(error_pipe[1]);
    std::string err;
    char block[65536];
    ssize_t got = read(error_pipe[0], block, sizeof block);
    ASSERT_GT(got, 0);
    err.append(block, static_cast<size_t>(got));
    ASSERT_EQ(truncate(file.c_str(), 0), 0);
    pollfd readable{error_pipe[0], POLLIN, 0};
    while (poll(&readable, 1, 30000) > 0 && (got = read(error_pipe[0], block, sizeof block)) > 0)
        err.append(block, static_cast<size_t>(got));
    close(error_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(code_of(status), 1);
    EXPECT_EQ(last_line(err), file + ": Input/output error");
    EXPECT_THAT(err, Not(HasSubstr("Parse error")));
}

namespace {

// Sets the file's modification time to one long past, so that any write to
// it afterwards gives it another.
void date_back(const std::string &path) {
    const timespec times[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// A text writer reads the paragraphs' texts from the file as it writes them.
// Its first output comes after the parse; with standard output a pipe that
// the test does not read on, tavdoc then waits there with megabytes of text
// still to read, while the file is cut or written over. What it wrote is not
// the file's: the run ends with the reason, never a crash, a hang or a
// success.
TEST(Tavdoc, AnInputThatShrinksOrChangesWhileItIsWrittenIsReported) {
    struct change_case {
        const char *name;
        bool cut;
        const char *reason;
    };
    temporary_directory dir;
    const std::string document = as_string(kit::word_of_long_paragraphs(6u << 20));
    for (const change_case &c : {change_case{"cut", true, "Input/output error"},
                                 change_case{"written over", false, "changed while it was converted"}}) {
        SCOPED_TRACE(c.name);
        std::string file = dir.file("long.wrd");
        std::string errors = dir.file("errors");
        ASSERT_TRUE(write_file(file, document));
        date_back(file);
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        std::vector<std::string> environment = child_environment({});
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(error, STDERR_FILENO);
            close(output[0]);
            close(output[1]);
            exec_child(TAVDOC_PATH, {"-T", "ASCII", file}, environment, "");
        }
        close(output[1]);
        std::string out;
        char block[65536];
        pollfd readable{output[0], POLLIN, 0};
        ASSERT_GT(poll(&readable, 1, 30000), 0);
        ssize_t got = read(output[0], block, sizeof block);
        ASSERT_GT(got, 0);
        out.append(block, static_cast<size_t>(got));
        if (c.cut) {
            ASSERT_EQ(truncate(file.c_str(), 0), 0);
        } else {
            // The bytes in the middle of the text, the same number of them.
            int in = open(file.c_str(), O_WRONLY);
            ASSERT_GE(in, 0);
            const std::string other(4096, '#');
            ASSERT_EQ(pwrite(in, other.data(), other.size(), static_cast<off_t>(document.size() / 2)),
                      static_cast<ssize_t>(other.size()));
            close(in);
        }
        while (poll(&readable, 1, 30000) > 0 && (got = read(output[0], block, sizeof block)) > 0)
            out.append(block, static_cast<size_t>(got));
        close(output[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(code_of(status), 1);
        EXPECT_EQ(read_file(errors), file + ": " + c.reason + "\n");
    }
}

// The texts that a writer reads from a named file (through a window of 2 MB)
// are those it reads from a pipe (held in memory): a paragraph longer than
// the window, zero bytes (where a paragraph's text ends), a header and a
// footer, in a Word file and a TextEd file, in every text type.
TEST(Tavdoc, TextsReadFromTheFileAreThoseOfAPipe) {
    std::string longer(5u << 19, ' ');
    for (size_t i = 0; i < longer.size(); i++) longer[i] = static_cast<char>('a' + (i * 11) % 26);
    const std::vector<std::string> texts = {"First", longer, std::string("seen\0unseen", 11), "",
                                            std::string(1, '\0') + "gone", "Last"};
    kit::word_plan word = kit::word_with(texts);
    word.page.header = kit::header_with({"Top line", std::string("Top\0hidden", 10)});
    word.page.footer = kit::header_with({"Bottom line"});
    kit::texted_file_plan texted = kit::texted_with(texts);
    texted.page.header = kit::header_with({"Heading"});
    temporary_directory dir;
    const struct {
        const char *name;
        std::string bytes;
    } documents[] = {{"word.wrd", as_string(kit::word_file(word))},
                     {"texted.txt", as_string(kit::texted_file(texted))}};
    for (const auto &document : documents) {
        std::string file = dir.file(document.name);
        ASSERT_TRUE(write_file(file, document.bytes));
        for (const char *type : {"ASCII", "HTML3", "HTML4", "LaTeX"}) {
            SCOPED_TRACE(std::string(document.name) + " " + type);
            program_result named = run_tavdoc({"-T", type, file});
            program_result piped = run_tavdoc({"-T", type}, document.bytes);
            EXPECT_EQ(named.exit_code, 0) << named.err;
            EXPECT_EQ(piped.exit_code, 0) << piped.err;
            // (The layouts give the lengths with the bytes after a zero byte:
            // both warn alike.)
            EXPECT_EQ(named.err, piped.err);
            // Compared whole, shown by their sizes: they are megabytes long.
            EXPECT_TRUE(named.out == piped.out) << named.out.size() << " " << piped.out.size();
            EXPECT_GT(named.out.size(), longer.size());
            for (const char *unseen : {"unseen", "gone", "hidden"})
                EXPECT_EQ(named.out.find(unseen), std::string::npos) << unseen;
        }
    }
    // A TextEd line in LaTeX ends with its length, not at a zero byte.
    program_result latex = run_tavdoc({"-T", "LaTeX", dir.file("texted.txt")});
    EXPECT_NE(latex.out.find("\\mbox{}First\\\\\n\\mbox{}"), std::string::npos);
    program_result ascii = run_tavdoc({"-T", "ASCII", dir.file("word.wrd")});
    EXPECT_TRUE(ascii.out == "Top line\n\nTop\n\n\n\nFirst\n\n" + longer + "\n\nseen\n\n\n\n\n\nLast\n\n\n\nBottom line\n\n")
        << ascii.out.substr(0, 200);
}

namespace {

// A file of the sample letter followed by holes up to size bytes.
std::string sparse_letter(const temporary_directory &dir, const std::string &name, off_t size) {
    std::string path = dir.file(name);
    EXPECT_TRUE(write_file(path, as_string(kit::sample_letter())));
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
}

// How many of a file's pages the page cache holds.
size_t cached_pages(const std::string &path, size_t size) {
    int fd = open(path.c_str(), O_RDONLY);
    void *mapping = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapping == MAP_FAILED) return SIZE_MAX;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    size_t cached = mincore(mapping, size, resident.data()) == 0 ? 0 : SIZE_MAX;
    for (unsigned char r : resident) cached += r & 1;
    munmap(mapping, size);
    return cached;
}

}  // namespace

TEST(Tavdoc, AnInputLongerThanFourGibibytesMinusOneIsTooLarge) {
    // A document's offsets and length are 32 bits. A regular file is known
    // to be longer by its size, before a byte is read; a device or a pipe
    // once a byte follows the last that fits (4 GiB read first).
    temporary_directory dir;
    const std::string longest = sparse_letter(dir, "longest.wrd", 0xffffffff);
    const std::string longer = sparse_letter(dir, "longer.wrd", off_t{1} << 32);
    const std::string through_pipe = "cat \"$1\" | exec \"$0\" -T ASCII";
    const std::string written = run_tavdoc({"-T", "ASCII"}, as_string(kit::sample_letter())).out;
    ASSERT_NE(written, "");
    const struct {
        const char *what;
        program_run run;
        std::string err;
    } cases[] = {
        {"a sparse file of 4 GiB", {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", longer}},
         longer + ": File too large\n"},
        {"the same as standard input",
         {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII"}, .input_path = longer},
         "standard input: File too large\n"},
        {"/dev/zero", {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", "/dev/zero"}},
         "/dev/zero: File too large\n"},
        {"a pipe without end",
         {.path = "/bin/sh", .arguments = {"-c", through_pipe, TAVDOC_PATH, "/dev/zero"}},
         "standard input: File too large\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        program_run run = c.run;
        run.timeout_ms = 240000;
        program_result r = run_program(run);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Zeros read are never written into memory.
        if (peak_is_measured()) {
            EXPECT_LT(r.peak_kilobytes, 64 * 1024);
        }
    }
    // One byte less fits: the letter at its start is converted. (Through
    // the pipe the letter and its zeros come from their own sources: cat
    // would have the page cache read all 4 GiB of the sparse file's holes
    // first, at times for longer than the conversion.)
    const std::string letter = dir.file("letter.wrd");
    ASSERT_TRUE(write_file(letter, as_string(kit::sample_letter())));
    const std::string letter_then_zeros =
        "{ cat \"$1\" && dd if=/dev/zero bs=1M count=\"$2\" iflag=count_bytes status=none; } | "
        "exec \"$0\" -T ASCII";
    const std::string zeros = std::to_string(0xffffffffULL - kit::sample_letter().size());
    for (program_run run :
         {program_run{.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", longest}},
          program_run{.path = TAVDOC_PATH, .arguments = {"-T", "ASCII"}, .input_path = longest},
          program_run{.path = "/bin/sh",
                      .arguments = {"-c", letter_then_zeros, TAVDOC_PATH, letter, zeros}}}) {
        SCOPED_TRACE(run.path + " ... " + run.arguments.back());
        run.timeout_ms = 240000;
        program_result r = run_program(run);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, written);
        if (peak_is_measured()) {
            EXPECT_LT(r.peak_kilobytes, 64 * 1024);
        }
    }
}

TEST(Tavdoc, ALargeFileIsReadOnlyWhereItsDocumentIs) {
    // 2 GB of holes after the letter: only the pages that the parse reads
    // (and their neighbours) come into the page cache.
    temporary_directory dir;
    const size_t size = size_t{2} << 30;
    const std::string file = sparse_letter(dir, "large.wrd", static_cast<off_t>(size));
    program_result r = run_tavdoc({"-T", "ASCII", file});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, run_tavdoc({"-T", "ASCII"}, as_string(kit::sample_letter())).out);
    EXPECT_LT(cached_pages(file, size), size / 4096 / 64);
}

TEST(Tavdoc, LineEndAndEndOfFileBytesReachTheParserUnchanged) {
    // UID1 made of CR, LF, ^Z and NUL bytes shows up in the debug trace.
    std::string bytes("\r\n\x1a\0\r\n\x1a\0", 8);
    temporary_directory dir;
    write_file(dir.file("crlf"), bytes);
    for (const program_result &r : {run_tavdoc({"-d", dir.file("crlf")}), run_tavdoc({"-d"}, bytes)}) {
        EXPECT_THAT(r.err, HasSubstr("00000000 --> UID1: 001a0a0d\n")) << r.err;
    }
}

TEST(Tavdoc, VerbosityLevels) {
    const std::string input = word_skeleton();
    const struct {
        std::vector<std::string> arguments;
        bool warnings, progress, debug;
    } cases[] = {
        {{}, true, false, false},
        {{"-s"}, false, false, false},
        {{"--silent"}, false, false, false},
        {{"-v"}, true, true, false},
        {{"--verbose"}, true, true, false},
        {{"-d"}, true, true, true},
        {{"--debug"}, true, true, true},
        {{"-s", "-v"}, true, true, false},
        {{"-v", "-s"}, false, false, false},
        {{"-d", "-v"}, true, true, true},
        {{"-d", "-s"}, false, false, false},
    };
    for (const auto &c : cases) {
        std::string joined;
        for (const std::string &a : c.arguments) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        program_result r = run_tavdoc(c.arguments, input);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err.find("WARNING (offset ") != std::string::npos, c.warnings) << r.err;
        EXPECT_EQ(r.err.find("=> Going to read the header section") != std::string::npos, c.progress) << r.err;
        EXPECT_EQ(r.err.find("--> UID1: 10000037") != std::string::npos, c.debug) << r.err;
        EXPECT_EQ(last_line(r.err), "Parse error");
    }
}

TEST(Tavdoc, DebugTraceOfAWordHeader) {
    program_result r = run_tavdoc({"-d"}, word_skeleton());
    const std::string start =
        "00000000 => Going to read the header section\n"
        "00000000 ==> Going to read UID1 to UID3\n"
        "00000000 --> UID1: 10000037\n"
        "00000004 --> UID2: 1000006d\n"
        "00000008 --> UID3: 1000007f\n"
        "0000000c --> File is a Word file\n"
        "0000000c ==> Checking UID4\n"
        "0000000c --> Checksum 55089ffe is correct\n"
        "0000000f => End of Header Section (total length: 00000010)\n";
    EXPECT_EQ(r.err.substr(0, start.size()), start);
}

TEST(Tavdoc, TypeLookupWriterRefusalAndWhereTheOutputGoes) {
    temporary_directory dir;
    const std::string letter = as_string(kit::sample_letter());
    const std::string written = run_tavdoc({"-T", "ASCII"}, letter).out;
    ASSERT_FALSE(written.empty());
    const std::string output = dir.file("out.txt");
    const std::string earlier = "earlier contents, longer than nothing\n";

    const struct {
        const char *what;
        std::vector<std::string> arguments;
        int status;
        std::string err;
        std::string file_after;  // what the existing output file then holds
    } cases[] = {
        {"unknown type", {"-T", "nosuch", "-o", output}, 1, "Unknown output type: `NOSUCH'\n",
         earlier},
        {"type in any case", {"-T", "aScIi", "-o", output}, 0, "", written},
        // The system's reason comes first, with the output's name.
        {"output that cannot be opened", {"-T", "ascii", "-o", dir.file("none/out.txt")}, 1,
         dir.file("none/out.txt") + ": No such file or directory\n"
         "Output format `ASCII' not permitted for this file type\n", earlier},
        {"output that cannot be written", {"-T", "ascii", "-o", "/dev/full"}, 1,
         "/dev/full: No space left on device\n"
         "Output format `ASCII' not permitted for this file type\n", earlier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(output, earlier);
        program_result r = run_tavdoc(c.arguments, letter);
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(output), c.file_after);
    }

    // Without -o the output is standard output itself: a redirection that
    // appends keeps what the file held.
    write_file(output, earlier);
    program_result r =
        run_program({.path = TAVDOC_PATH, .arguments = {"-T", "ascii"}, .input = letter, .output_path = output});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(output), earlier + written);
}

// A terminal's stream writes each line at once, so the writers' pieces go
// through the stream's own writes there: the page is the same as in a file.
TEST(Tavdoc, APageOnATerminalIsThePageInAFile) {
    temporary_directory dir;
    const std::string input = dir.file("long.wrd");
    ASSERT_TRUE(write_file(input, as_string(kit::word_of_long_paragraphs(100000))));
    for (const char *type : {"ASCII", "HTML3", "HTML4"}) {
        SCOPED_TRACE(type);
        const std::string in_a_file = run_tavdoc({"-T", type, input}, "").out;
        ASSERT_GT(in_a_file.size(), 100000u);
        pty_session *session = start_pty_session(TAVDOC_PATH, {"-T", type, input});
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(wait_for_exit(session, 30000));
        EXPECT_EQ(exit_code(session), 0);
        // The terminal ends each line with a carriage return too.
        std::string on_the_terminal;
        for (size_t i = 0; i < session->output.size(); i++) {
            if (session->output[i] == '\r' && i + 1 < session->output.size() &&
                session->output[i + 1] == '\n')
                continue;
            on_the_terminal += session->output[i];
        }
        free_pty_session(session);
        EXPECT_TRUE(on_the_terminal == in_a_file) << "terminal " << on_the_terminal.size()
                                                 << " bytes, file " << in_a_file.size();
    }
}

// A few cuts of each kit file for the runs of the real program: nothing,
// inside the first UID, half the file and all but its last byte. Every
// length is cut in-process below, as tavdoc decides on the parser's result.
std::set<size_t> cut_sizes(size_t size) {
    return {0, std::min<size_t>(2, size - 1), size / 2, size - 1};
}

TEST(Tavdoc, CutKitFilesFailCleanly) {
    for (const auto &[name, data] : kit::seed_files()) {
        SCOPED_TRACE(name);
        for (size_t size : cut_sizes(data.size())) {
            program_result r = run_tavdoc({"-s"}, as_string(kit::bytes(data.begin(), data.begin() + size)));
            ASSERT_EQ(r.exit_code, 1) << "cut at " << size;
            ASSERT_EQ(r.err, "Parse error\n") << "cut at " << size;
            ASSERT_EQ(r.out, "");
        }
    }
}

// tavdoc reports "Parse error" when the parser fails or names no file type:
// so must every cut of every kit file, at every length.
TEST(Tavdoc, EveryCutOfAKitFileIsAParseError) {
    diagnostics_capture quiet(0);
    for (const auto &[name, data] : kit::seed_files()) {
        SCOPED_TRACE(name);
        for (size_t size = 0; size < data.size(); size++) {
            buffer_ptr b = make_buffer(kit::bytes(data.begin(), data.begin() + static_cast<long>(size)));
            psion_file *parsed = nullptr;
            if (parse_psion_file(b.get(), &parsed) == STATUS_OK) {
                ASSERT_NE(parsed, nullptr) << "cut at " << size;
                EXPECT_EQ(parsed->type, FILE_TYPE_UNKNOWN) << "cut at " << size;
            }
            free_psion_file(parsed);
        }
    }
}

TEST(Tavdoc, AnOutputThatCannotBeWrittenIsReportedWithTheSystemsReason) {
    const std::string letter = as_string(kit::sample_letter());
    for (const char *type : {"ASCII", "HTML3", "HTML4"}) {
        SCOPED_TRACE(type);
        const std::string refusal =
            std::string("Output format `") + type + "' not permitted for this file type\n";
        // Standard output itself on a full disk.
        program_result r =
            run_program({.path = TAVDOC_PATH, .arguments = {"-T", type}, .input = letter, .output_path = "/dev/full"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "/dev/stdout: No space left on device\n" + refusal);
        // A named output in a directory that does not exist.
        r = run_tavdoc({"-T", type, "-o", "/nonexistent/out"}, letter);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "/nonexistent/out: No such file or directory\n" + refusal);
    }
}
