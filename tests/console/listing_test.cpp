// Listing and delete against the emulated handheld: dir and ls with and
// without a directory or pattern, dircnt, del of one file and of a pattern
// with its questions.
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Listing = TavrixTest;

TEST_F(Listing, DirOfADirectoryNameListsItsEntriesWithSizeAttributesAndDate) {
    write_file(drive_path("Documents/Letter.txt"), "hello");
    write_file(drive_path("Documents/Sub/x"), "");
    program_result result = run({"dir", "documents"});
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\DOCUMENTS\\*.*\n\n"));
    size_t line = result.out.find("Letter.txt");
    ASSERT_NE(line, std::string::npos) << result.out;
    std::string entry = result.out.substr(line, result.out.find("\n", line) - line);
    EXPECT_EQ(entry.substr(0, 46), "Letter.txt" + std::string(36, ' '));
    EXPECT_EQ(entry.substr(46, 10), "        5 ");
    EXPECT_EQ(entry[entry.size() - 11], ' ');
    EXPECT_EQ(entry[entry.size() - 8], '/');
    EXPECT_EQ(entry[entry.size() - 5], '/');
    EXPECT_THAT(result.out, HasSubstr("\nTotal 2 file(s)\n"));
}

TEST_F(Listing, DirTakesPatternsAndDirectoryPathsEndingInABackslash) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B.DOC"), "b");
    write_file(drive_path("Sub/C.TXT"), "c");
    program_result result = session("ls *.TXT\ndir Sub\\\ndir\n");
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.TXT\n\nA.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\Sub\\*.*\n\nC.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.*\n"));
}

TEST_F(Listing, DircntCountsTheCurrentDirectory) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B/C"), "b");
    program_result result = run({"dircnt"});
    EXPECT_THAT(result.out, HasSubstr("Total 2 file(s) in C:\\\n"));
    result = run({"dircnt"}, "", {"TAVLNK_FAULTS=link_list_dir=20/-12"});
    EXPECT_THAT(result.err, HasSubstr("Path not found C:\\*.*\n"));
}

TEST_F(Listing, DelOfOneFileDeletesItWithoutAQuestion) {
    write_file(drive_path("ONE.TXT"), "1");
    program_result result = session("del ONE.TXT\ndel\nrm ONE.TXT\n");
    EXPECT_FALSE(file_exists(drive_path("ONE.TXT")));
    EXPECT_THAT(result.out, Not(HasSubstr("(y/n/q)?")));
    EXPECT_THAT(result.out, Not(HasSubstr("deleted")));
    EXPECT_EQ(count_of(result.out, "Program error"), 1u);  // the second rm finds nothing
}

TEST_F(Listing, APatternDeleteAsksForEachMatchAndStopsAtQuit) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "KEEP.DOC"})
        write_file(drive_path(name), "x");
    write_file(drive_path("DIR.TXT/inner"), "x");
    program_result result = session("del *.TXT\ny\nn\ny\nq\n");
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\A.TXT\" (y/n/q)?y\nC:\\A.TXT deleted\n"));
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\B.TXT\" (y/n/q)?n\n"));
    EXPECT_THAT(result.out, HasSubstr("C:\\C.TXT deleted\n"));
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\D.TXT\" (y/n/q)?q\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("DIR.TXT\" (y/n/q)")));  // directories are not asked for
    EXPECT_FALSE(file_exists(drive_path("A.TXT")));
    EXPECT_TRUE(file_exists(drive_path("B.TXT")));
    EXPECT_FALSE(file_exists(drive_path("C.TXT")));
    EXPECT_TRUE(file_exists(drive_path("D.TXT")));
    EXPECT_TRUE(file_exists(drive_path("KEEP.DOC")));
}

TEST_F(Listing, PipedAnswersAreWholeLinesAndTheEndOfInputAnswersNo) {
    // Each answer's line end belongs to it: it never answers the next
    // question as Enter. An empty line means yes, as Enter does.
    struct answer_case {
        std::string answers;
        std::vector<bool> kept;  // A.TXT, B.TXT, C.TXT
    } cases[] = {
        {"n\nn\nn\n", {true, true, true}},
        {"no\nYes\n\n", {true, false, false}},
        {"y\nq\n", {false, true, true}},
        {"n\ny", {true, false, true}},  // the last line without its end, then the end of input
        {"n\r\n\r\nN\r\n", {true, false, true}},  // CR LF lines: the empty one still means yes
        {"\r\nq\r\n", {false, true, true}},
        {"", {true, true, true}},
    };
    for (const answer_case &c : cases) {
        SCOPED_TRACE(c.answers);
        for (const char *name : {"A.TXT", "B.TXT", "C.TXT"})
            write_file(drive_path("D/" + std::string(name)), "x");
        program_result result = session("cd D\ndel *.TXT\n" + c.answers);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(file_exists(drive_path("D/A.TXT")), c.kept[0]) << result.out;
        EXPECT_EQ(file_exists(drive_path("D/B.TXT")), c.kept[1]);
        EXPECT_EQ(file_exists(drive_path("D/C.TXT")), c.kept[2]);
        EXPECT_THAT(result.out, Not(HasSubstr("Unknown or bad command")));
    }
}

