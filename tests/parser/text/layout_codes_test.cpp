// Layout codes lists and the readers of layout parts: every code of both
// tables changes its property, unknown and odd values warn and go on, and a
// list that loses track fails without leaving anything allocated.
#include <gtest/gtest.h>

#include <memory>

#include "text/character_layout.h"
#include "kit_word.h"
#include "text/layout_codes.h"
#include "text/layout_part_readers.h"
#include "text/paragraph_layout.h"
#include "parser_support.h"
#include "trace_support.h"

namespace {

// Deleters, so each `unique_ptr` releases its layout through the library's free functions, even
// when an ASSERT leaves a test early.
struct character_release {
    void operator()(character_layout *l) const { free_character_layout(l); }
};
struct paragraph_release {
    void operator()(paragraph_layout *l) const { free_paragraph_layout(l); }
};
using character_ptr = std::unique_ptr<character_layout, character_release>;
using paragraph_ptr = std::unique_ptr<paragraph_layout, paragraph_release>;

struct applied {
    status_code status;
    uint32_t length;
};

// The overloads pick the character or the paragraph list reader by layout type. Either one changes
// `layout` in place and reports the bytes it consumed, the four-byte count included.
applied apply_list(const kit::bytes &list, character_layout *layout) {
    buffer_ptr b = make_buffer(list);
    applied a{};
    a.status = read_character_layout_list(b.get(), 0, 0, &a.length, layout);
    return a;
}

applied apply_list(const kit::bytes &list, paragraph_layout *layout) {
    buffer_ptr b = make_buffer(list);
    applied a{};
    a.status = read_paragraph_layout_list(b.get(), 0, 0, &a.length, layout);
    return a;
}

}  // namespace

// Codes 0x18, 0x1B, 0x23, and 0x24 with the value 0 are all read without a warning. The checks
// cover the properties the other codes set: `super_sub(2)` gives subscript, and font screen value
// 1 gives the sans serif screen font.
TEST(CharacterLayoutCodes, EveryCodeSetsItsProperty) {
    kit::codes c;
    c.unknown_setting(0x18, 7).text_color(1, 2, 3).background_color(4, 5, 6).unknown_setting(0x1B)
        .font_size(12.5).italic().bold().super_sub(2).underline().strikethrough()
        .font("Arial", 1).unknown_setting(0x23, 9).code_24(0);
    character_ptr layout(new_default_character_layout());
    diagnostics_capture capture;
    applied a = apply_list(c.list(), layout.get());
    ASSERT_EQ(a.status, STATUS_OK);
    EXPECT_EQ(a.length, c.list().size());
    EXPECT_TRUE(warning_texts(capture).empty());
    EXPECT_EQ(layout->color->red, 1);
    EXPECT_EQ(layout->color->green, 2);
    EXPECT_EQ(layout->color->blue, 3);
    EXPECT_EQ(layout->background_color->red, 4);
    EXPECT_EQ(layout->background_color->blue, 6);
    EXPECT_EQ(layout->font_size, 12.5f);
    EXPECT_EQ(layout->italic, 1);
    EXPECT_EQ(layout->bold, 1);
    EXPECT_EQ(layout->super_sub, SUPER_SUB_SUBSCRIPT);
    EXPECT_EQ(layout->underline, 1);
    EXPECT_EQ(layout->strikethrough, 1);
    EXPECT_STREQ(layout->font->name, "Arial");
    EXPECT_EQ(layout->font->screen_font, SCREEN_FONT_SANS_SERIF);
}

