// The PSIONEA attribute of backup trees: the exact value bytes written for a
// set of attributes, and reading back damaged values without reading past
// what the value holds or the reader's buffer takes.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <string>

#include "backup_test_support.h"
#include "psion_ea.h"
#include "result_codes.h"

namespace {

// The raw value is two little-endian words, the type and a length of ten, followed by the
// attributes in decimal, padded with zeros to ten digits: 0x21 is 33, giving "0000000033", and
// 0x7FFFFFFF fills all ten digits.
TEST(PsionEa, TheValueIsTheAsciiTypeTheLengthTenAndTheAttributesInTenDigits) {
    temporary_directory directory;
    std::string file = directory.file("a.txt");
    ASSERT_TRUE(write_file(file, "a"));
    struct value_case {
        int32_t attributes;
        const char *text;
    };
    for (const value_case &c : {value_case{0x21, "0000000033"}, value_case{0, "0000000000"},
                                value_case{0x37, "0000000055"}, value_case{0x7FFFFFFF, "2147483647"}}) {
        ASSERT_EQ(store_psion_attributes(file.c_str(), c.attributes), 0);
        EXPECT_EQ(psionea_of(file), std::string("\xFD\xFF\x0A\x00", 4) + c.text) << c.text;
        // Sized to hold the digits and a terminator.
        char text[PSIONEA_TEXT_LENGTH + 1];
        // Returns 1 when the attribute exists and copies its text as a C string.
        ASSERT_EQ(read_ea_value(file.c_str(), PSIONEA_NAME, text, sizeof text), 1);
        EXPECT_STREQ(text, c.text);
    }
    // A file that cannot take the attribute gives ERROR_EA_WRITE.
    EXPECT_EQ(store_psion_attributes(directory.file("missing").c_str(), 0x20), ERROR_EA_WRITE);
}

TEST(PsionEa, ADamagedValueIsReadOnlyAsFarAsItAndTheBufferGo) {
    temporary_directory directory;
    std::string file = directory.file("a.txt");
    ASSERT_TRUE(write_file(file, "a"));
    struct damaged_case {
        const char *what;
        std::string value;
        int found;
        const char *text;
    };
    // The length word is obeyed only up to what the value holds ("33") and the buffer takes (cut
    // to ten digits), and a shorter one cuts the text ("0"). The type word is not checked. Under
    // four bytes the value counts as absent.
    const damaged_case cases[] = {
        {"length word past the value", std::string("\xFD\xFF\xFF\xFF" "33", 6), 1, "33"},
        {"shorter length word", std::string("\xFD\xFF\x01\x00" "0000000033", 14), 1, "0"},
        {"no text", std::string("\xFD\xFF\x00\x00", 4), 1, ""},
        {"other type word", std::string("\xFE\xFF\x02\x00" "17", 6), 1, "17"},
        {"text longer than the buffer", std::string("\xFD\xFF\x0E\x00" "00000000331234", 18), 1, "0000000033"},
        {"too short for its words", std::string("\xFD\xFF\x0A", 3), 0, ""},
        {"empty", std::string(), 0, ""},
    };
    for (const damaged_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the damaged bytes directly, bypassing store_psion_attributes.
        ASSERT_EQ(setxattr(file.c_str(), "user.PSIONEA", c.value.data(), c.value.size(), 0), 0);
        // Four extra bytes past the size given to the reader, filled with 'x', reveal any write
        // beyond it.
        char text[PSIONEA_TEXT_LENGTH + 1 + 4];
        memset(text, 'x', sizeof text);
        EXPECT_EQ(read_ea_value(file.c_str(), PSIONEA_NAME, text, PSIONEA_TEXT_LENGTH + 1), c.found);
        // Even when nothing is found, the buffer is left as an empty string.
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(text[PSIONEA_TEXT_LENGTH + 1], 'x');  // nothing written past the buffer
    }
    char text[PSIONEA_TEXT_LENGTH + 1];
    // A missing file reads as no attribute and returns 0.
    EXPECT_EQ(read_ea_value(directory.file("missing").c_str(), PSIONEA_NAME, text, sizeof text), 0);
}

}  // namespace
