// A parse for the plain-text writer, which reads of a Word file's layout no
// more than each paragraph's bullet: no character run is made, and a
// paragraph's layout is its style's with the bullet of its codes, yet every
// in-line element and codes list is still checked, so that the parse warns,
// fails and consumes exactly as the whole one does, traced or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit_word.h"
#include "parser_support.h"
#include "psion_file.h"
#include "text/paragraph.h"
#include "text/word_file.h"

namespace {

// Deleter that lets a std::unique_ptr free a parsed file when a result goes out of scope.
struct psion_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_ptr = std::unique_ptr<psion_file, psion_release>;

// Starts from the default needs, which the whole parse uses, and turns off character runs, whole
// paragraph layouts and paragraph alignment; every other need stays as in the whole parse.
const parse_needs plain_text_needs = [] {
    parse_needs needs;
    needs.character_runs = false;
    needs.whole_paragraph_layouts = false;
    needs.paragraph_alignment = false;
    return needs;
}();

struct parsed {
    // Stays STATUS_FAILED until parse_for stores the parse's own status.
    status_code status = STATUS_FAILED;
    psion_ptr file;
    std::vector<captured_line> lines;

    // Null when the parse made no file; otherwise the file's content is taken to be a Word file's.
    const list *paragraphs() const {
        return file ? static_cast<const word_file *>(file->file)->paragraphs : nullptr;
    }
};

// Captures diagnostics at the given level, so a case can be compared at warning level and at debug
// level; the lines are copied out before the capture ends.
parsed parse_for(const kit::bytes &data, const parse_needs &needs, int level) {
    buffer_ptr b = make_buffer(data);
    parsed result;
    diagnostics_capture capture(level);
    psion_file *f = nullptr;
    result.status = parse_psion_file_for(b.get(), needs, &f);
    result.file.reset(f);
    result.lines = capture.lines;
    return result;
}

// Matches a substring of warning-level lines only, so debug lines holding the same words do not
// count.
bool has_warning(const parsed &p, const std::string &text) {
    for (const captured_line &line : p.lines)
        if (line.level == MESSAGE_WARNING && line.text.find(text) != std::string::npos) return true;
    return false;
}

// Sums the in-line element lists of all paragraphs, so a parse that makes no character run gives
// zero.
uint32_t runs_of(const parsed &p) {
    uint32_t runs = 0;
    for (uint32_t i = 0; i < get_list_length(p.paragraphs()); i++)
        runs += get_list_length(list_at<paragraph>(p.paragraphs(), i)->in_lines);
    return runs;
}

kit::codes bold() {
    kit::codes c;
    c.bold();
    return c;
}

kit::codes font() {
    kit::codes c;
    c.font("Courier New", 2).font_size(14).italic();
    return c;
}

// A bullet with '>' as its character, which the paragraph-level checks compare.
kit::bytes bullet() {
    return kit::bullet_bytes(12, '>', true, kit::color_bytes(0, 0, 255), kit::font_bytes("Arial", 1));
}

// Three paragraphs with runs, bullets and objects that read without a
// report, the middle one then changed by each case.
kit::word_plan three_paragraphs() {
    // Each paragraph's runs cover its text plus one: 5+1+6 = 12 for the 11 characters of Hello
    // world, 6+5 = 11 for Second one and 2+4 = 6 for Third, seven runs in all.
    kit::word_plan plan = kit::word_with({"Hello world", "Second one", "Third"});
    auto &elements = plan.layout->paragraphs;
    elements[0].paragraph.indent_left(1.0).bullet(bullet());
    elements[0].runs = {{5, bold(), 0}, {1, font(), 1}, {6, {}, 0}};
    elements[1].runs = {{6, font(), 0}, {5, bold(), 1}};
    elements[2].paragraph.extra_tab(2.0, 1).top_border(kit::border_bytes(1, 2.0, kit::color_bytes(9, 9, 9)));
    elements[2].runs = {{2, {}, 1}, {4, font(), 0}};
    return plan;
}

}  // namespace

