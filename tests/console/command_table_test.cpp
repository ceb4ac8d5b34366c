// The command table and the fatal test: exact, case-sensitive look-up of the
// words as the table is written, its lines of the help list, and which
// results end the command loop for each family.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_handlers.h"
#include "command_table.h"
#include "fatal_codes.h"
#include "link_access.h"

namespace {

// The 21 words map to their handlers, with synonyms sharing one (ls and dir, rm and del, quit and
// exit, inst and install). The words after them differ only in case, length or ending, and each
// must yield null.
TEST(CommandTable, FindsEveryWordExactly) {
    // No start-up step comes first: the table is in order as it is written.
    EXPECT_EQ(get_command_count(), 48);
    struct word_case {
        const char *word;
        command_handler handler;
    };
    for (const word_case &c : {word_case{"dir", handle_dir}, word_case{"ls", handle_dir}, word_case{"rm", handle_del},
                               word_case{"del", handle_del}, word_case{"?", handle_help}, word_case{";", handle_rem},
                               word_case{"m:", handle_drive_letter}, word_case{"quit", handle_bye},
                               word_case{"exit", handle_bye}, word_case{"snumb", handle_snumb},
                               word_case{"get", handle_get}, word_case{"mput", handle_mput},
                               word_case{"sattr", handle_sattr}, word_case{"touch", handle_touch},
                               word_case{"ps", handle_ps}, word_case{"kill", handle_kill},
                               word_case{"synct", handle_synct}, word_case{"backup", handle_backup},
                               word_case{"restore", handle_restore}, word_case{"inst", handle_install},
                               word_case{"install", handle_install}}) {
        const command_entry *entry = find_command(c.word);
        ASSERT_NE(entry, nullptr) << c.word;
        EXPECT_EQ(entry->handler, c.handler) << c.word;
    }
    // "Dir" and "Get" differ only in case, "di" is a prefix, "dirx" and "installs" run longer, and
    // ";x" shows that ";" matches only whole. "e:" is no word even though "m:" is.
    for (const char *word : {"Dir", "di", "dirx", ";x", "", "e:", "Get", "installs"})
        EXPECT_EQ(find_command(word), nullptr) << word;
}

TEST(CommandTable, IsInWordOrderAndHoldsEachLineOfTheHelpListOnce) {
    // Sized 39 so that a help_place from 2 to 38 indexes it directly; indexes 0 and 1 stay unused.
    std::vector<int> holders(39, 0);
    for (int i = 0; i < get_command_count(); ++i) {
        const command_entry *entry = get_command_entry(i);
        if (i > 0) {
            // A strictly negative strcmp proves ascending order and also rules out a word
            // appearing twice.
            EXPECT_LT(strcmp(get_command_entry(i - 1)->word, entry->word), 0) << entry->word;
        }
        if (entry->help_line != nullptr) {
            ASSERT_GE(entry->help_place, 2) << entry->word;
            ASSERT_LE(entry->help_place, 38) << entry->word;
            ++holders[entry->help_place];
        }
    }
    // An index equal to the count, one past the last row, must give null.
    EXPECT_EQ(get_command_entry(get_command_count()), nullptr);
    // Line 1 is the heading, 36 and 37 the "!" and "@" prefixes, which are no words of the table.
    for (int place = 2; place <= 38; ++place)
        EXPECT_EQ(holders[place], place == 36 || place == 37 ? 0 : 1) << place;
}

// lcd marks none of its words, so the PC path keeps its case. del marks only its first argument:
// "docs\\a.txt" becomes "DOCS\\A.TXT" with the backslash kept, and the unmarked "keep" is
// untouched.
TEST(CommandTable, OnlyHandheldNamesAreUpperCased) {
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

// handheld_word(n) gives the mark for word n, and marks are OR'ed for several words. Word 0 is the
// command itself.
TEST(CommandTable, ARowMarksAnyOfItsArgumentsAsHandheldNames) {
    // The shapes of the copy, backup and install commands: a PC name before
    // or after the handheld one, or two handheld names.
    struct marking_case {
        const char *what;
        uint16_t handheld_words;
        std::vector<std::string> words;
        std::vector<std::string> converted;
    } cases[] = {
        {"handheld name second", handheld_word(2), {"put", "/home/Me/a.txt", "docs\\a.txt"},
         {"put", "/home/Me/a.txt", "DOCS\\A.TXT"}},
        {"handheld name first", handheld_word(1), {"backup", "c:\\docs", "/home/Me/save"},
         {"backup", "C:\\DOCS", "/home/Me/save"}},
        {"both", handheld_word(1) | handheld_word(2), {"ren", "old.txt", "new.txt"}, {"ren", "OLD.TXT", "NEW.TXT"}},
        {"the last of ten words", handheld_word(9),
         {"w", "a", "b", "c", "d", "e", "f", "g", "h", "i"}, {"w", "a", "b", "c", "d", "e", "f", "g", "h", "I"}},
        {"a marked word the command does not have", handheld_word(3), {"get", "x"}, {"get", "x"}},
    };
    for (const marking_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The row is built by hand with no help line, so its mark alone decides which words
        // convert.
        const command_entry entry{"test", handle_rem, c.handheld_words, nullptr, 0};
        std::vector<std::string> words = c.words;
        std::vector<char *> pointers;
        // The pointers aim into the strings' own buffers, so in-place conversion shows up in
        // words.
        for (std::string &word : words) pointers.push_back(word.data());
        convert_handheld_words(&entry, static_cast<int>(pointers.size()), pointers.data());
        EXPECT_EQ(words, c.converted);
    }
}

// Tests change the global family and both channel errors. SetUp and TearDown restore the family
// and zero the errors, so that no test sees another's state.
class FatalTest : public ::testing::Test {
protected:
    void SetUp() override { saved_family = link_machine_family; }
    void TearDown() override {
        link_machine_family = saved_family;
        file_channel_error() = 0;
        rpc_channel_error() = 0;
    }
    int32_t saved_family = 0;
};

// Without a family set, these link codes are judged alone: -1 and the codes of the first list are
// fatal, and 101 and 206 are not.
TEST_F(FatalTest, LinkCodesThatBreakTheLinkAreFatalOthersAreNot) {
    for (int code : {2, 3, 4, 6, 13, 17, 19, 22, 24, 25, -1})
        EXPECT_EQ(is_fatal_error(code), 1) << code;
    for (int code : {0, 1, 5, 14, 18, 20, 21, 23, 26, 27, 101, 206})
        EXPECT_EQ(is_fatal_error(code), 0) << code;
}

TEST_F(FatalTest, HandheldCodesAreJudgedByTheFamilyAndTheChannelErrorFirst) {
    // -36 is fatal only for Series 5 and -41 only for SIBO, so the same code flips with the
    // family.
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
    // 65536 + 4 keeps 4 in its low 16 bits, and 4 is fatal in the first test, so the result is 1.
    EXPECT_EQ(is_fatal_error(65536 + 4), 1);
}

}  // namespace