// Every paragraph code, once. Justify value 3 gives full justification. Border kind 1 reads as
// solid and kind 2 as double, with the second border argument becoming the thickness. The three
// extra tabs lie at 2, 4 and 6.
TEST(ParagraphLayoutCodes, EveryCodeSetsItsProperty) {
    kit::codes c;
    c.paragraph_background(10, 20, 30).indent_left(2.54).indent_right(1.27).indent_first_line(-0.5)
        .horizontal_justify(3).vertical_justify(0).linespacing(14).linespacing_exact()
        .top_space(6).bottom_space(3).on_one_page().together_with().on_next_page()
        .no_widow_protection().wrap_to_fit().border_distance(0.3)
        .top_border(kit::border_bytes(1, 2, kit::color_bytes(1, 1, 1)))
        .bottom_border(kit::border_bytes(2, 3, kit::color_bytes(2, 2, 2), 1))
        .left_border(kit::border_bytes(5, 4, kit::color_bytes(3, 3, 3)))
        .right_border(kit::border_bytes(6, 5, kit::color_bytes(4, 4, 4)))
        .bullet(kit::bullet_bytes(12, 0x95, false, kit::color_bytes(9, 8, 7),
                                  kit::font_bytes("Symbol", 2)))
        .standard_tabs(1.0).extra_tab(2.0, 1).extra_tab(4.0, 2).extra_tab(6.0, 3);
    paragraph_ptr layout(new_default_paragraph_layout());
    diagnostics_capture capture;
    applied a = apply_list(c.list(), layout.get());
    ASSERT_EQ(a.status, STATUS_OK);
    EXPECT_EQ(a.length, c.list().size());
    EXPECT_TRUE(warning_texts(capture).empty());
    EXPECT_EQ(layout->background_color->green, 20);
    EXPECT_NEAR(layout->indent_left, 2.54f, 1e-3);
    EXPECT_NEAR(layout->indent_right, 1.27f, 1e-3);
    EXPECT_NEAR(layout->indent_first_line, -0.5f, 1e-3);
    EXPECT_EQ(layout->horizontal_justify, JUSTIFY_FULL);
    EXPECT_EQ(layout->vertical_justify, 0);
    EXPECT_EQ(layout->linespacing, 14.0f);
    EXPECT_EQ(layout->linespacing_exact, 1);
    EXPECT_EQ(layout->top_space, 6.0f);
    EXPECT_EQ(layout->bottom_space, 3.0f);
    // One check covers the five page and wrap flags that the codes above turn on.
    EXPECT_EQ(layout->on_one_page + layout->together_with + layout->on_next_page +
                  layout->no_widow_protection + layout->wrap_to_fit_cell_limits,
              5);
    EXPECT_NEAR(layout->border_distance, 0.3f, 1e-3);
    EXPECT_EQ(layout->top_border->kind, BORDER_SOLID);
    EXPECT_EQ(layout->top_border->thickness, 2.0f);
    EXPECT_EQ(layout->bottom_border->kind, BORDER_DOUBLE);
    EXPECT_EQ(layout->bottom_border->color->red, 2);
    EXPECT_EQ(layout->left_border->kind, 5);
    EXPECT_EQ(layout->right_border->kind, 6);
    EXPECT_EQ(layout->right_border->color->blue, 4);
    EXPECT_EQ(layout->bullet->on, 1);
    EXPECT_EQ(layout->bullet->font_size, 12.0f);
    EXPECT_EQ(layout->bullet->character, 0x95);
    EXPECT_EQ(layout->bullet->indent, 0);
    EXPECT_EQ(layout->bullet->color->red, 9);
    EXPECT_STREQ(layout->bullet->font->name, "Symbol");
    EXPECT_NEAR(layout->tabs->standard, 1.0f, 1e-3);
    ASSERT_EQ(get_list_length(layout->tabs->extras), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        const tab *t = list_at<tab>(layout->tabs->extras, i);
        EXPECT_NEAR(t->location, 2.0f * static_cast<float>(i + 1), 1e-3);
        EXPECT_EQ(t->kind, i);
    }
}

// An empty list is only its four-byte count, and it leaves the layout equal to a fresh default.
TEST(LayoutCodes, AnEmptyListChangesNothing) {
    character_ptr layout(new_default_character_layout());
    character_ptr fresh(new_default_character_layout());
    applied a = apply_list(kit::codes{}.list(), layout.get());
    EXPECT_EQ(a.status, STATUS_OK);
    EXPECT_EQ(a.length, 4u);
    EXPECT_EQ(compare_character_layout(layout.get(), fresh.get()), 0);
}

// The justify cases share one loop through a pointer to the member under test. Horizontal justify
// is preset to right so that the fallback to 0 shows up as a change.
TEST(LayoutCodes, OutOfRangeValuesWarnAndTakeTheirFallback) {
    struct choice_case {
        kit::codes codes;
        const char *warning;
        uint8_t paragraph_layout::*field;
        uint8_t expected;
    };
    kit::codes vertical, horizontal;
    vertical.vertical_justify(7);
    horizontal.horizontal_justify(9);
    choice_case cases[] = {
        {vertical, "Unknown vertical justify argument in paragraph layout codes list",
         &paragraph_layout::vertical_justify, 2},
        {horizontal, "Unknown horizontal justify argument in paragraph layout codes list",
         &paragraph_layout::horizontal_justify, 0},
    };
    for (const choice_case &c : cases) {
        paragraph_ptr layout(new_default_paragraph_layout());
        layout->horizontal_justify = JUSTIFY_RIGHT;
        diagnostics_capture capture;
        EXPECT_EQ(apply_list(c.codes.list(), layout.get()).status, STATUS_OK);
        EXPECT_EQ(warning_texts(capture), std::vector<std::string>{c.warning});
        EXPECT_EQ(layout.get()->*c.field, c.expected);
    }
    kit::codes super;
    // The first code sets superscript. The second carries the unknown value 3, which warns and is
    // shown in the trace. The layout ends as superscript, the value the first code gave.
    super.super_sub(1).super_sub(3);
    character_ptr layout(new_default_character_layout());
    diagnostics_capture capture;
    EXPECT_EQ(apply_list(super.list(), layout.get()).status, STATUS_OK);
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Unknown super_sub argument in character layout codes list"});
    EXPECT_EQ(layout->super_sub, SUPER_SUB_SUPERSCRIPT);
    EXPECT_TRUE(capture.contains("Super_sub: 03"));

    // Code 0x24 expects 0; another value only warns and changes nothing.
    kit::codes odd;
    odd.code_24(5);
    character_ptr untouched(new_default_character_layout());
    diagnostics_capture odd_capture;
    EXPECT_EQ(apply_list(odd.list(), untouched.get()).status, STATUS_OK);
    EXPECT_EQ(warning_texts(odd_capture),
              std::vector<std::string>{"Unknown code 0x24 value != 0x0 (0x05)"});
    character_ptr fresh(new_default_character_layout());
    EXPECT_EQ(compare_character_layout(untouched.get(), fresh.get()), 0);
}

