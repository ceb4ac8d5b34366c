// The output-format registry and the text writers' frame: look-up without
// regard to case, the -h listing, the file-type check before any output is
// opened, close failures, and standard output written as it stands (so that
// appending redirections and pipes work).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "help.h"
#include "kit_sheet.h"
#include "output_formats.h"
#include "parser_support.h"
#include "psion_file.h"
#include "temp_files.h"
#include "text_writer_frame.h"

namespace {

// Both writers ignore their arguments and only report a result, -1 or 0, so each registry record
// carries a callback without producing any output.
int refuse(const char *, const psion_file *, const char *) {
    return -1;
}
int accept(const char *, const psion_file *, const char *) {
    return 0;
}

// Deleter that lets list_ptr hand a list back to free_list, so the registry is released even when
// an ASSERT leaves the test early.
struct list_release {
    void operator()(list *l) const { free_list(l); }
};
using list_ptr = std::unique_ptr<list, list_release>;

// Four records: the second and third differ only in the case of their names, which lets the
// look-up test show which one wins, and the last name is exactly fifteen characters long, so the
// help listing has no padding left after it.
list_ptr sample_registry() {
    list_ptr formats(new_list(sizeof(output_format)));
    const output_format records[] = {
        {"ASCII", "Plain text without much layout", accept},
        {"LaTeX", "LaTeX conversion to article class", refuse},
        {"latex", "a second record of the same name", accept},
        {"VERYLONGNAME123", "fifteen characters", accept},
    };
    for (const output_format &record : records) {
        add_list_element(formats.get(), &record);
    }
    return formats;
}

// Both routines ignore the document and print the same line, so the output's contents show only
// that the frame called a routine and replaced what the file held before.
void write_hello_word(FILE *out, const word_file *) {
    fputs("hello\n", out);
}
void write_hello_texted(FILE *out, const texted_file *) {
    fputs("hello\n", out);
}

// A null entry leaves that file type without a routine, and the frame must then refuse the type,
// as the refusal test checks with texted under word_only.
constexpr text_document_routines both = {write_hello_word, write_hello_texted};
constexpr text_document_routines word_only = {write_hello_word, nullptr};
constexpr text_document_routines texted_only = {nullptr, write_hello_texted};

}  // namespace

TEST(OutputFormats, LookUpIgnoresCaseAndTakesTheFirstRecord) {
    list_ptr formats = sample_registry();
    for (const char *name : {"latex", "LaTeX", "LATEX"}) {
        const output_format *found = find_output_format(formats.get(), name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->name, "LaTeX");
    }
    // A prefix ("ASCI"), a longer name ("ASCII2") and the empty name all miss, so a match needs
    // the whole name and not just its start.
    EXPECT_STREQ(find_output_format(formats.get(), "ascii")->name, "ASCII");
    EXPECT_EQ(find_output_format(formats.get(), "ASCI"), nullptr);
    EXPECT_EQ(find_output_format(formats.get(), "ASCII2"), nullptr);
    EXPECT_EQ(find_output_format(formats.get(), ""), nullptr);
}

TEST(OutputFormats, UppercaseChangesOnlyLetters) {
    // 0xE9 is a byte outside ASCII; the expected result keeps it and the digit and hyphen as they
    // are, and raises only the two ASCII letters.
    char text[] = "html4-\xe9z";
    uppercase_string(text);
    EXPECT_STREQ(text, "HTML4-\xe9Z");
}

TEST(OutputFormats, HelpListsEveryRecordPaddedToFifteenColumns) {
    list_ptr formats = sample_registry();
    testing::internal::CaptureStdout();
    print_help(formats.get());
    std::string out = testing::internal::GetCapturedStdout();
    // Each name follows two spaces and fills fifteen columns; VERYLONGNAME123 uses all fifteen, so
    // its description follows with no space between them. Only the tail of the output is compared,
    // so any text printed before the listing does not matter.
    const std::string listing =
        "The following output types are known:\n"
        "  ASCII          Plain text without much layout\n"
        "  LaTeX          LaTeX conversion to article class\n"
        "  latex          a second record of the same name\n"
        "  VERYLONGNAME123fifteen characters\n";
    ASSERT_GE(out.size(), listing.size());
    EXPECT_EQ(out.substr(out.size() - listing.size()), listing);
}

// Sheet files are written by CSV, HTML3 and HTML4 alone: every other
// registered writer, text and image alike, refuses one before it opens the
// output.
TEST(OutputFormats, OnlyTheSheetWritersTakeASheetTheOthersLeaveTheOutputAlone) {
    buffer_ptr b = make_buffer(kit::sheet_file(kit::full_sheet()));
    psion_file *sheet = nullptr;
    {
        diagnostics_capture quiet(0);
        ASSERT_EQ(parse_psion_file(b.get(), &sheet), STATUS_OK);
    }
    ASSERT_EQ(sheet->type, FILE_TYPE_SHEET);
    list_ptr formats(new_list(sizeof(output_format)));
    ASSERT_EQ(register_output_formats(formats.get()), STATUS_OK);
    ASSERT_EQ(complete_output_formats(formats.get()), STATUS_OK);
    ASSERT_GT(get_list_length(formats.get()), 3u);  // the text writers and the image types
    temporary_directory dir;
    const std::string output = dir.file("out.txt");
    const std::set<std::string> takers = {"CSV", "HTML3", "HTML4"};
    std::set<std::string> written;
    for (uint32_t index = 0; index < get_list_length(formats.get()); index++) {
        const auto *format = static_cast<const output_format *>(get_list_element(formats.get(), index));
        std::string type = format->name;
        // Each writer is given the uppercased name of its own record as the type argument.
        uppercase_string(type.data());
        // The marker is written again before each writer, so each check sees only what that one
        // writer did to the file.
        ASSERT_TRUE(write_file(output, "kept"));
        if (format->writer(output.c_str(), sheet, type.c_str()) == 0) {
            written.insert(type);
            EXPECT_NE(read_file(output), "kept") << type;
        } else {
            EXPECT_EQ(read_file(output), "kept") << type;
        }
    }
    EXPECT_EQ(written, takers);
    free_psion_file(sheet);
}

