// The Layout section reader on paragraphs that a Text section gave: base
// layouts from styles and paragraph types, runs cut to the text, counts
// that disagree with the file, and files that ask for more than they hold.
#include <gtest/gtest.h>

#include "kit_word.h"
#include "text/layout_section.h"
#include "text/paragraph.h"
#include "parser_support.h"
#include "text/text_section.h"
#include "trace_support.h"
#include "text/word_styles_section.h"

namespace {

// Holds one reading of a layout section. status starts as STATUS_FAILED, so a lay_out that stops
// at an ASSERT leaves a status the test's own check rejects. The destructor frees the paragraph
// list that read_text_section made.
struct laid_out {
    status_code status = STATUS_FAILED;
    list *paragraphs = nullptr;
    uint32_t length = 0;
    std::vector<std::string> warnings;
    ~laid_out() { free_paragraph_list(paragraphs); }

    const paragraph &at(uint32_t i) const { return *list_at<paragraph>(paragraphs, i); }
    // The length of each run of paragraph i, in order. An empty vector means the paragraph got no
    // runs.
    std::vector<uint32_t> runs(uint32_t i) const {
        std::vector<uint32_t> lengths;
        for (uint32_t r = 0; r < get_list_length(at(i).in_lines); r++)
            lengths.push_back(list_at<in_line_layout>(at(i).in_lines, r)->length);
        return lengths;
    }
};

// Reads the texts, then the layout section behind them: styled against the
// sheet when one is given, else styleless on the two base layouts.
void lay_out(laid_out &result, const std::vector<std::string> &texts, const kit::layout_plan &plan,
             const kit::styles_plan *sheet = nullptr,
             const character_layout *base_character = nullptr,
             const paragraph_layout *base_paragraph = nullptr) {
    // The text section is placed at offset 0, the layout section right behind it, and the optional
    // style sheet behind that. Each offset is the data size before its part is appended.
    kit::bytes data = kit::text_section(texts);
    uint32_t layout_offset = static_cast<uint32_t>(data.size());
    kit::bytes layout = kit::layout_section(plan);
    data.insert(data.end(), layout.begin(), layout.end());
    uint32_t styles_offset = static_cast<uint32_t>(data.size());
    if (sheet) {
        kit::bytes styles = kit::word_styles_section(*sheet);
        data.insert(data.end(), styles.begin(), styles.end());
    }
    buffer_ptr b = make_buffer(data);
    // An ASSERT here returns only from lay_out, leaving result.status at STATUS_FAILED.
    ASSERT_EQ(read_text_section(b.get(), 0, 0, nullptr, &result.paragraphs), STATUS_OK);
    // The capture starts after the text section is read, so only warnings from the styles and
    // layout readers are collected.
    diagnostics_capture capture;
    if (sheet) {
        word_styles_section *styles = nullptr;
        ASSERT_EQ(read_word_styles_section(b.get(), 0, styles_offset, nullptr, &styles), STATUS_OK);
        result.status = read_styled_layout_section(b.get(), 0, layout_offset, &result.length,
                                                   result.paragraphs, styles);
        free_word_styles_section(styles);
    } else {
        // The styleless reader gets its own copies of the base layouts, which are freed as soon as
        // it returns. The tests read the paragraphs' layouts afterwards, so those layouts cannot
        // point into c or p.
        character_layout *c = base_character ? clone_character_layout(base_character)
                                             : new_default_character_layout();
        paragraph_layout *p = base_paragraph ? clone_paragraph_layout(base_paragraph)
                                             : new_default_paragraph_layout();
        result.status = read_styleless_layout_section(b.get(), 0, layout_offset, &result.length,
                                                      result.paragraphs, c, p);
        free_character_layout(c);
        free_paragraph_layout(p);
    }
    result.warnings = warning_texts(capture);
}

// Builds a paragraph element with the second field 0, the given style, and one run of default
// codes per given length. For example, element(4, {2, 5}) gives runs of 2 and 5 over a stated
// length of 4.
kit::paragraph_element_plan element(uint32_t length, std::vector<uint32_t> runs, uint8_t style = 0) {
    kit::paragraph_element_plan e{length, 0, {}, style, {}, std::nullopt};
    for (uint32_t r : runs) e.runs.push_back({r, {}, 0});
    return e;
}

}  // namespace

