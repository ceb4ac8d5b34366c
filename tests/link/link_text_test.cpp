// Code pages: OS/2 names mapped to glibc's, texts converted in place between
// the PC's and the handheld's code page within the buffer's room, and unknown
// code pages left as a warning with the text unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_page.h"
#include "tavlnk.h"

namespace {

TEST(CodePage, Os2NamesMapToGlibcNames) {
    const char *cases[][2] = {{"IBM-850", "IBM850"}, {"ibm-437", "IBM437"}, {"IBM-1252", "CP1252"},
                              {"IBM-1251", "CP1251"}, {"IBM-866", "IBM866"}, {"IBM-1208", "UTF-8"},
                              {"IBM-819", "ISO-8859-1"}, {"UTF-8", "UTF-8"}, {"IBM-", "IBM-"}};
    for (auto &test : cases) {
        EXPECT_STREQ(glibc_code_page_name(test[0]), test[1]) << test[0];
    }
    iconv_t converter = open_code_page_converter("UTF-8", "IBM-850");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    iconv_close(converter);
    EXPECT_EQ(open_code_page_converter("UTF-8", "IBM-99999"), reinterpret_cast<iconv_t>(-1));
}

TEST(CodePage, BytesThatCannotBeConvertedBecomeQuestionMarks) {
    iconv_t converter = open_code_page_converter("ASCII", "UTF-8");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    char output[16];
    size_t length = convert_text(converter, "a\xC3\xA9" "b\xFF", 5, output, sizeof output);
    EXPECT_EQ(std::string(output, length), "a??b?");
    // Output room bounds the result.
    length = convert_text(converter, "abcdef", 6, output, 3);
    EXPECT_EQ(std::string(output, length), "abc");
    iconv_close(converter);
}

// The link's conversions with a given pair of code pages.
class LinkText : public ::testing::Test {
protected:
    void SetUp() override {
        saved_pc = link_pc_code_page;
        link_pc_code_page = "UTF-8";
        strcpy(link_psion_code_page, "IBM-1252");
    }
    void TearDown() override {
        link_pc_code_page = saved_pc;
        strcpy(link_psion_code_page, "IBM-1252");
    }
    const char *saved_pc = nullptr;
};

TEST_F(LinkText, TextsRoundTripBetweenPcAndHandheld) {
    char text[32] = "caf\xC3\xA9 \xE2\x82\xAC";  // "café €" in UTF-8
    ASSERT_EQ(link_convert_to_psion(text, sizeof text), 0);
    EXPECT_STREQ(text, "caf\xE9 \x80");
    ASSERT_EQ(link_convert_from_psion(text, sizeof text), 0);
    EXPECT_STREQ(text, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(LinkText, AGrowingTextIsCutToTheBufferAtACharacterBoundaryAndReported) {
    char text[6] = "\xE9\xE9\xE9";  // three letters that need two bytes each in UTF-8
    ASSERT_EQ(link_convert_from_psion(text, sizeof text), LINK_ERROR_NOT_CONVERTED);
    EXPECT_STREQ(text, "\xC3\xA9\xC3\xA9");  // a third would not fit with its zero byte
}

TEST_F(LinkText, ACharacterTheOtherCodePageLacksIsReportedNotSubstitutedSilently) {
    strcpy(link_psion_code_page, "IBM-1252");
    struct conversion_case {
        const char *text;
        bool to_psion;
        int expected;
    };
    for (const conversion_case &c : {conversion_case{"\xD0\x9F\xD1\x80\xD0\xB8", true, LINK_ERROR_NOT_CONVERTED},
                                      conversion_case{"Caf\xC3\xA9 \xE2\x82\xAC", true, 0},
                                      conversion_case{"\x81", false, LINK_ERROR_NOT_CONVERTED},  // no letter in 1252
                                      conversion_case{"Caf\xE9", false, 0}}) {
        char text[32];
        strcpy(text, c.text);
        int result = c.to_psion ? link_convert_to_psion(text, sizeof text) : link_convert_from_psion(text, sizeof text);
        EXPECT_EQ(result, c.expected) << c.text;
    }
}

TEST_F(LinkText, AnUnknownCodePageLeavesTheTextUnchanged) {
    strcpy(link_psion_code_page, "NO-SUCH-PAGE");
    char text[16] = "caf\xC3\xA9";
    EXPECT_EQ(link_convert_to_psion(text, sizeof text), LINK_ERROR_NO_LOCALE_TABLES);
    EXPECT_STREQ(text, "caf\xC3\xA9");
    strcpy(link_psion_code_page, "IBM-850");  // a changed name takes effect at once
    EXPECT_EQ(link_convert_to_psion(text, sizeof text), 0);
    EXPECT_STREQ(text, "caf\x82");
}

}  // namespace
