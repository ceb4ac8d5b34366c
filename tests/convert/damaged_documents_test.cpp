// Damaged and hostile Word documents through tavdoc: the chain of warnings
// from the innermost reader out, "Parse error" and status 1; counts far
// beyond what the file holds cost neither time nor memory; and the -d trace.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit_word.h"
#include "tavdoc_run.h"

namespace {

program_result tavdoc(const kit::bytes &file, const std::vector<std::string> &options) {
    return run_tavdoc(options, std::string(file.begin(), file.end()));
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The warning lines without their offsets.
std::vector<std::string> warnings_of(const std::string &err) {
    std::vector<std::string> warnings;
    for (const std::string &line : lines_of(err))
        if (line.rfind("WARNING", 0) == 0) warnings.push_back(line.substr(line.find("): ") + 3));
    return warnings;
}

}  // namespace

TEST(DamagedDocuments, ALayoutCodesListThatLosesTrackFailsTheWholeFile) {
    kit::word_plan plan = kit::word_with({"Hello"});
    // An indent needs four bytes, but the list says it holds three.
    plan.layout->paragraphs[0].paragraph.element(0x02, {0, 0, 0, 0}).state_count(3);
    kit::bytes file = kit::word_file(plan);
    program_result r = tavdoc(file, {"-T", "ASCII"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(warnings_of(r.err),
              (std::vector<std::string>{
                  "Read past end of paragraph layout codes list. I probably lost tracksomewhere!",
                  "Reading of paragraph_layout_list failed", "Reading of Layout Section failed",
                  "Reading of Word File failed", "Reading of Psion File failed"}));
    EXPECT_EQ(lines_of(r.err).back(), "Parse error");
}

TEST(DamagedDocuments, HugeCountsInASmallFileAreCheap) {
    // A paragraph announcing two billion runs, with E of two billion too: the
    // reader meets the end of the file at once.
    kit::word_plan plan = kit::word_with({"Hi"});
    plan.layout->paragraphs[0].announced_runs = 0x7FFFFFFF;
    plan.layout->element_count = 0x7FFFFFFF;
    kit::bytes file = kit::word_file(plan);
    program_result r = tavdoc(file, {"-T", "ASCII"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_LT(lines_of(r.err).size(), file.size() / 4);
    EXPECT_EQ(lines_of(r.err).back(), "Parse error");

    // Runs announced without elements: one warning, and the text is written.
    kit::word_plan few = kit::word_with({"Hi"});
    few.layout->paragraphs[0].announced_runs = 0x7FFFFFFF;
    r = tavdoc(kit::word_file(few), {"-T", "ASCII"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(warnings_of(r.err),
              std::vector<std::string>{"Layout section inlines: not enough element"});
    EXPECT_EQ(r.out, "\n\nHi\n\n\n\n");

    // Two billion paragraph elements.
    kit::word_plan many = kit::word_with({"Hi"});
    many.layout->paragraph_count = 0x7FFFFFFF;
    r = tavdoc(kit::word_file(many), {"-T", "ASCII"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(lines_of(r.err).back(), "Parse error");
}

TEST(DamagedDocuments, TheDebugTraceShowsEveryStepWithItsOffset) {
    program_result r = tavdoc(kit::sample_letter(), {"-d", "-T", "ASCII"});
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_GT(lines.size(), 500u);
    const std::regex shape("[0-9a-f]{8} (-+|=+)> .*");
    for (const std::string &line : lines) ASSERT_TRUE(std::regex_match(line, shape)) << line;
    // Each section reader opens at the offset the section table gives.
    for (const char *opening :
         {"00000014 =====> Going to read the word status section",
          "00000022 =====> Going to read the application id section",
          "0000002f =====> Going to read the page layout section",
          "00000010 ===> Going to read a word file", "00000010 ===> End of word file"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), opening), lines.end()) << opening;
    }
}