TEST(LayoutSection, StylelessParagraphsGetCopiesOfTheBaseLayouts) {
    character_layout *base_character = new_default_character_layout();
    base_character->bold = 1;
    paragraph_layout *base_paragraph = new_default_paragraph_layout();
    base_paragraph->indent_left = 1.5f;
    laid_out r;
    lay_out(r, {"one", "two"}, kit::plain_layout({"one", "two"}, false), nullptr, base_character,
            base_paragraph);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    // The returned length is exactly the bytes of the layout section, so nothing behind it was
    // consumed.
    EXPECT_EQ(r.length, kit::layout_section(kit::plain_layout({"one", "two"}, false)).size());
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(r.at(i).base_style, 0);
        EXPECT_EQ(compare_character_layout(r.at(i).base_character, base_character), 0);
        EXPECT_EQ(compare_paragraph_layout(r.at(i).base_paragraph, base_paragraph), 0);
        // One run of 4 covers the three letters plus the paragraph's end.
        EXPECT_EQ(r.runs(i), std::vector<uint32_t>{4});
        const in_line_layout *run = list_at<in_line_layout>(r.at(i).in_lines, 0);
        EXPECT_EQ(compare_character_layout(run->layout, base_character), 0);
    }
    free_character_layout(base_character);
    free_paragraph_layout(base_paragraph);
}

TEST(LayoutSection, RunsAreCutToTheTextAndItsEnd) {
    struct run_case {
        std::vector<uint32_t> stored;
        std::vector<uint32_t> kept;
        size_t mismatches;
    };
    // Text "abc" gives a paragraph of 4. A stored run of 5 is cut to 4. For {2, 5}, the second run
    // is cut to the 2 that remain. For {4, 1}, nothing is left for the second run, so it becomes
    // 0. A run of 0xFFFFFFFF is cut to 4 without wrapping. Each cut warns once.
    run_case cases[] = {
        {{4}, {4}, 0}, {{0}, {0}, 0}, {{5}, {4}, 1}, {{2, 5}, {2, 2}, 1}, {{4, 1}, {4, 0}, 1},
        {{0xFFFFFFFFu}, {4}, 1},
    };
    for (const run_case &c : cases) {
        kit::layout_plan plan;
        // Section type 0 without style bytes is the styleless form this reader expects.
        // ASectionTypeThatDisagreesWarns shows type 1 drawing a warning.
        plan.section_type = 0;
        plan.style_bytes = false;
        plan.paragraphs.push_back(element(4, c.stored));
        laid_out r;
        lay_out(r, {"abc"}, plan);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.runs(0), c.kept);
        EXPECT_EQ(r.warnings,
                  std::vector<std::string>(c.mismatches, "Layout section inlines: line length mismatch"));
    }
}

TEST(LayoutSection, MoreParagraphElementsThanTextsAddEmptyParagraphs) {
    kit::layout_plan plan = kit::plain_layout({"a"}, false);
    plan.paragraphs.push_back(element(1, {1}));
    plan.paragraphs.push_back(element(3, {1}));
    laid_out r;
    lay_out(r, {"a"}, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(get_list_length(r.paragraphs), 3u);
    // Paragraphs added beyond the texts have empty text. The element of length 3 disagrees with
    // the 1 that an empty text plus its end gives, so it draws the second warning.
    EXPECT_STREQ(r.at(2).text, "");
    // The run of 1 is kept. With the end counted, an empty paragraph's length is 1.
    EXPECT_EQ(r.runs(2), std::vector<uint32_t>{1});
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "Number of text paragraphs and paragraph elements does not match",
                              "Disagreement of the length of paragraph in layout section"}));
}

TEST(LayoutSection, ParagraphsAddedWhileTheListGrowsAreFilledInPlace) {
    // Enough added paragraphs that the list must move its block, more than once.
    std::vector<std::string> texts(16, "t");
    kit::layout_plan plan = kit::plain_layout(texts, false);
    // Sixteen texts and 56 elements: 40 paragraphs are added. Only the last one carries an indent,
    // which shows it was filled in after the list had grown.
    for (int i = 0; i < 40; i++) plan.paragraphs.push_back(element(1, {1}));
    plan.paragraphs.back().paragraph.indent_left(1);
    laid_out r;
    lay_out(r, texts, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(get_list_length(r.paragraphs), 56u);
    EXPECT_NEAR(r.at(55).base_paragraph->indent_left, 1.0f, 1e-3);
    EXPECT_EQ(r.runs(55), std::vector<uint32_t>{1});
}

TEST(LayoutSection, FewerParagraphElementsLeaveTheRestAsTheyWere) {
    for (int32_t elements : {0, 1}) {
        kit::layout_plan plan = kit::plain_layout({"a", "b"}, false);
        // 0 or 1 elements for two texts. Paragraph 1 never gets an element in either case.
        plan.paragraphs.resize(static_cast<size_t>(elements));
        laid_out r;
        lay_out(r, {"a", "b"}, plan);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.warnings, std::vector<std::string>{
                                  "Number of text paragraphs and paragraph elements does not match"});
        // A paragraph without an element gets no runs and no warning of its own.
        EXPECT_EQ(r.runs(1), std::vector<uint32_t>{});
        EXPECT_EQ(r.runs(0).size(), static_cast<size_t>(elements));
    }
}

