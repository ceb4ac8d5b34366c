// An HTML 4.0 page in a real browser engine (Debian's headless Chromium):
// the computed styles of the styled paragraphs and runs of the kit's
// document of every property, against the layouts that the document gives
// them, and the underline and strike-through that the browser draws through
// each piece of text, against those of the run that holds it. Sizes: text
// of 12 points is 16 pixels, as on the screen (96 pixels to 72 points).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "html_browser.h"
#include "html_test_support.h"
#include "parsed_file.h"
#include "text/paragraph.h"
#include "text/word_file.h"

namespace {

// The reports below, run in the page: each collects lines of what it finds,
// which go into the page for --dump-dom to show (see browser_dom).

// One line per P and SPAN element, in document order, of its first twelve
// characters (letters and digits only) and its computed styles.
const char style_report[] = R"(
document.querySelectorAll("p, span").forEach(function (e) {
  var s = getComputedStyle(e);
  lines.push([e.tagName, e.textContent.slice(0, 12).replace(/[^A-Za-z0-9]/g, "_"), s.fontWeight,
              s.fontStyle, s.fontSize, s.color, s.textAlign, s.fontFamily.replace(/"/g, "'"),
              s.borderLeftWidth, s.borderTopWidth, s.textDecorationLine, s.verticalAlign].join("|"));
});
)";

// One line per piece of body text, in document order, of the decorations
// drawn through it and its letters and digits. CSS draws the text
// decoration of an element through all of its descendants, which cannot
// take it away, so the decorations drawn are those of the text's element
// and all its ancestors together.
const char decoration_report[] = R"(
var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (var node = walker.nextNode(); node; node = walker.nextNode()) {
  var letters = node.data.replace(/[^A-Za-z0-9]/g, "");
  if (letters === "" || node.parentElement.tagName === "SCRIPT") continue;
  var drawn = {};
  for (var e = node.parentElement; e; e = e.parentElement)
    getComputedStyle(e).textDecorationLine.split(" ").forEach(function (d) { drawn[d] = 1; });
  lines.push((drawn["underline"] ? "u" : "") + (drawn["line-through"] ? "s" : "") + " " + letters);
}
)";

// Letters and digits with their decorations: "[u]" (underline), "[s]"
// (strike-through), "[us]" or "[]" before each stretch drawn alike.
struct decorated_letters {
    std::string text;
    std::string last = "none yet";
    void add(const std::string &decorations, char letter) {
        if (!isalnum(static_cast<unsigned char>(letter))) return;
        if (decorations != last) text += "[" + decorations + "]";
        last = decorations;
        text += letter;
    }
};

std::string decorations_of(const character_layout *layout) {
    return std::string(layout->underline ? "u" : "") + (layout->strikethrough ? "s" : "");
}

// The body's letters as the document decorates them: each run's by its
// layout, the text that no run covers by the paragraph's.
std::string document_decorations(const kit::bytes &document) {
    parsed result = parse(document);
    EXPECT_EQ(result.status, STATUS_OK);
    if (result.status != STATUS_OK) return "";
    const word_file *file = static_cast<const word_file *>(result.file->file);
    decorated_letters letters;
    for (uint32_t i = 0; i < get_list_length(file->paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(file->paragraphs, i);
        const std::string text = p->text;
        size_t position = 0;
        for (uint32_t r = 0; r < get_list_length(p->in_lines); r++) {
            const in_line_layout *run = list_at<in_line_layout>(p->in_lines, r);
            for (size_t n = 0; n < run->length && position < text.size(); n++)
                letters.add(decorations_of(run->layout), text[position++]);
        }
        for (; position < text.size(); position++)
            letters.add(decorations_of(p->base_character), text[position]);
    }
    return letters.text;
}

// The same letters as the browser draws them.
std::string drawn_decorations(const std::string &report) {
    decorated_letters letters;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        for (size_t i = blank + 1; i < line.size(); i++) letters.add(line.substr(0, blank), line[i]);
    }
    return letters.text;
}

// Paragraphs whose runs drop the underline or strike-through of the run
// around them or of their style.
kit::bytes dropped_decorations_word() {
    kit::codes u, s, us, b, ub, i, no_u, no_s, no_us;
    u.underline();
    s.strikethrough();
    us.underline().strikethrough();
    b.bold();
    ub.underline().bold();
    i.italic();
    no_u.underline(0);
    no_s.strikethrough(0);
    no_us.underline(0).strikethrough(0);
    kit::style_plan underlined{"Underlined", kit::style_removable, 0, {}, {}};
    underlined.character.underline();
    kit::style_plan both{"Both", kit::style_removable, 0, {}, {}};
    both.character.underline().strikethrough();
    const std::vector<kit::formatted_paragraph> body = {
        {{{"under ", u}, {"bold", b}}, {}, 0},
        // A, B, A: B drops A's underline, and A comes back after it.
        {{{"Aone ", ub}, {"Btwo ", b}, {"Athree ", ub}, {"plain", {}}}, {}, 0},
        {{{"Ufour ", u}, {"Ifive ", i}, {"Usix", u}}, {}, 0},
        // The style's underline, dropped by the middle run and by the last.
        {{{"styled ", {}}, {"unstyled ", no_u}, {"styled again ", {}}, {"last", no_u}}, {}, 255},
        {{{"none", no_u}}, {}, 255},
        // Both decorations: each dropped alone and both together.
        {{{"both ", us}, {"under ", u}, {"struck ", s}, {"neither ", {}}, {"both", us}}, {}, 0},
        {{{"stboth ", {}}, {"stunder ", no_s}, {"ststruck ", no_u}, {"stnone ", no_us},
          {"stboth", {}}},
         {},
         254},
    };
    return kit::word_file(kit::formatted_word(body, {underlined, both}));
}