// An unknown id costs two bytes, the id and one data byte. Here the data byte 0x1E is skipped
// rather than read as a code, so the bold that follows still applies and only one warning appears.
TEST(LayoutCodes, UnknownIdsConsumeTwoBytesAndWarn) {
    kit::codes c;
    c.element(0x30, {0x1E}).bold();  // 0x1E after the unknown id is its data, not a code
    character_ptr character(new_default_character_layout());
    diagnostics_capture capture;
    applied a = apply_list(c.list(), character.get());
    EXPECT_EQ(a.status, STATUS_OK);
    EXPECT_EQ(warning_texts(capture), std::vector<std::string>{"Unknown code in character layout list"});
    EXPECT_TRUE(capture.contains("Code: 30"));
    EXPECT_EQ(character->bold, 1);

    kit::codes p;
    // Both ids are unknown in the paragraph table, 0x18 included even though the character table
    // knows it, so each gives one warning.
    p.element(0x00, {0x00}).element(0x18, {0x05});
    paragraph_ptr paragraph(new_default_paragraph_layout());
    diagnostics_capture paragraph_capture;
    EXPECT_EQ(apply_list(p.list(), paragraph.get()).status, STATUS_OK);
    EXPECT_EQ(warning_texts(paragraph_capture),
              std::vector<std::string>(2, "Unknown code in paragraph layout codes list"));
}

// A repeated color or font replaces the earlier value. The layout keeps the second.
TEST(LayoutCodes, ACodeGivenTwiceLeavesTheSecondValue) {
    kit::codes c;
    c.text_color(1, 1, 1).text_color(2, 3, 4).font("A", 1).font("Bee", 3);
    character_ptr layout(new_default_character_layout());
    EXPECT_EQ(apply_list(c.list(), layout.get()).status, STATUS_OK);
    EXPECT_EQ(layout->color->red, 2);
    EXPECT_EQ(layout->color->blue, 4);
    EXPECT_STREQ(layout->font->name, "Bee");
}

// The elements take 7 bytes: 2 for bold and 5 for the font size. A stated count of 6 is overrun by
// the last element. Negative counts are rejected before any element is read, hence "Read 0". Each
// failure sets the length to 0 and adds the list failure message last.
TEST(LayoutCodes, ACountThatDisagreesFailsTheList) {
    struct count_case {
        int32_t stated;
        const char *debug;
    };
    kit::codes c;
    c.bold().font_size(10);  // 2 + 5 bytes
    count_case cases[] = {
        {6, "Read 7 characters instead of 6"},  // the last element runs past the count
        {-1, "Read 0 characters instead of -1"},
        {static_cast<int32_t>(0x80000000), "Read 0 characters instead of -2147483648"},
    };
    for (const count_case &k : cases) {
        character_ptr layout(new_default_character_layout());
        diagnostics_capture capture;
        applied a = apply_list(c.list(k.stated), layout.get());
        EXPECT_EQ(a.status, STATUS_BAD_DATA);
        EXPECT_EQ(a.length, 0u);
        EXPECT_EQ(warning_texts(capture),
                  (std::vector<std::string>{"Read past end of character layout codes list. I "
                                            "probably lost tracksomewhere!",
                                            "Reading of character_layout_list failed"}));
        EXPECT_TRUE(capture.contains(k.debug)) << k.debug;
    }
}

