// Listing and delete against the emulated handheld: dir and ls with and
// without a directory or pattern, dircnt, del of one file and of a pattern
// with its questions.
#include <string>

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
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\DOCUMENTS\\*.*\r\n\r\n"));
    size_t line = result.out.find("Letter.txt");
    ASSERT_NE(line, std::string::npos) << result.out;
    std::string entry = result.out.substr(line, result.out.find("\r\n", line) - line);
    EXPECT_EQ(entry.substr(0, 46), "Letter.txt" + std::string(36, ' '));
    EXPECT_EQ(entry.substr(46, 10), "        5 ");
    EXPECT_EQ(entry[entry.size() - 11], ' ');
    EXPECT_EQ(entry[entry.size() - 8], '/');
    EXPECT_EQ(entry[entry.size() - 5], '/');
    EXPECT_THAT(result.out, HasSubstr("\r\nTotal 2 file(s)\r\n"));
}

TEST_F(Listing, DirTakesPatternsAndDirectoryPathsEndingInABackslash) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B.DOC"), "b");
    write_file(drive_path("Sub/C.TXT"), "c");
    program_result result = session("ls *.TXT\ndir Sub\\\ndir\n");
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.TXT\r\n\r\nA.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\Sub\\*.*\r\n\r\nC.TXT"));
    EXPECT_THAT(result.out, HasSubstr("Directory of C:\\*.*\r\n"));
}

TEST_F(Listing, DircntCountsTheCurrentDirectory) {
    write_file(drive_path("A.TXT"), "a");
    write_file(drive_path("B/C"), "b");
    program_result result = run({"dircnt"});
    EXPECT_THAT(result.out, HasSubstr("Total 2 file(s) in C:\\\r\n"));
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
    program_result result = session("del *.TXT\nyn" "yq");
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\A.TXT\" (y/n/q)?y\n\rC:\\A.TXT deleted\r\n"));
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\B.TXT\" (y/n/q)?n\n\r"));
    EXPECT_THAT(result.out, HasSubstr("C:\\C.TXT deleted\r\n"));
    EXPECT_THAT(result.out, HasSubstr("Delete \"C:\\D.TXT\" (y/n/q)?q\n\r"));
    EXPECT_THAT(result.out, Not(HasSubstr("DIR.TXT\" (y/n/q)")));  // directories are not asked for
    EXPECT_FALSE(file_exists(drive_path("A.TXT")));
    EXPECT_TRUE(file_exists(drive_path("B.TXT")));
    EXPECT_FALSE(file_exists(drive_path("C.TXT")));
    EXPECT_TRUE(file_exists(drive_path("D.TXT")));
    EXPECT_TRUE(file_exists(drive_path("KEEP.DOC")));
}

TEST_F(Listing, ANameWithoutExtensionIsAskedForAndReportedWithADot) {
    write_file(drive_path("README"), "x");
    program_result result = session("prompt off\ndel *.*\n");
    EXPECT_THAT(result.out, HasSubstr("C:\\README. deleted\r\n"));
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

TEST_F(Listing, ADriveRelativePatternKeepsItsDrive) {
    write_file(root + "/D/X.TXT", "x");
    program_result result = session("prompt off\ndel D:*.TXT\n");
    EXPECT_THAT(result.out, HasSubstr("D:X.TXT deleted\r\n"));
    EXPECT_FALSE(file_exists(root + "/D/X.TXT"));
}

}  // namespace