TEST(LayoutSection, RunsWithoutElementsWarnOncePerParagraph) {
    // Two paragraphs that announce a billion runs each, with one element in all.
    kit::layout_plan plan = kit::plain_layout({"a", "b"}, false);
    // Each paragraph announces a billion runs, but only paragraph 0 keeps its one element. The
    // reader stops at the missing element and warns once per paragraph, not once per run.
    plan.paragraphs[0].announced_runs = 1000000000;
    plan.paragraphs[1].announced_runs = 1000000000;
    plan.paragraphs[1].runs.clear();
    laid_out r;
    lay_out(r, {"a", "b"}, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    // Paragraph 0's single run is "a" plus its end.
    EXPECT_EQ(r.runs(0), std::vector<uint32_t>{2});
    EXPECT_EQ(r.runs(1), std::vector<uint32_t>{});
    EXPECT_EQ(r.warnings, std::vector<std::string>(2, "Layout section inlines: not enough element"));
}

TEST(LayoutSection, ElementsBeyondTheAnnouncedRunsAreLeftUnread) {
    kit::layout_plan plan = kit::plain_layout({"a"}, false);
    kit::bytes without_extra = kit::layout_section(plan);
    // Three elements are written where fewer runs are announced. The extra ones are skipped, with
    // one warning.
    plan.element_count = 3;
    laid_out r;
    lay_out(r, {"a"}, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    // The returned length matches the section without the extras, so the skipped elements are not
    // counted.
    EXPECT_EQ(r.length, without_extra.size());
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"Layout section too many inlines, skipping remaining"});
}

TEST(LayoutSection, StylesAndParagraphTypesGiveTheBaseLayouts) {
    kit::style_plan heading{"Heading", kit::style_built_in, 1, {}, {}};
    heading.character.bold();
    heading.paragraph.horizontal_justify(1);
    kit::styles_plan sheet = kit::styles_with({heading});
    sheet.normal_character.font_size(11);

    kit::layout_plan plan;
    // Type 7 is based on style 255 and adds italic.
    kit::paragraph_type_plan type{7, {}, 255, {}};
    type.character.italic();
    plan.types.push_back(type);
    kit::paragraph_element_plan typed{2, 7, {}, 0, {}, std::nullopt};
    kit::paragraph_element_plan unknown_type{2, 9, {}, 0, {}, std::nullopt};
    // The four paragraphs are: type 7; style 255; style 3, which the sheet lacks; and type 9,
    // which the plan lacks. The last two each draw one warning and fall back to the normal style.
    plan.paragraphs = {typed, element(2, {2}, 255), element(2, {2}, 3), unknown_type};
    laid_out r;
    lay_out(r, {"a", "b", "c", "d"}, plan, &sheet);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"Unknown Style referenced",
                                                    "Layout section paragraph type unknown"}));
    // The type: based on the heading, with its own italic; no runs.
    EXPECT_EQ(r.at(0).base_style, 255);
    EXPECT_EQ(r.at(0).base_character->bold, 1);
    EXPECT_EQ(r.at(0).base_character->italic, 1);
    EXPECT_EQ(r.at(0).base_paragraph->horizontal_justify, 1);
    EXPECT_EQ(r.runs(0), std::vector<uint32_t>{});
    // The heading style, whose run starts from the paragraph's base layout.
    EXPECT_EQ(r.at(1).base_style, 255);
    EXPECT_EQ(list_at<in_line_layout>(r.at(1).in_lines, 0)->layout->bold, 1);
    // The heading sets no size, so the run takes the sheet's normal size of 11 through the
    // paragraph's base layout.
    EXPECT_EQ(list_at<in_line_layout>(r.at(1).in_lines, 0)->layout->font_size, 11.0f);
    // Style 3 names nothing, type 9 neither: the normal style.
    for (uint32_t i : {2u, 3u}) {
        EXPECT_EQ(r.at(i).base_style, 0);
        EXPECT_EQ(r.at(i).base_character->bold, 0);
        EXPECT_EQ(r.at(i).base_character->font_size, 11.0f);
    }
}