struct computed_style {
    std::string tag, text, weight, style, size, color, align, family, border_left, border_top,
        decoration, vertical;
};

std::vector<computed_style> computed_styles(const std::string &dom) {
    std::vector<computed_style> styles;
    std::istringstream lines(report_of(dom));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
        if (f.size() == 12)
            styles.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]});
    }
    return styles;
}

double pixels(const std::string &size) {
    return std::stod(size);  // "17.6px"
}

}  // namespace

TEST(Html4Browser, ComputedStylesOfParagraphsAndRunsFollowTheirLayouts) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    const std::string dom =
        browser_dom(converted(kit::every_property_word(), {"-T", "HTML4"}), style_report);
    const std::vector<computed_style> styles = computed_styles(dom);
    ASSERT_FALSE(styles.empty()) << dom;

    const struct {
        const char *tag, *text;  // the element: its first characters
        double points;           // its font size
        const char *weight, *style, *color, *align;
        const char *family;  // the start of its font family list
        const char *border_left, *border_top, *decoration, *vertical;
    } expected[] = {
        {"P", "Every_proper", 16, "700", "normal", "rgb(0, 0, 0)", "center", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"P", "Plain__bold_", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"SPAN", "bold", 11, "700", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'", "0px",
         "0px", "none", "baseline"},
        {"SPAN", "italic", 11, "400", "italic", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"SPAN", "underlined", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "underline", "baseline"},
        {"SPAN", "struck", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "line-through", "baseline"},
        {"SPAN", "2", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'", "0px",
         "0px", "none", "super"},
        {"SPAN", "red", 11, "400", "normal", "rgb(255, 0, 0)", "left", "'Times New Roman'", "0px",
         "0px", "none", "baseline"},
        // 14 points inside a paragraph of 11.
        {"SPAN", "large", 14, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"SPAN", "Arial", 11, "400", "normal", "rgb(0, 0, 0)", "left", "Arial, sans-serif",
         "0px", "0px", "none", "baseline"},
        {"SPAN", "compressed", 11, "400", "normal", "rgb(0, 0, 0)", "left",
         "'Courier (compressed)', monospace", "0px", "0px", "none", "baseline"},
        {"P", "A_quoted_lin", 11, "400", "italic", "rgb(0, 0, 128)", "right", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"P", "int_main____", 9, "400", "normal", "rgb(0, 0, 0)", "left", "'Courier New'", "0px",
         "0px", "none", "baseline"},
        // A border thinner than a pixel is none wide, not of the default width.
        {"P", "Boxed_in_fou", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "1px", "0px", "none", "baseline"},
        {"P", "Underlined_b", 11, "400", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "underline", "baseline"},
        {"P", "A_second_hea", 11, "700", "normal", "rgb(0, 0, 0)", "left", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        // The bullet: 12 points, red, in its own font.
        {"SPAN", "__", 12, "400", "normal", "rgb(255, 0, 0)", "left", "Symbol, serif", "0px",
         "0px", "none", "baseline"},
        {"P", "Full_justifi", 11, "400", "normal", "rgb(0, 0, 0)", "justify", "'Times New Roman'",
         "0px", "0px", "none", "baseline"},
        {"SPAN", "_and_forth_", 11, "700", "normal", "rgb(0, 128, 0)", "left",
         "'Times New Roman'", "0px", "0px", "none", "baseline"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(std::string(e.tag) + " " + e.text);
        auto found = std::find_if(styles.begin(), styles.end(), [&](const computed_style &s) {
            return s.tag == e.tag && s.text == e.text;
        });
        ASSERT_NE(found, styles.end());
        // Percentages of one decimal (91.7% for 11 points, a run's of that)
        // put a size within a fiftieth of a pixel.
        EXPECT_NEAR(pixels(found->size), e.points * 96 / 72, 0.02);
        EXPECT_EQ(found->weight, e.weight);
        EXPECT_EQ(found->style, e.style);
        EXPECT_EQ(found->color, e.color);
        EXPECT_EQ(found->align, e.align);
        EXPECT_THAT(found->family, testing::StartsWith(e.family));
        EXPECT_EQ(found->border_left, e.border_left);
        EXPECT_EQ(found->border_top, e.border_top);
        EXPECT_EQ(found->decoration, e.decoration);
        EXPECT_EQ(found->vertical, e.vertical);
    }
}

TEST(Html4Browser, TextIsDrawnWithTheDecorationsOfItsRunAndNoOthers) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    const kit::bytes document = dropped_decorations_word();
    const std::string dom = browser_dom(converted(document, {"-T", "HTML4"}), decoration_report);
    const std::string drawn = drawn_decorations(report_of(dom));
    ASSERT_FALSE(drawn.empty()) << dom;
    EXPECT_EQ(drawn, document_decorations(document));
}
