// The quick decoder of the paragraphs' and runs' layout codes lists: while no
// trace is shown it reads a list at once and shares a finished layout with
// an equal one made before; with a trace, the codes list reader reads the
// same lists with every report. Both must give layouts of equal value, and
// a list that reports must report at every verbosity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit_word.h"
#include "parser_support.h"
#include "psion_file.h"
#include "text/layout_decoder.h"
#include "text/paragraph.h"
#include "text/word_file.h"

namespace {

struct psion_file_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_file_ptr = std::unique_ptr<psion_file, psion_file_release>;

psion_file_ptr parse_at(const kit::bytes &data, int level,
                        std::vector<std::string> *warnings = nullptr) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture capture(level);
    psion_file *f = nullptr;
    EXPECT_EQ(parse_psion_file(b.get(), &f), STATUS_OK);
    if (warnings) *warnings = capture.texts(MESSAGE_WARNING);
    return psion_file_ptr(f);
}

const list *paragraphs_of(const psion_file_ptr &f) {
    return static_cast<word_file *>(f->file)->paragraphs;
}

const paragraph &paragraph_of(const psion_file_ptr &f, uint32_t i) {
    return *list_at<paragraph>(paragraphs_of(f), i);
}

const character_layout *run_of(const psion_file_ptr &f, uint32_t p, uint32_t r) {
    return list_at<in_line_layout>(paragraph_of(f, p).in_lines, r)->layout;
}

// Every field of two paragraph layouts, also those that the comparator
// leaves out.
void expect_same_paragraph_layout(const paragraph_layout *a, const paragraph_layout *b) {
    EXPECT_EQ(compare_paragraph_layout(a, b), 0);
    EXPECT_EQ(a->linespacing_exact, b->linespacing_exact);
    EXPECT_EQ(a->wrap_to_fit_cell_limits, b->wrap_to_fit_cell_limits);
    EXPECT_EQ(a->tabs->extras->capacity, b->tabs->extras->capacity);
}

// The value of every layout of two parses of one document.
void expect_same_layouts(const psion_file_ptr &quick, const psion_file_ptr &traced) {
    ASSERT_EQ(get_list_length(paragraphs_of(quick)), get_list_length(paragraphs_of(traced)));
    for (uint32_t i = 0; i < get_list_length(paragraphs_of(quick)); i++) {
        SCOPED_TRACE(i);
        const paragraph &q = paragraph_of(quick, i), &t = paragraph_of(traced, i);
        EXPECT_EQ(q.base_style, t.base_style);
        EXPECT_EQ(compare_character_layout(q.base_character, t.base_character), 0);
        expect_same_paragraph_layout(q.base_paragraph, t.base_paragraph);
        ASSERT_EQ(get_list_length(q.in_lines), get_list_length(t.in_lines));
        for (uint32_t r = 0; r < get_list_length(q.in_lines); r++) {
            const in_line_layout *a = list_at<in_line_layout>(q.in_lines, r);
            const in_line_layout *b = list_at<in_line_layout>(t.in_lines, r);
            EXPECT_EQ(a->length, b->length) << r;
            EXPECT_EQ(compare_character_layout(a->layout, b->layout), 0) << r;
        }
    }
}

}  // namespace

// The benchmark's documents draw their lists from every code with values
// from their whole range: bullets, borders, fonts, tabs, objects, runs of
// length 0, paragraph types and styles.
TEST(LayoutDecoder, QuickAndTracedReadingsGiveEqualLayouts) {
    const struct {
        const char *name;
        kit::bytes (*document)(size_t, std::string *);
    } shapes[] = {{"varied", kit::word_of_varied_paragraphs},
                  {"dense", kit::word_of_dense_varied_paragraphs},
                  {"european", kit::word_of_european_paragraphs}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const kit::bytes data = shape.document(64 << 10, nullptr);
        psion_file_ptr quick = parse_at(data, MESSAGE_WARNING);
        psion_file_ptr traced = parse_at(data, MESSAGE_PROGRESS);
        ASSERT_NE(quick, nullptr);
        ASSERT_NE(traced, nullptr);
        expect_same_layouts(quick, traced);
    }
}

