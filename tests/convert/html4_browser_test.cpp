// An HTML 4.0 page in a real browser engine (Debian's headless Chromium):
// the computed styles of the styled paragraphs and runs of the kit's
// document of every property, against the layouts that the document gives
// them. Sizes: the page's 16 pixels stand for 10 points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "html_test_support.h"
#include "run_program.h"
#include "temp_files.h"

namespace {

const char chromium[] = "/usr/bin/chromium";

// Appended to the page: one line per P and SPAN element, in document order,
// of its first twelve characters (letters and digits only) and its computed
// styles, put into the page for --dump-dom to show.
const char style_report[] = R"(<script>
var lines = [];
document.querySelectorAll("p, span").forEach(function (e) {
  var s = getComputedStyle(e);
  lines.push([e.tagName, e.textContent.slice(0, 12).replace(/[^A-Za-z0-9]/g, "_"), s.fontWeight,
              s.fontStyle, s.fontSize, s.color, s.textAlign, s.fontFamily.replace(/"/g, "'"),
              s.borderLeftWidth, s.borderTopWidth, s.textDecorationLine, s.verticalAlign].join("|"));
});
var pre = document.createElement("pre");
pre.id = "computed";
pre.textContent = lines.join("\n");
document.body.appendChild(pre);
</script>
)";

struct computed_style {
    std::string tag, text, weight, style, size, color, align, family, border_left, border_top,
        decoration, vertical;
};

std::vector<computed_style> computed_styles(const std::string &dom) {
    std::vector<computed_style> styles;
    const std::string start = "<pre id=\"computed\">";
    size_t from = dom.find(start);
    size_t to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos) return styles;
    std::istringstream lines(dom.substr(from + start.size(), to - from - start.size()));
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
    temporary_directory directory;
    const std::string page = directory.file("page.html");
    ASSERT_TRUE(write_file(page, converted(kit::every_property_word(), {"-T", "HTML4"}) + style_report));
    program_result r = run_program(
        {.path = chromium,
         .arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--user-data-dir=" + directory.file("profile"),
                       "--dump-dom", "file://" + page},
         .env = {"HOME=" + directory.path()},
         .timeout_ms = 90000});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<computed_style> styles = computed_styles(r.out);
    ASSERT_FALSE(styles.empty()) << r.out;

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
        EXPECT_NEAR(pixels(found->size), e.points * 1.6, 0.01);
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