TEST(LayoutSection, ASectionTypeThatDisagreesWarns) {
    struct type_case {
        uint16_t section_type;
        bool style_bytes;
        std::vector<std::string> warnings;
    };
    // Type 1 with style bytes makes the styleless reader warn, then read the style byte 200, which
    // names no style. Type 2 is unknown and carries no style bytes. In both cases the run of 2 is
    // still read in place.
    type_case cases[] = {
        {1, true,
         {"Styleless layout section expected, but styled section found!", "Unknown Style referenced"}},
        {2, false, {"Layout section type indicator has unknown value!"}},
    };
    for (const type_case &c : cases) {
        kit::layout_plan plan = kit::plain_layout({"a"}, false);
        plan.section_type = c.section_type;
        plan.style_bytes = c.style_bytes;
        plan.paragraphs[0].style = 200;
        laid_out r;
        lay_out(r, {"a"}, plan);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.warnings, c.warnings);
        EXPECT_EQ(r.runs(0), std::vector<uint32_t>{2});
    }
}

TEST(LayoutSection, AStylelessSectionWhereStylesAreExpectedWarnsAndReadsNoStyleBytes) {
    kit::styles_plan sheet = kit::styles_with({{"Heading", kit::style_built_in, 1, {}, {}}});
    sheet.normal_character.font_size(11);
    laid_out r;
    lay_out(r, {"a"}, kit::plain_layout({"a"}, false), &sheet);
    ASSERT_EQ(r.status, STATUS_OK);
    // The styled reader warns and reads no style byte, so the paragraph takes the normal style and
    // its run of 2 stays aligned.
    EXPECT_EQ(r.warnings, std::vector<std::string>{
                              "Styled layout section expected, but styleless section found!"});
    EXPECT_EQ(r.at(0).base_style, 0);
    EXPECT_EQ(r.at(0).base_character->font_size, 11.0f);
    EXPECT_EQ(r.runs(0), std::vector<uint32_t>{2});
}

TEST(LayoutSection, ObjectDataIsSkippedAndUnknownElementTypesWarn) {
    kit::layout_plan plan = kit::plain_layout({"ab", "cd"}, false);
    // A run of type 1 carries object data. Type 5 is not known.
    plan.paragraphs[0].runs[0].type = 1;
    plan.paragraphs[1].runs[0].type = 5;
    laid_out r;
    lay_out(r, {"ab", "cd"}, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    // The length covers the whole section, so the object data was stepped over, not left unread.
    EXPECT_EQ(r.length, kit::layout_section(plan).size());
    EXPECT_EQ(r.warnings, std::vector<std::string>{"Layout section unknown inline type"});
    // The unknown element type still gives a run: "cd" plus its end is 3.
    EXPECT_EQ(r.runs(1), std::vector<uint32_t>{3});
}

TEST(LayoutSection, HugeCountsInATinyFileFailWithoutHugeAllocations) {
    // Counts of two billion: the reader runs into the end of the file long
    // before it would need room for that many paragraphs or runs.
    kit::writer w;
    w.u16(0).u8(0).i32(0x7FFFFFFF).u32(2).u8(0).i32(0).i32(0x7FFFFFFF);
    laid_out r;
    kit::bytes data = kit::text_section({"a"});
    kit::bytes layout = w.data;
    data.insert(data.end(), layout.begin(), layout.end());
    buffer_ptr b = make_buffer(data);
    ASSERT_EQ(read_text_section(b.get(), 0, 0, nullptr, &r.paragraphs), STATUS_OK);
    character_layout *c = new_default_character_layout();
    paragraph_layout *p = new_default_paragraph_layout();
    diagnostics_capture capture(MESSAGE_WARNING);
    // Offset 3 must be where the layout bytes were appended, behind the text section that
    // text_section gives for "a".
    EXPECT_EQ(read_styleless_layout_section(b.get(), 0, 3, &r.length, r.paragraphs, c, p),
              STATUS_BAD_DATA);
    // The failure is reported last, after any warnings from the reading.
    EXPECT_EQ(warning_texts(capture).back(), "Reading of Layout Section failed");
    // Before failing, the reader adds at most one paragraph to the one from the text section,
    // rather than room for the counted two billion.
    EXPECT_LE(get_list_length(r.paragraphs), 2u);
    free_character_layout(c);
    free_paragraph_layout(p);
}
