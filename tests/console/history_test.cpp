// The command history: storing, the 32-entry limit and recall with the keys.
#include <gtest/gtest.h>

#include <string>

#include "command_history.h"
#include "line_editor.h"

namespace {

// The history is shared state, so clearing it before and after each test keeps entries from
// leaking between tests.
class History : public ::testing::Test {
protected:
    void SetUp() override { clear_history(); }
    void TearDown() override { clear_history(); }

    std::string recall(int key) {
        // Starting from "typed" shows whether a key replaced the text. The extra byte leaves room
        // for an entry of full size plus its terminator.
        char text[HISTORY_ENTRY_SIZE + 1] = "typed";
        EXPECT_EQ(recall_history(extended_key_value(key), 0, text), 1);
        return text;
    }
};

TEST_F(History, EmptyLinesAreNotStoredAndRepeatsAre) {
    add_to_history("");
    add_to_history("dir");
    // A repeat of the previous line is stored again, so two entries, not one.
    add_to_history("dir");
    EXPECT_EQ(get_history_count(), 2);
}

TEST_F(History, UpDownPageUpAndPageDownWalkTheEntries) {
    add_to_history("one");
    add_to_history("two");
    add_to_history("three");
    // The recall position carries over between calls: Up moves one step older each time, and Down
    // moves one step newer.
    EXPECT_EQ(recall(KEY_UP), "three");
    EXPECT_EQ(recall(KEY_UP), "two");
    EXPECT_EQ(recall(KEY_DOWN), "three");
    EXPECT_EQ(recall(KEY_DOWN), "three");  // stays on the newest
    EXPECT_EQ(recall(KEY_PAGE_UP), "one");
    EXPECT_EQ(recall(KEY_UP), "one");      // not below the oldest
    EXPECT_EQ(recall(KEY_PAGE_DOWN), "three");
    // A key value that is not one of the history keys still returns 1 but leaves the text as
    // typed.
    EXPECT_EQ(recall(KEY_LEFT + 1000), "typed");  // other keys leave the text
}

TEST_F(History, CharacterKeysAndAnEmptyHistoryLeaveTheText) {
    char text[16] = "abc";
    EXPECT_EQ(recall_history('x', 0, text), 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(recall_history(extended_key_value(KEY_UP), 0, text), 1);
    EXPECT_STREQ(text, "abc");
}

TEST_F(History, The33rdCommandDropsTheOldest) {
    // Thirty-three adds into HISTORY_ENTRIES slots drop cmd1. Index 0 then holds cmd2, index 31
    // holds cmd33, and Page Up reaches cmd2.
    for (int i = 1; i <= 33; ++i)
        add_to_history(("cmd" + std::to_string(i)).c_str());
    EXPECT_EQ(get_history_count(), HISTORY_ENTRIES);
    EXPECT_STREQ(get_history_entry(0), "cmd2");
    EXPECT_STREQ(get_history_entry(31), "cmd33");
    EXPECT_EQ(recall(KEY_PAGE_UP), "cmd2");
}

TEST_F(History, DownRightAfterACommandRecallsTheNewestEntry) {
    add_to_history("one");
    add_to_history("two");
    EXPECT_EQ(recall(KEY_DOWN), "two");
    // With all 32 entries stored the newest is the last of the store.
    for (int i = 1; i <= 40; ++i)
        add_to_history(("cmd" + std::to_string(i)).c_str());
    EXPECT_EQ(recall(KEY_DOWN), "cmd40");
    EXPECT_EQ(recall(KEY_UP), "cmd39");
}

TEST_F(History, AnOverLongLineIsStoredCut) {
    std::string line(400, 'x');
    // The 400 characters are stored as their first 255.
    add_to_history(line.c_str());
    EXPECT_EQ(std::string(get_history_entry(0)).size(), 255u);
}

}  // namespace
