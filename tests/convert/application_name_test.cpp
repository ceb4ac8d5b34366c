// The application a document names, as tavdoc meets it: the handheld's own
// tools save names in any letter case, so a name that differs from the
// expected one in case alone converts; any other difference in the name, a
// name with more behind it, or another application's id refuses the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kit.h"
#include "kit_word.h"
#include "tavdoc_run.h"
#include "temp_files.h"

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

kit::bytes texted_named(uint32_t application, const std::string &name) {
    kit::texted_file_plan plan = kit::texted_with({"Hello"});
    plan.application = application;
    plan.application_name = name;
    return kit::texted_file(plan);
}

kit::bytes word_named(const std::string &name) {
    kit::word_plan plan = kit::word_with({"Hello"});
    plan.application_name = name;
    return kit::word_file(plan);
}

program_result convert(const kit::bytes &data, const std::vector<std::string> &options) {
    temporary_directory dir;
    std::string path = dir.file("document");
    EXPECT_TRUE(write_file(path, std::string(data.begin(), data.end())));
    std::vector<std::string> arguments = options;
    arguments.push_back(path);
    return run_tavdoc(arguments);
}

}  // namespace

TEST(ApplicationName, ANameThatDiffersOnlyInLetterCaseConverts) {
    const struct {
        const char *what;
        kit::bytes data;
        kit::bytes as_named;  // the same document under the name as the reader spells it
    } cases[] = {
        {"TextEd as texted.app", texted_named(kit::uid_texted, "texted.app"),
         texted_named(kit::uid_texted, "TextEd.app")},
        {"TextEd as TEXTED.APP", texted_named(kit::uid_texted, "TEXTED.APP"),
         texted_named(kit::uid_texted, "TextEd.app")},
        {"Word as word.app", word_named("word.app"), word_named("Word.app")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *type : {"ASCII", "HTML3"}) {
            program_result r = convert(c.data, {"-T", type});
            program_result expected = convert(c.as_named, {"-T", type});
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_THAT(r.out, HasSubstr("Hello"));
            EXPECT_EQ(r.out, expected.out);
        }
    }
}

TEST(ApplicationName, AnyOtherDifferenceRefusesTheFile) {
    const struct {
        const char *what;
        kit::bytes data;
        const char *found;  // the debug lines' id and name found, as shown
    } cases[] = {
        {"another last letter", texted_named(kit::uid_texted, "TextEd.apx"),
         "10000085 found\n[^\n]*Name: `TextEd.app' expected, `TextEd.apx' found\n"},
        {"a letter more", texted_named(kit::uid_texted, "TextEd.appx"),
         "10000085 found\n[^\n]*Name: `TextEd.app' expected, `TextEd.appx' found\n"},
        {"more bytes behind a NUL",
         texted_named(kit::uid_texted, std::string("TextEd.app\0ab", 13)),
         "10000085 found\n[^\n]*Name: `TextEd.app' expected, `TextEd.app' found\n"},
        {"the name under Word's id", texted_named(kit::uid_word, "TextEd.app"),
         "1000007f found\n[^\n]*Name: `TextEd.app' expected, `TextEd.app' found\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        program_result r = convert(c.data, {"-d", "-T", "ASCII"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr("Application ID section contains unexpected data\n"));
        // The two debug lines, one behind the other (the second opens with
        // its offset and depth marks).
        EXPECT_THAT(r.err, ContainsRegex(std::string("ID: 10000085 expected, ") + c.found));
        EXPECT_THAT(r.err, HasSubstr("Reading of TextEd File failed\n"));
        EXPECT_THAT(r.err, EndsWith("Parse error\n"));
    }
}
