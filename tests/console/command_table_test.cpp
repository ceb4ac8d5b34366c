// The command table and the fatal test: exact, case-sensitive look-up of the
// sorted words, and which results end the command loop for each family.
#include <gtest/gtest.h>

#include "command_handlers.h"
#include "command_table.h"
#include "fatal_codes.h"
#include "link_access.h"

namespace {

TEST(CommandTable, FindsEveryWordExactlyAfterSorting) {
    sort_command_table();
    EXPECT_EQ(get_command_count(), 38);
    struct word_case {
        const char *word;
        command_handler handler;
    };
    for (const word_case &c : {word_case{"dir", handle_dir}, word_case{"ls", handle_dir}, word_case{"rm", handle_del},
                               word_case{"del", handle_del}, word_case{"?", handle_help}, word_case{";", handle_rem},
                               word_case{"m:", handle_drive_letter}, word_case{"quit", handle_bye},
                               word_case{"exit", handle_bye}, word_case{"snumb", handle_snumb},
                               word_case{"get", handle_get}, word_case{"mput", handle_mput},
                               word_case{"sattr", handle_sattr}, word_case{"touch", handle_touch}}) {
        const command_entry *entry = find_command(c.word);
        ASSERT_NE(entry, nullptr) << c.word;
        EXPECT_EQ(entry->handler, c.handler) << c.word;
    }
    for (const char *word : {"Dir", "di", "dirx", ";x", "", "e:", "Get", "install"})
        EXPECT_EQ(find_command(word), nullptr) << word;
}

TEST(CommandTable, OnlyHandheldNamesAreUpperCased) {
    sort_command_table();
    char command[] = "lcd", pc_path[] = "/home/Me";
    char *lcd_words[] = {command, pc_path};
    convert_handheld_words(find_command("lcd"), 2, lcd_words);
    EXPECT_STREQ(pc_path, "/home/Me");
    char del[] = "del", name[] = "docs\\a.txt", extra[] = "keep";
    char *del_words[] = {del, name, extra};
    convert_handheld_words(find_command("del"), 3, del_words);
    EXPECT_STREQ(name, "DOCS\\A.TXT");
    EXPECT_STREQ(extra, "keep");
}

class FatalTest : public ::testing::Test {
protected:
    void SetUp() override {
        sort_fatal_tables();
        saved_family = link_machine_family;
    }
    void TearDown() override {
        link_machine_family = saved_family;
        file_channel_error() = 0;
        rpc_channel_error() = 0;
    }
    int32_t saved_family = 0;
};

TEST_F(FatalTest, LinkCodesThatBreakTheLinkAreFatalOthersAreNot) {
    for (int code : {2, 3, 4, 6, 13, 17, 19, 22, 24, 25, -1})
        EXPECT_EQ(is_fatal_error(code), 1) << code;
    for (int code : {0, 1, 5, 14, 18, 20, 21, 23, 26, 27, 101, 206})
        EXPECT_EQ(is_fatal_error(code), 0) << code;
}

TEST_F(FatalTest, HandheldCodesAreJudgedByTheFamilyAndTheChannelErrorFirst) {
    link_machine_family = MACHINE_FAMILY_SERIES_5;
    EXPECT_EQ(is_fatal_error(-36), 1);
    EXPECT_EQ(is_fatal_error(-41), 0);
    EXPECT_EQ(is_fatal_error(100), 1);
    link_machine_family = MACHINE_FAMILY_SIBO;
    EXPECT_EQ(is_fatal_error(-36), 0);
    EXPECT_EQ(is_fatal_error(-41), 1);
    EXPECT_EQ(is_fatal_error(-10), 1);
    rpc_channel_error() = -50;
    EXPECT_EQ(is_fatal_error(1), 1);  // the RPC channel's error decides
    file_channel_error() = -33;
    EXPECT_EQ(is_fatal_error(1), 0);  // the file channel's comes first
    // Only the low 16 bits of a result count.
    file_channel_error() = 0;
    rpc_channel_error() = 0;
    EXPECT_EQ(is_fatal_error(65536 + 4), 1);
}

}  // namespace
