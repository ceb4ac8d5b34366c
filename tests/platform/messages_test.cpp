// Message texts by id, the system message file's texts, and exit statuses
// that keep every failure a failure in 8 bits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "exit_status.h"
#include "messages.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

TEST(Messages, ATableGivesItsTextByIdAndNothingForOtherIds) {
    const message_text table[] = {{1002, "File not found"}, {1110, "Open failed"}};
    char text[MESSAGE_BUFFER_SIZE];
    // The count returned is the text's length without its NUL: "Open failed" gives 11.
    EXPECT_EQ(load_message(table, 2, 1110, text, sizeof text), 11u);
    EXPECT_STREQ(text, "Open failed");
    // An id missing from the table gives 0 and an empty string.
    EXPECT_EQ(load_message(table, 2, 1003, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    // Five bytes hold four characters and the NUL.
    char small[5];
    EXPECT_EQ(load_message(table, 2, 1002, small, sizeof small), 4u);  // cut to the buffer
    EXPECT_STREQ(small, "File");
}

TEST(Messages, TheSystemMessageFileHasATextForEveryNumber) {
    char text[MESSAGE_BUFFER_SIZE];
    ASSERT_GT(get_system_message(110, text, sizeof text), 0u);
    // System texts begin with SYS and the number padded to four digits.
    EXPECT_THAT(std::string(text), StartsWith("SYS0110: "));
    ASSERT_GT(get_system_message(1000, text, sizeof text), 0u);
    EXPECT_THAT(std::string(text), HasSubstr("1000"));
}

TEST(ExitStatus, FailureCodesNeverEndAsSuccess) {
    // Each pair is a code and its expected status: a code keeps its low 8 bits unless they are
    // zero on a failure, which gives 255; so 640 gives 128, 512 and -256 give 255, and -33 gives
    // 223.
    const int cases[][2] = {{0, 0}, {1, 1}, {110, 110}, {255, 255}, {256, 255}, {512, 255},
                            {640, 128}, {-1, 255}, {-256, 255}, {-33, 223}};
    for (const auto &test : cases) {
        EXPECT_EQ(exit_status_from_code(test[0]), test[1]) << test[0];
    }
}

}  // namespace