// Lists of other bytes that give the same layout give one record: a code
// that sets a value the layout already has, codes in another order, a
// setting without effect.
TEST(LayoutDecoder, ListsOfOtherBytesThatGiveTheSameLayoutShareOne) {
    kit::word_plan plan = kit::word_with({"Hello world", "Hello world", "Hello world"});
    kit::codes runs[3], paragraphs[3];
    runs[0].bold().font_size(12);
    runs[1].font_size(12).italic(0).bold();
    runs[2].unknown_setting(0x18, 7).bold().font_size(12);
    paragraphs[0].indent_left(1.0).horizontal_justify(1);
    paragraphs[1].horizontal_justify(1).on_one_page(0).indent_left(1.0);
    paragraphs[2].indent_left(1.0).horizontal_justify(1).horizontal_justify(1);
    for (uint32_t i = 0; i < 3; i++) {
        plan.layout->paragraphs[i].paragraph = paragraphs[i];
        plan.layout->paragraphs[i].runs = {{5, runs[i], 0}, {7, {}, 0}};
    }
    psion_file_ptr f = parse_at(kit::word_file(plan), MESSAGE_WARNING);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    EXPECT_EQ(run_of(f, 0, 0)->bold, 1);
    EXPECT_FLOAT_EQ(run_of(f, 0, 0)->font_size, 12.0f);
    EXPECT_NEAR(paragraph_of(f, 0).base_paragraph->indent_left, 1.0, 0.01);
    for (uint32_t i = 1; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run_of(f, i, 0), run_of(f, 0, 0));
        EXPECT_EQ(paragraph_of(f, i).base_paragraph, paragraph_of(f, 0).base_paragraph);
        // A run without codes takes its paragraph's layout itself.
        EXPECT_EQ(run_of(f, i, 1), paragraph_of(f, i).base_character);
    }
}

// A code that changes one side of a paragraph's frame copies that side
// alone: the other three stay the style's.
TEST(LayoutDecoder, ALayoutThatChangesOneSideOfItsFrameSharesTheOtherThree) {
    kit::word_plan plan = kit::word_with({"Hello", "Hello"});
    plan.layout->paragraphs[0].paragraph.left_border(
        kit::border_bytes(2, 1.5, kit::color_bytes(0, 128, 0)));
    // A list that reports (an unknown value of a flag) goes to the codes
    // list reader, which shares the same way.
    plan.layout->paragraphs[1].paragraph.left_border(
        kit::border_bytes(2, 1.5, kit::color_bytes(0, 128, 0))).on_one_page(3);
    for (int level : {MESSAGE_WARNING, MESSAGE_DEBUG}) {
        SCOPED_TRACE(level);
        psion_file_ptr f = parse_at(kit::word_file(plan), level);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->type, FILE_TYPE_WORD);
        const paragraph_layout *style = static_cast<word_file *>(f->file)->styles->normal->paragraph;
        for (uint32_t i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            const paragraph_layout *framed = paragraph_of(f, i).base_paragraph;
            EXPECT_EQ(framed->left_border->kind, BORDER_DOUBLE);
            EXPECT_EQ(framed->left_border->color->green, 128);
            EXPECT_NE(framed->left_border, style->left_border);
            EXPECT_EQ(framed->right_border, style->right_border);
            EXPECT_EQ(framed->top_border, style->top_border);
            EXPECT_EQ(framed->bottom_border, style->bottom_border);
            EXPECT_EQ(style->left_border->kind, BORDER_NONE);
        }
    }
}

// Lists that the quick decoder leaves to the codes list reader, because
// they report, report the same at the default verbosity as with a trace,
// once for every list.
TEST(LayoutDecoder, ListsThatReportReportAtEveryVerbosity) {
    kit::word_plan plan = kit::word_with({"Hello", "Hello"});
    for (auto &element : plan.layout->paragraphs) {
        element.paragraph.horizontal_justify(9);  // out of range
        kit::codes run;
        run.code_24(5).bold(2);  // 0 expected; a flag of 2
        element.runs = {{6, run, 0}};
    }
    std::vector<std::string> quick, traced;
    psion_file_ptr a = parse_at(kit::word_file(plan), MESSAGE_WARNING, &quick);
    psion_file_ptr b = parse_at(kit::word_file(plan), MESSAGE_DEBUG, &traced);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(quick, traced);
    size_t justify = 0, zero = 0, flag = 0;
    for (const std::string &line : quick) {
        justify += line.find("Unknown horizontal justify argument") != std::string::npos;
        zero += line.find("Unknown code 0x24 value") != std::string::npos;
        flag += line.find("Unknown value for boolean") != std::string::npos;
    }
    EXPECT_EQ(justify, 2u);
    EXPECT_EQ(zero, 2u);
    EXPECT_EQ(flag, 2u);
    expect_same_layouts(a, b);
    EXPECT_EQ(run_of(a, 0, 0)->bold, 1);
}