TEST(TextWriterFrame, RefusedFileTypeLeavesTheOutputUntouched) {
    temporary_directory dir;
    std::string output = dir.file("out.txt");
    write_file(output, "keep me");
    for (uint8_t type : {FILE_TYPE_UNKNOWN, FILE_TYPE_MBM, FILE_TYPE_SKETCH, FILE_TYPE_CLIPART,
                         FILE_TYPE_SHEET}) {
        // The contents pointer is null, so the frame has to reject the file on its type alone,
        // before it reads any content or opens the output.
        psion_file file{type, nullptr};
        EXPECT_EQ(write_text_document(output.c_str(), &file, both), -1);
    }
    psion_file texted{FILE_TYPE_TEXTED, nullptr};
    EXPECT_EQ(write_text_document(output.c_str(), &texted, word_only), -1);
    EXPECT_EQ(read_file(output), "keep me");
    EXPECT_EQ(access(dir.file("never").c_str(), F_OK), -1);
}

TEST(TextWriterFrame, WritesThroughTheRoutineOfTheType) {
    temporary_directory dir;
    std::string output = dir.file("out.txt");
    // The old text is longer than "hello\n", so reading back exactly "hello\n" shows that the file
    // was truncated and not just written over from the start.
    write_file(output, "old contents, longer than the new");
    psion_file word{FILE_TYPE_WORD, nullptr};
    EXPECT_EQ(write_text_document(output.c_str(), &word, word_only), 0);
    EXPECT_EQ(read_file(output), "hello\n");
    psion_file texted{FILE_TYPE_TEXTED, nullptr};
    EXPECT_EQ(write_text_document(output.c_str(), &texted, texted_only), 0);
    EXPECT_EQ(read_file(output), "hello\n");
}

TEST(TextWriterFrame, OutputThatCannotBeOpenedOrWrittenFails) {
    temporary_directory dir;
    psion_file word{FILE_TYPE_WORD, nullptr};
    // A directory and a path with a missing parent cannot be opened for writing. /dev/full does
    // open, but every write to it fails, so that failure has to show up when the output is flushed
    // or closed.
    EXPECT_EQ(write_text_document(dir.path().c_str(), &word, word_only), -1);
    EXPECT_EQ(write_text_document(dir.file("no/such/dir").c_str(), &word, word_only), -1);
    EXPECT_EQ(write_text_document("/dev/full", &word, word_only), -1);
    // A write that failed before the close is a failure too.
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // With no buffer, fputs reaches the device at once and sets the stream's error flag.
    // close_output_stream then has nothing left to flush and must still return -1 because of the
    // earlier failure.
    setvbuf(full, nullptr, _IONBF, 0);
    fputs("lost", full);
    EXPECT_EQ(close_output_stream(full), -1);
}

namespace {

// Runs the frame in a child whose standard output is the given descriptor.
int frame_in_child_writing_to(int fd) {
    // The child makes the descriptor its standard output and runs the frame on the standard-output
    // name. It then writes "after" to show the stream is still usable. _exit skips the exit
    // handlers inherited from the test process. Exit code 3 marks a failed frame, and -1 means the
    // child did not exit normally.
    pid_t child = fork();
    if (child == 0) {
        dup2(fd, 1);
        close(fd);
        psion_file word{FILE_TYPE_WORD, nullptr};
        int result = write_text_document(STANDARD_OUTPUT_NAME, &word, word_only);
        fputs("after\n", stdout);  // standard output is still open
        fflush(stdout);
        _exit(result == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TextWriterFrame, StandardOutputAppendsToARedirectedFile) {
    temporary_directory dir;
    std::string output = dir.file("log.txt");
    write_file(output, "earlier\n");
    // O_APPEND together with the expected "earlier\nhello\nafter\n" shows that the frame wrote at
    // the file's end, without truncating it or seeking back to the start.
    int fd = open(output.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    // The child flushes stdout after dup2, so any output still buffered in the parent would be
    // copied into the file. Flushing here empties that buffer before the fork.
    fflush(stdout);
    EXPECT_EQ(frame_in_child_writing_to(fd), 0);
    close(fd);
    EXPECT_EQ(read_file(output), "earlier\nhello\nafter\n");
}

TEST(TextWriterFrame, StandardOutputWritesIntoAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(stdout);
    EXPECT_EQ(frame_in_child_writing_to(fds[1]), 0);  // fits in the pipe's buffer
    close(fds[1]);
    char got[64] = {};
    // A single read of at most 63 bytes is enough for the twelve expected bytes. A negative result
    // counts as reading nothing.
    ssize_t n = read(fds[0], got, sizeof got - 1);
    close(fds[0]);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "hello\nafter\n");
}

TEST(TextWriterFrame, StandardOutputWritesIntoASocket) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fflush(stdout);
    EXPECT_EQ(frame_in_child_writing_to(fds[1]), 0);
    close(fds[1]);
    std::string got;
    char chunk[64];
    ssize_t n;
    // Reads until end of stream, which comes once the child has exited and the parent has closed
    // its own copy of the write end.
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) {
        got.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    EXPECT_EQ(got, "hello\nafter\n");
}