TEST(PlainTextNeeds, ElementsWarnAndFailAsInTheWholeParseButMakeNoRun) {
    // Each case edits the middle paragraph or the element count of the three-paragraph plan, and
    // may name one warning that the whole parse must give.
    struct needs_case {
        const char *what;
        void (*change)(kit::word_plan &);
        const char *warning;  // a warning the case must give; none for a clean file
    } const cases[] = {
        {"a clean file", [](kit::word_plan &) {}, nullptr},
        {"an unknown inline type behind an object",
         [](kit::word_plan &p) { p.layout->paragraphs[1].runs[1].type = 2; },
         "Layout section unknown inline type"},
        {"a run past the text's end",
         [](kit::word_plan &p) { p.layout->paragraphs[1].runs[0].length = 40; },
         "Layout section inlines: line length mismatch"},
        {"a run's codes list the quick decoder declines",
         [](kit::word_plan &p) { p.layout->paragraphs[1].runs[0].character.italic(2); },
         "Unknown value for boolean"},
        {"an unknown character code",
         [](kit::word_plan &p) { p.layout->paragraphs[1].runs[1].character.element(0x30, {0}); },
         "Unknown code in character layout list"},
        {"a paragraph's codes list the quick decoder declines",
         [](kit::word_plan &p) { p.layout->paragraphs[1].paragraph.horizontal_justify(9); },
         "Unknown horizontal justify argument in paragraph layout codes list"},
        {"too many elements", [](kit::word_plan &p) { p.layout->element_count = 9; },
         "Layout section too many inlines, skipping remaining"},
        {"too few elements",
         [](kit::word_plan &p) {
             // Paragraph 1 announces four runs though it has two, and the layout announces five
             // elements of its seven.
             p.layout->paragraphs[1].announced_runs = 4;
             p.layout->element_count = 5;
         },
         "Layout section inlines: not enough element"},
        {"a codes list whose code runs past its end",
         [](kit::word_plan &p) { p.layout->paragraphs[1].runs[1].character.element(0x1C, {1}); },
         "Reading of Layout Section failed"},
    };
    // Each case is built afresh from the three paragraphs, then parsed whole and for plain text,
    // once at warning level and once at debug level.
    for (const needs_case &c : cases) {
        kit::word_plan plan = three_paragraphs();
        c.change(plan);
        const kit::bytes data = kit::word_file(plan);
        for (int level : {MESSAGE_WARNING, MESSAGE_DEBUG}) {
            SCOPED_TRACE(std::string(c.what) + (level == MESSAGE_DEBUG ? ", traced" : ""));
            const parsed whole = parse_for(data, parse_needs{}, level);
            const parsed plain = parse_for(data, plain_text_needs, level);
            // The status must match, and so must every captured line at each index by level,
            // offset and text, so the plain parse warns and fails at the same bytes as the whole
            // one.
            ASSERT_EQ(plain.status, whole.status);
            ASSERT_EQ(plain.lines.size(), whole.lines.size());
            for (size_t i = 0; i < whole.lines.size(); i++) {
                EXPECT_EQ(plain.lines[i].level, whole.lines[i].level) << whole.lines[i].text;
                EXPECT_EQ(plain.lines[i].offset, whole.lines[i].offset) << whole.lines[i].text;
                EXPECT_EQ(plain.lines[i].text, whole.lines[i].text);
            }
            if (c.warning) {
                EXPECT_TRUE(has_warning(whole, c.warning)) << c.warning;
            }
            // A failed parse leaves no paragraphs to compare, so only its status and lines are
            // checked.
            if (whole.status != STATUS_OK) continue;
            EXPECT_GT(runs_of(whole), 0u);
            // The whole parse makes runs from the same bytes, while the plain one makes none.
            EXPECT_EQ(runs_of(plain), 0u);
            ASSERT_EQ(get_list_length(plain.paragraphs()), get_list_length(whole.paragraphs()));
            for (uint32_t i = 0; i < get_list_length(whole.paragraphs()); i++) {
                const paragraph *w = list_at<paragraph>(whole.paragraphs(), i);
                const paragraph *p = list_at<paragraph>(plain.paragraphs(), i);
                // Texts, and each bullet's on flag and character, agree paragraph by paragraph.
                EXPECT_STREQ(p->text, w->text) << i;
                EXPECT_EQ(p->base_paragraph->bullet->on, w->base_paragraph->bullet->on) << i;
                EXPECT_EQ(p->base_paragraph->bullet->character, w->base_paragraph->bullet->character)
                    << i;
            }
        }
    }
}

// The bullet is all a paragraph's layout takes of its codes: a paragraph
// whose codes change its indent and tabs alone keeps its style's layout.
TEST(PlainTextNeeds, AParagraphLayoutTakesOnlyTheBulletOfItsCodes) {
    const kit::bytes data = kit::word_file(three_paragraphs());
    const parsed plain = parse_for(data, plain_text_needs, MESSAGE_WARNING);
    ASSERT_EQ(plain.status, STATUS_OK);
    const word_style *normal = static_cast<const word_file *>(plain.file->file)->styles->normal;
    const paragraph *bulleted = list_at<paragraph>(plain.paragraphs(), 0);
    const paragraph *tabbed = list_at<paragraph>(plain.paragraphs(), 2);
    EXPECT_EQ(bulleted->base_paragraph->bullet->on, 1);
    EXPECT_EQ(bulleted->base_paragraph->bullet->character, '>');
    // Paragraph 0's codes set a left indent of 1.0 as well as the bullet, yet its indent is still
    // the normal style's.
    EXPECT_EQ(bulleted->base_paragraph->indent_left, normal->paragraph->indent_left);
    // Paragraph 2's codes hold only an extra tab and a top border, so it shares the normal style's
    // paragraph layout object itself rather than a copy.
    EXPECT_EQ(tabbed->base_paragraph, normal->paragraph);
}