TEST_F(Listing, ANameWithoutExtensionIsAskedForAndReportedWithADot) {
    write_file(drive_path("README"), "x");
    program_result result = session("prompt off\ndel *.*\n");
    EXPECT_THAT(result.out, HasSubstr("C:\\README. deleted\n"));
    EXPECT_FALSE(file_exists(drive_path("README")));
}

TEST_F(Listing, TheDefaultResponseAnswersWhilePromptingIsOff) {
    write_file(drive_path("A.TXT"), "x");
    program_result result = session("prompt off\nresp n\ndel *.TXT\nresp x\ndel *.TXT\n");
    EXPECT_THAT(result.out, Not(HasSubstr("(y/n/q)?")));
    EXPECT_EQ(count_of(result.out, "C:\\A.TXT deleted"), 1u);  // 'x' counts as yes
    EXPECT_FALSE(file_exists(drive_path("A.TXT")));
}

TEST_F(Listing, AFailedDeleteInAPatternStopsTheCommand) {
    for (const char *name : {"A.TXT", "B.TXT"})
        write_file(drive_path(name), "x");
    program_result result = session("prompt off\ndel *.TXT\n", {"TAVLNK_FAULTS=delete_file=20/-21*1"});
    EXPECT_EQ(count_of(result.out, "Program error"), 1u);
    EXPECT_THAT(result.out, HasSubstr("Psion error   \"Access denied\"."));
    EXPECT_THAT(result.out, Not(HasSubstr("deleted")));
    EXPECT_TRUE(file_exists(drive_path("A.TXT")));
    EXPECT_TRUE(file_exists(drive_path("B.TXT")));
}

// A listed name that holds a "\\" would name a file in another folder: it
// is refused with error 123, never asked for or deleted, and the other
// matches still are.
TEST_F(Listing, AListedNameThatIsNoPlainNameIsRefusedAndTheCommandGoesOn) {
    write_file(drive_path("Docs/thesis.txt"), "precious");
    write_file(drive_path("Docs\\thesis.txt"), "odd");
    write_file(drive_path("other.txt"), "x");
    program_result result = session("del *.txt\ny\ny\n");
    EXPECT_TRUE(file_exists(drive_path("Docs/thesis.txt"))) << result.out;
    EXPECT_TRUE(file_exists(drive_path("Docs\\thesis.txt")));
    EXPECT_FALSE(file_exists(drive_path("other.txt")));
    EXPECT_THAT(result.out, Not(HasSubstr("Delete \"C:\\Docs")));
    EXPECT_THAT(result.out, HasSubstr("C:\\other.txt deleted\n"));
    EXPECT_EQ(count_of(result.out, "Program error \"123\"."), 1u) << result.out;
    EXPECT_THAT(result.err, HasSubstr("not valid. C:\\Docs\\thesis.txt\n"));
}

TEST_F(Listing, ADriveRelativePatternKeepsItsDrive) {
    write_file(root + "/D/X.TXT", "x");
    program_result result = session("prompt off\ndel D:*.TXT\n");
    EXPECT_THAT(result.out, HasSubstr("D:X.TXT deleted\n"));
    EXPECT_FALSE(file_exists(root + "/D/X.TXT"));
}

}  // namespace

namespace {

// In a UTF-8 locale the columns after a name start where they start after a
// name of as many plain letters; escapes count as they are shown.
TEST_F(Listing, DirLinesUpByCharactersOnTheScreen) {
    const std::string long_name(50, 'L');
    for (const std::string &name : {std::string("Café Menü.txt"), std::string("plain.txt"), std::string("Tab\there"),
                                    std::string("Größe ÄÖ.txt"), long_name})
        write_file(drive_path("Docs/" + name), "12345");
    program_result result = run({"dir", "docs"}, "", {"LC_ALL=C.UTF-8"});
    // The text after the name column: the size, the attributes and the date.
    auto rest_after = [&](const std::string &shown) {
        size_t at = result.out.find("\n" + shown);
        EXPECT_NE(at, std::string::npos) << shown << "\n" << result.out;
        if (at == std::string::npos)
            return std::string();
        size_t start = at + 1 + shown.size();
        return result.out.substr(start, result.out.find('\n', start) - start);
    };
    std::string plain = rest_after("plain.txt");
    EXPECT_EQ(plain.substr(0, 46 - 9), std::string(45 - 9, ' ') + " ");
    EXPECT_EQ(rest_after("Café Menü.txt"), std::string(45 - 13, ' ') + plain.substr(45 - 9));
    EXPECT_EQ(rest_after("Größe ÄÖ.txt"), std::string(45 - 12, ' ') + plain.substr(45 - 9));
    EXPECT_EQ(rest_after("Tab\\x09here"), std::string(45 - 11, ' ') + plain.substr(45 - 9));
    // A name wider than its column is kept whole, with one blank after it.
    EXPECT_EQ(rest_after(long_name), plain.substr(45 - 9));
}

}  // namespace
