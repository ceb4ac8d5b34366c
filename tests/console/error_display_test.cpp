// The error display as a user sees it: program-level texts, the handheld's
// channel errors of both families, the system-message fallback, the copy on
// redirected standard error, and which results end the command loop.
#include <string>

#include <gmock/gmock.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using ErrorDisplay = TavrixTest;
using SiboErrorDisplay = SiboTavrixTest;

TEST_F(ErrorDisplay, ALinkCodeShowsItsTextAndCopiesItWithTheNameToStandardError) {
    write_file(drive_path("GONE.TXT"), "x");
    // The fault makes deletion fail with link code 23 although the file exists, so the text comes
    // from the code and not from the drive.
    program_result result = run({"del", "GONE.TXT"}, "", {"TAVLNK_FAULTS=delete_file=23"});
    EXPECT_THAT(result.out, HasSubstr("\nProgram error \"File not found\".\n\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("GONE")));  // the name goes only to the copy
    EXPECT_EQ(result.err, "File not found C:\\GONE.TXT\n");
}

TEST_F(ErrorDisplay, AHandheldErrorShowsBothLinesAndItsCopyLeavesTheNameOffTheFirst) {
    // "20/-33" pairs link code 20 with the handheld's own code -33; the output shows a line for
    // each.
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=link_list_dir=20/-33"});
    EXPECT_THAT(result.out, HasSubstr("\nProgram error \"Psion returns error\".\nPsion error   \"Comms timeout\".\n\n"));
    // The copy puts the link text alone on its first line, ending in a space, and adds the name
    // only after the handheld text.
    EXPECT_EQ(result.err, "Psion returns error \nComms timeout C:\\*.*\n");
}

TEST_F(ErrorDisplay, ACodeWithoutATextShowsTheNumberAndTheSystemMessage) {
    program_result result = run({"mkdir", "X"}, "", {"TAVLNK_FAULTS=make_dir=1000"});
    const std::string shown = "\nProgram error \"1000\".\n";
    size_t at = result.out.find(shown);
    // Code 1000 has no text of its own, so the number stands in quotes where a text would be.
    ASSERT_NE(at, std::string::npos) << result.out;
    std::string rest = result.out.substr(at + shown.size());
    ASSERT_FALSE(rest.empty());
    // A blank line here would mean no system message followed the number.
    EXPECT_NE(rest[0], '\n');  // the system's text follows
    EXPECT_FALSE(result.err.empty());
    EXPECT_THAT(result.err, HasSubstr(" C:\\X\n"));
}

TEST_F(ErrorDisplay, TheChannelErrorIsClearedOnceShown) {
    write_file(drive_path("A.TXT"), "a");
    program_result result =
        session("dir\ndel A.TXT\n", {"TAVLNK_FAULTS=link_list_dir=20/-33*1;delete_file=23*1"});
    EXPECT_EQ(count_of(result.out, "Psion error   "), 1u);
    EXPECT_EQ(count_of(result.out, "Program error "), 2u);
}

TEST_F(SiboErrorDisplay, ASiboErrorWithoutATextIsShownAsItsNumber) {
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=link_list_dir=20/-49"});
    EXPECT_THAT(result.out, HasSubstr("Psion error   \"-49\"."));
    EXPECT_THAT(result.err, HasSubstr("-49 M:\\*.*\n"));
    result = run({"dir"}, "", {"TAVLNK_FAULTS=link_list_dir=20/-33"});
    EXPECT_THAT(result.out, HasSubstr("Psion error   \"Entry does not exist\"."));
}

TEST_F(ErrorDisplay, AnOperationIsRetriedWhileTheHandheldReconnectsAtMostFiveTimes) {
    write_file(drive_path("NOTE.TXT"), "abc");
    // Four failures with code 21 are retried, and the fifth attempt lists the file with no error.
    program_result result = run({"dir"}, "", {"TAVLNK_FAULTS=link_list_dir=21*4"});
    EXPECT_THAT(result.out, HasSubstr("NOTE.TXT"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    // Five failures use up the retries, so the first dir shows the reconnect text. The second dir
    // meets no fault left and lists the file.
    result = session("dir\ndir\n", {"TAVLNK_FAULTS=link_list_dir=21*5"});
    EXPECT_EQ(count_of(result.out, "Program error \"Retry operation. Psion is reconnected.\"."), 1u);
    EXPECT_EQ(count_of(result.out, "NOTE.TXT"), 1u);  // the second dir succeeds
}

TEST_F(ErrorDisplay, RetriesCoverEveryKindOfOperation) {
    write_file(drive_path("A.TXT"), "a");
    // Each command gets as many code-21 failures as its operation can absorb; the devs line gets
    // two.
    program_result result = session("mkdir NEW\nrmdir NEW\ncd \\\ndevs\ndel A.TXT\n",
                                    {"TAVLNK_FAULTS=make_dir=21*4;remove_dir=21*4;link_set_dir=21*4;"
                                     "query_volume=21*2;delete_file=21*4"});
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    EXPECT_FALSE(file_exists(drive_path("A.TXT")));
    EXPECT_FALSE(file_exists(drive_path("NEW")));
}

TEST_F(ErrorDisplay, AFatalHandheldCodeEndsTheLoopWhereTheSameCodeOfTheOtherFamilyDoesNot) {
    // Code -36 alone stops the session before the echo, waits for a key and still exits with 0; -3
    // lets the echo run.
    program_result result = session("mkdir X\necho after\n", {"TAVLNK_FAULTS=make_dir=-36"});
    EXPECT_THAT(result.out, Not(HasSubstr("after\n")));
    EXPECT_THAT(result.out, HasSubstr("Press any key to continue."));
    EXPECT_EQ(result.exit_code, 0);
    result = session("mkdir X\necho after\n", {"TAVLNK_FAULTS=make_dir=-3"});
    EXPECT_THAT(result.out, HasSubstr("after\n"));
}

TEST_F(SiboErrorDisplay, SiboCodesHaveTheirOwnFatalList) {
    program_result result = session("mkdir X\necho after\n", {"TAVLNK_FAULTS=make_dir=-36"});
    EXPECT_THAT(result.out, HasSubstr("after\n"));
    // On the SIBO family -36 is not fatal but -41 is.
    result = session("mkdir X\necho after\n", {"TAVLNK_FAULTS=make_dir=-41"});
    EXPECT_THAT(result.out, Not(HasSubstr("after\n")));
}

TEST_F(ErrorDisplay, AHandheldErrorReportedWithCode20LetsTheLoopGoOn) {
    // The same -36, carried under link code 20, is shown as a handheld error and the loop goes on.
    program_result result = session("mkdir X\necho after\n", {"TAVLNK_FAULTS=make_dir=20/-36"});
    EXPECT_THAT(result.out, HasSubstr("Psion error   \"Disconnected\"."));
    EXPECT_THAT(result.out, HasSubstr("after\n"));
}

}  // namespace
