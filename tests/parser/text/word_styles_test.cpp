// The Word styles section: the normal style, hotkeys, named styles built on
// the normal style, the numbering rule, and the oddities that only warn.
#include <gtest/gtest.h>

#include "kit_word.h"
#include "parser_support.h"
#include "trace_support.h"
#include "text/word_styles_section.h"

namespace {

// Gathers one read's status, section, length, warnings and trace lines; the destructor frees the
// sheet, so no test frees it itself.
struct read_sheet {
    status_code status;
    word_styles_section *sheet = nullptr;
    uint32_t length = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> lines;
    ~read_sheet() { free_word_styles_section(sheet); }
};

// The capture lives only for this read, so its warnings and trace lines are copied out before it
// is destroyed.
void read_styles(read_sheet &r, const kit::bytes &data) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture capture;
    r.status = read_word_styles_section(b.get(), 0, 0, &r.length, &r.sheet);
    r.warnings = warning_texts(capture);
    r.lines = trace_lines(capture);
}

// Matches a substring of any trace line, since trace lines carry more than the text checked.
bool has_line(const read_sheet &r, const std::string &text) {
    for (const std::string &line : r.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(WordStyles, OnlyTheNormalStyle) {
    kit::styles_plan plan;
    plan.normal_character.bold();
    read_sheet r;
    read_styles(r, kit::word_styles_section(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    // The returned length covers the whole section as built.
    EXPECT_EQ(r.length, kit::word_styles_section(plan).size());
    // Number 0 always finds the normal style, which has hotkey N, no name, and is built-in.
    EXPECT_EQ(find_word_style(r.sheet, 0), r.sheet->normal);
    EXPECT_EQ(r.sheet->normal->hotkey, 'N');
    EXPECT_EQ(r.sheet->normal->name, nullptr);
    EXPECT_EQ(r.sheet->normal->built_in, 1);
    EXPECT_EQ(r.sheet->normal->character->bold, 1);
    // With no named styles, every other number fails, including 256 and -1, which lie outside the
    // numbered range.
    for (int number : {1, 255, 256, -1}) EXPECT_EQ(find_word_style(r.sheet, number), nullptr);
    EXPECT_TRUE(has_line(r, "Hotkey: N"));
}

TEST(WordStyles, NamedStylesAreNumberedDownFrom255AndBuiltOnTheNormalStyle) {
    kit::style_plan a{"First", kit::style_built_in, 1, {}, {}};
    a.character.italic();
    kit::style_plan b{"Second", kit::style_removable, 2, {}, {}};
    b.paragraph.horizontal_justify(2);
    // This id is unknown; it warns once and the style is treated as built-in.
    kit::style_plan c{"Third", 0x1000007F, 3, {}, {}};
    kit::styles_plan plan = kit::styles_with({a, b, c});
    plan.normal_character.font_size(12);
    plan.normal_paragraph.indent_left(1);
    read_sheet r;
    read_styles(r, kit::word_styles_section(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"Word styles section unknown style id (treated as built-in)"});
    EXPECT_STREQ(find_word_style(r.sheet, 255)->name, "First");
    EXPECT_STREQ(find_word_style(r.sheet, 254)->name, "Second");
    EXPECT_STREQ(find_word_style(r.sheet, 253)->name, "Third");
    EXPECT_EQ(find_word_style(r.sheet, 252), nullptr);
    const word_style *first = find_word_style(r.sheet, 255);
    EXPECT_EQ(first->hotkey, 'A');
    EXPECT_EQ(first->outline_level, 1);
    EXPECT_EQ(first->built_in, 1);
    EXPECT_EQ(first->character->italic, 1);
    // Named styles start from the normal style's layouts, so the first keeps the 12-point size
    // next to its own italic.
    EXPECT_EQ(first->character->font_size, 12.0f);
    const word_style *second = find_word_style(r.sheet, 254);
    EXPECT_EQ(second->built_in, 0);
    // Layouts come from the normal style, never from earlier named styles, so the second does not
    // inherit the first's italic.
    EXPECT_EQ(second->character->italic, 0);
    EXPECT_EQ(second->paragraph->horizontal_justify, 2);
    // The indent is compared with a tolerance, since it may not round-trip exactly.
    EXPECT_NEAR(second->paragraph->indent_left, 1.0f, 1e-3);
    const word_style *third = find_word_style(r.sheet, 253);
    EXPECT_EQ(third->built_in, 1);
    // A style without changes of its own has exactly the normal style's layouts.
    EXPECT_EQ(compare_character_layout(third->character, r.sheet->normal->character), 0);
    EXPECT_EQ(compare_paragraph_layout(third->paragraph, r.sheet->normal->paragraph), 0);
}

// Two styles but one hotkey: the second style is still added, with hotkey 0, and the mismatch
// warns.
TEST(WordStyles, MoreStylesThanHotkeysGetEntriesWithoutHotkey) {
    kit::styles_plan plan;
    plan.hotkeys = {'X'};
    plan.styles = {{"One", kit::style_built_in, 0, {}, {}}, {"Two", kit::style_built_in, 0, {}, {}}};
    read_sheet r;
    read_styles(r, kit::word_styles_section(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"Number of styles and hotkeys do not match"});
    EXPECT_EQ(find_word_style(r.sheet, 255)->hotkey, 'X');
    EXPECT_EQ(find_word_style(r.sheet, 254)->hotkey, 0);
    EXPECT_STREQ(find_word_style(r.sheet, 254)->name, "Two");
    EXPECT_TRUE(has_line(r, "New entry added in list"));
}

// Forty styles grow the list while it is read, and each must land in its own slot; the last is
// numbered 255 - 39 = 216.
TEST(WordStyles, StylesAddedWhileTheListGrowsAreFilledInPlace) {
    kit::styles_plan plan;
    for (int i = 0; i < 40; i++)
        plan.styles.push_back({"S" + std::to_string(i), kit::style_built_in, i, {}, {}});
    plan.styles.back().character.bold();
    read_sheet r;
    read_styles(r, kit::word_styles_section(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(get_list_length(r.sheet->styles), 40u);
    const word_style *last = find_word_style(r.sheet, 255 - 39);
    EXPECT_STREQ(last->name, "S39");
    EXPECT_EQ(last->outline_level, 39);
    EXPECT_EQ(last->character->bold, 1);
}

// Three hotkeys but one style: styles 254 and 253 are made from the extra hotkeys, with empty
// names and copies of the normal layouts.
TEST(WordStyles, HotkeysWithoutStylesBecomeCompleteStyles) {
    kit::styles_plan plan;
    plan.normal_character.bold();
    plan.hotkeys = {'X', 'Y', 'Z'};
    plan.styles = {{"One", kit::style_built_in, 0, {}, {}}};
    read_sheet r;
    read_styles(r, kit::word_styles_section(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    // The length includes the three bytes after the style records.
    EXPECT_EQ(r.length, kit::word_styles_section(plan).size());  // three trailing bytes
    for (int number : {254, 253}) {
        const word_style *style = find_word_style(r.sheet, number);
        ASSERT_NE(style, nullptr);
        EXPECT_STREQ(style->name, "");
        ASSERT_NE(style->character, nullptr);
        ASSERT_NE(style->paragraph, nullptr);
        EXPECT_EQ(compare_character_layout(style->character, r.sheet->normal->character), 0);
        EXPECT_EQ(compare_paragraph_layout(style->paragraph, r.sheet->normal->paragraph), 0);
    }
    EXPECT_EQ(find_word_style(r.sheet, 253)->hotkey, 'Z');
}

// Hotkey values outside a byte show as none and a control value shows in hex; the first two cases
// each add one warning before the trailing-byte one.
TEST(WordStyles, OddHotkeysAndTrailingBytesOnlyWarn) {
    struct hotkey_case {
        uint32_t normal;
        uint32_t named;
        const char *normal_line;
        const char *named_line;
        size_t warnings;
    };
    hotkey_case cases[] = {
        {0x100, 0x1F, "Hotkey: <none>", "Hotkey 0: 1f", 1},
        {0x1F, 0x1000, "Hotkey: 1f", "Hotkey 0: <none>", 1},
        {'N', 'q', "Hotkey: N", "Hotkey 0: q", 0},
    };
    for (const hotkey_case &c : cases) {
        kit::styles_plan plan = kit::styles_with({{"S", kit::style_built_in, 0, {}, {}}});
        plan.normal_hotkey = c.normal;
        plan.hotkeys = {c.named};
        // Every case ends with one extra byte, so the last warning is always the trailing-byte
        // warning.
        plan.trailing = kit::bytes{0x00};
        read_sheet r;
        read_styles(r, kit::word_styles_section(plan));
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_TRUE(has_line(r, c.normal_line)) << c.normal_line;
        EXPECT_TRUE(has_line(r, c.named_line)) << c.named_line;
        EXPECT_EQ(r.warnings.size(), c.warnings + 1);
        EXPECT_EQ(r.warnings.back(), "Unknown trailing style byte");
    }
}

// Cutting the sheet anywhere before its end must fail, leave no sheet, report length 0, and end
// with the styles failure warning.
TEST(WordStyles, ACutOffSheetFailsAndLeavesNothing) {
    kit::style_plan a{"First", kit::style_built_in, 1, {}, {}};
    // A font name makes the style records longer, so the cuts also fall inside a name.
    a.character.font("Arial", 1);
    kit::bytes whole = kit::word_styles_section(kit::styles_with({a, a}));
    for (size_t cut = 0; cut < whole.size(); cut++) {
        read_sheet r;
        read_styles(r, kit::bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_NE(r.status, STATUS_OK);
        EXPECT_EQ(r.sheet, nullptr);
        EXPECT_EQ(r.length, 0u);
        EXPECT_EQ(r.warnings.back(), "Reading of Word Styles Section failed");
    }
}