// Every prefix shorter than the whole list fails, from the empty buffer with no count at all up to
// one byte short of the end.
TEST(LayoutCodes, AListCutOffByTheEndOfTheFileFails) {
    kit::codes c;
    c.bullet(kit::bullet_bytes(12, 0x95, true, kit::color_bytes(1, 2, 3),
                               kit::font_bytes("Symbol", 2)))
        .top_border(kit::border_bytes(1, 1, kit::color_bytes(0, 0, 0)));
    kit::bytes whole = c.list();
    for (size_t cut = 0; cut < whole.size(); cut++) {
        kit::bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        paragraph_ptr layout(new_default_paragraph_layout());
        diagnostics_capture capture(MESSAGE_WARNING);
        EXPECT_EQ(apply_list(part, layout.get()).status, STATUS_BAD_DATA) << cut;
        EXPECT_EQ(warning_texts(capture).back(), "Reading of paragraph_layout_list failed");
    }
}

// The leading byte counts the name bytes and the screen font byte together. 0 reads neither,
// leaving screen font 0 and a length of 1. 1 reads only the screen font. 3 reads the name "ab" and
// then screen font 3.
TEST(LayoutParts, FontsOfLengthZeroAndOne) {
    struct font_case {
        kit::bytes data;
        uint8_t screen_font;
        uint32_t length;
    };
    font_case cases[] = {{{0x00, 0x07}, 0, 1}, {{0x01, 0x02}, 2, 2}, {{0x03, 'a', 'b', 3}, 3, 4}};
    for (const font_case &c : cases) {
        buffer_ptr b = make_buffer(c.data);
        font *f = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_font(b.get(), 0, 0, &length, &f), STATUS_OK);
        EXPECT_EQ(f->screen_font, c.screen_font);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(strlen(f->name), c.length > 2 ? c.length - 2 : 0u);
        free_font(f);
    }
}

// Each lambda reads one part and reports "kind 0" when the result is the one expected despite the
// odd value. The border and tab readers are called with no length pointer. Capture-less lambdas
// convert to the plain function pointer that `read` needs.
TEST(LayoutParts, OddValuesWarnAndReadingGoesOn) {
    struct part_case {
        kit::bytes data;
        status_code (*read)(const buffer *, const char **);
        std::vector<std::string> warnings;
    };
    auto border_kind = [](const buffer *b, const char **text) {
        border *r = nullptr;
        status_code s = read_border(b, 0, 0, nullptr, &r);
        *text = r && r->kind == BORDER_NONE ? "kind 0" : "other";
        free_border(r);
        return s;
    };
    auto tab_kind = [](const buffer *b, const char **text) {
        tab *t = nullptr;
        status_code s = read_tab(b, 0, 0, nullptr, &t);
        *text = t && t->kind == TAB_LEFT ? "kind 0" : "other";
        free_tab(t);
        return s;
    };
    // A bullet whose stated length is 3 still consumes its full 18 bytes, and only warns about the
    // mismatch.
    auto bullet_length = [](const buffer *b, const char **text) {
        bullet *r = nullptr;
        uint32_t length = 0;
        status_code s = read_bullet(b, 0, 0, &length, &r);
        *text = length == 10 + 8 ? "kind 0" : "other";
        free_bullet(r);
        return s;
    };
    part_case cases[] = {
        {kit::border_bytes(7, 1, kit::color_bytes(0, 0, 0)), border_kind,
         {"Unknown border kind (defaults to `none')"}},
        {kit::border_bytes(0, 1, kit::color_bytes(0, 0, 0), 2), border_kind,
         {"Unknown last byte in border specification"}},
        {kit::tab_bytes(1, 0), tab_kind, {"Unknown tab kind argument"}},
        {kit::bullet_bytes(10, 'o', true, kit::color_bytes(0, 0, 0), kit::font_bytes("Symbol", 2),
                           3),
         bullet_length, {"Bullet data structure length mismatch"}},
    };
    for (const part_case &c : cases) {
        buffer_ptr b = make_buffer(c.data);
        diagnostics_capture capture;
        const char *result = nullptr;
        EXPECT_EQ(c.read(b.get(), &result), STATUS_OK);
        EXPECT_STREQ(result, "kind 0");
        EXPECT_EQ(warning_texts(capture), c.warnings);
    }
}

// Each trace line starts with its eight-digit hex offset, and the arrows deepen with each nested
// step. The tab takes 5 bytes: a four-byte location at offset 0 and a one-byte kind at offset 4.
TEST(LayoutParts, TraceShowsEveryStepWithItsOffset) {
    buffer_ptr b = make_buffer(kit::tab_bytes(2.54, 3));
    diagnostics_capture capture;
    tab *t = nullptr;
    ASSERT_EQ(read_tab(b.get(), 0, 0, nullptr, &t), STATUS_OK);
    free_tab(t);
    EXPECT_EQ(trace_lines(capture),
              (std::vector<std::string>{"00000000 => Going to parse tab",
                                        "00000000 ==> Going to read tab location",
                                        "00000000 ---> Length: 2.540000",
                                        "00000004 ==> Going to read the tab kind",
                                        "00000004 --> Kind: 03",
                                        "00000004 => End of tab (total length: 00000005)"}));
}