// The decoder keeps the fonts that runs name for the runs that follow: a
// font is found again only by its whole name and its screen font, also
// when names agree in their first bytes or one is the start of another.
TEST(LayoutDecoder, RunsThatNameFontsGetEachTheirOwnName) {
    const struct {
        const char *name;
        uint8_t screen;
    } fonts[] = {{"Arial Black", 1}, {"Arial Bold", 1},  {"Arial", 1}, {"Arial", 2},
                 {"Arial ", 1},      {"Ab", 1},          {"Ac", 1},    {"A", 1},
                 {"Arial Blick", 1}, {"Arial Black", 1}, {"Arial Bold", 2},
                 {"Ab", 1},          {"Arial Blacks", 1}};
    const size_t count = sizeof fonts / sizeof fonts[0];
    kit::word_plan plan = kit::word_with({std::string(count, 'x')});
    plan.layout->paragraphs[0].runs.clear();
    for (const auto &f : fonts) {
        kit::codes run;
        run.font(f.name, f.screen);
        plan.layout->paragraphs[0].runs.push_back({1, run, 0});
    }
    for (int level : {MESSAGE_WARNING, MESSAGE_DEBUG}) {
        SCOPED_TRACE(level);
        psion_file_ptr f = parse_at(kit::word_file(plan), level);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->type, FILE_TYPE_WORD);
        ASSERT_EQ(get_list_length(paragraph_of(f, 0).in_lines), count);
        for (uint32_t r = 0; r < count; r++) {
            SCOPED_TRACE(r);
            EXPECT_STREQ(run_of(f, 0, r)->font->name, fonts[r].name);
            EXPECT_EQ(run_of(f, 0, r)->font->screen_font, fonts[r].screen);
        }
    }
}

// A list that is only checked, for a reader that makes no run of it, is
// taken exactly where the decoder takes it: lists of every character code
// (and of codes beside them) with values around each one's bounds, of data
// cut short and fonts of every length byte.
TEST(LayoutDecoder, ACheckedListIsTakenWhereTheDecoderTakesIt) {
    const uint8_t alphabet[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x17, 0x18, 0x19, 0x1A,
                                0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24,
                                0x25, 0x41, 0x7F, 0xFF};
    character_layout *base = new_default_character_layout();
    layout_pool *pool = new_layout_pool();
    ASSERT_NE(pool, nullptr);
    uint32_t seed = 12345, taken = 0, declined = 0;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 40000; i++) {
        const uint32_t count = next() % 9;
        kit::bytes list = {static_cast<uint8_t>(count), 0, 0, 0};
        for (uint32_t k = 0; k < count; k++) list.push_back(alphabet[next() % sizeof alphabet]);
        // Some lists name a code first, so that most lists hold one.
        if (count > 0 && next() % 2) list[4] = static_cast<uint8_t>(0x18 + next() % 13);
        buffer_ptr b = make_buffer(list);
        character_layout *decoded = nullptr;
        uint32_t length = 0;
        const bool decodes = decode_character_layout_list(b.get(), 0, base, pool, &decoded, &length);
        const bool checks = check_character_codes(list.data() + 4, list.data() + list.size());
        ASSERT_EQ(checks, decodes) << "list " << i << " of " << count << " bytes, first "
                                   << (count ? static_cast<int>(list[4]) : -1);
        (decodes ? taken : declined)++;
        free_character_layout(decoded);
    }
    EXPECT_GT(taken, 5000u);
    EXPECT_GT(declined, 5000u);
    free_layout_pool(pool);
    free_character_layout(base);
}

// The runs of each paragraph start from that paragraph's character layout,
// whose value the decoder works out once for them: consecutive paragraphs
// of other styles, and a paragraph whose runs the quick reading leaves to
// the codes list reader at one element (of a type not known) and takes up
// again behind it, each give their runs their own style's fields.
TEST(LayoutDecoder, TheRunsOfEachParagraphStartFromItsOwnLayout) {
    kit::word_plan plan = kit::word_with({"Hello world", "Hello world", "Hello world"});
    kit::style_plan heading{"Heading", kit::style_built_in, 1, {}, {}};
    heading.character.bold().font_size(14);
    plan.styles = kit::styles_with({heading});
    kit::codes italic, underlined;
    italic.italic();
    underlined.underline();
    const uint8_t styles[] = {255, 0, 255};
    for (uint32_t i = 0; i < 3; i++) {
        plan.layout->paragraphs[i].style = styles[i];
        plan.layout->paragraphs[i].runs = {{3, italic, 0}, {3, underlined, 7}, {6, italic, 0}};
    }
    std::vector<std::string> warnings;
    psion_file_ptr f = parse_at(kit::word_file(plan), MESSAGE_WARNING, &warnings);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    EXPECT_EQ(warnings.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const bool headed = styles[i] == 255;
        for (uint32_t r = 0; r < 3; r++) {
            SCOPED_TRACE(r);
            const character_layout *run = run_of(f, i, r);
            EXPECT_EQ(run->bold, headed ? 1 : 0);
            EXPECT_FLOAT_EQ(run->font_size, headed ? 14.0f : 10.0f);
            EXPECT_EQ(run->italic, r == 1 ? 0 : 1);
            EXPECT_EQ(run->underline, r == 1 ? 1 : 0);
        }
        // The runs of one value share a record.
        EXPECT_EQ(run_of(f, i, 0), run_of(f, i, 2));
    }
    EXPECT_EQ(run_of(f, 0, 0), run_of(f, 2, 0));
    EXPECT_NE(run_of(f, 0, 0), run_of(f, 1, 0));
    psion_file_ptr traced = parse_at(kit::word_file(plan), MESSAGE_PROGRESS);
    ASSERT_NE(traced, nullptr);
    expect_same_layouts(f, traced);
}
