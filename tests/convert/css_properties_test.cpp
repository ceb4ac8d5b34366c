// The CSS properties of the HTML 4.0 writer: layouts written in full and
// against a base, the comparators, the generic font families, the hanging
// indent of a bulleted paragraph, borders, and the valid forms written where
// the plain arithmetic or a font name would give invalid CSS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "css_properties.h"
#include "stream_text.h"

namespace {

using character_ptr = std::unique_ptr<character_layout, decltype(&free_character_layout)>;
using paragraph_ptr = std::unique_ptr<paragraph_layout, decltype(&free_paragraph_layout)>;

// Each layout is handed to a unique_ptr whose deleter is free_character_layout
// (free_paragraph_layout for paragraphs), so every test case releases its layouts when it leaves
// scope, even after a failed assertion.
character_ptr default_character() {
    return {new_default_character_layout(), free_character_layout};
}
paragraph_ptr default_paragraph() {
    return {new_default_paragraph_layout(), free_paragraph_layout};
}

// The old name is released with free and replaced by a strdup copy, so the record keeps holding a
// heap string that free can release later, as the last font test does by hand.
void rename_font(font *f, const char *name) {
    free(f->name);
    f->name = strdup(name);
}

// What a writing routine wrote.
std::string written(const std::function<void(FILE *)> &write) {
    return written_to_stream(write);
}

// A null base makes the writer list every property; with a base, only the properties that differ
// from it are written.
std::string character_css(const character_layout *base, const character_layout *layout) {
    return written([&](FILE *out) { write_character_layout_css(out, base, layout); });
}
std::string paragraph_css(const paragraph_layout *base, const paragraph_layout *layout) {
    return written([&](FILE *out) { write_paragraph_layout_css(out, base, layout); });
}

}  // namespace

// The default character size comes out as 83.3% because 12 points count as 100%: 10 / 12 × 100 =
// 83.33, written with one decimal. The family lists the font name, then the generic family for
// that name, then the generic family for the screen font.
TEST(CssProperties, ACharacterLayoutWithoutBaseListsEveryProperty) {
    character_ptr layout = default_character();
    EXPECT_EQ(character_css(nullptr, layout.get()),
              "font-family:Times New Roman,serif,serif;font-size:83.3%;font-weight:normal;"
              "font-style:normal;color:#000000;background-color:#ffffff;"
              "vertical-align:baseline;text-decoration:none;");
    paragraph_ptr paragraph = default_paragraph();
    EXPECT_EQ(paragraph_css(nullptr, paragraph.get()),
              "margin-top:0.0pt;margin-right:0.00cm;margin-bottom:0.0pt;margin-left:0.00cm;"
              "text-indent:0.00cm;text-align:left;line-height:normal;border-left-style:none;"
              "border-right-style:none;border-top-style:none;border-bottom-style:none;");
}

// Two fresh defaults are equal, so both writers emit nothing and both comparators report 0.
TEST(CssProperties, AgainstAnEqualBaseNothingIsWritten) {
    character_ptr a = default_character(), b = default_character();
    paragraph_ptr p = default_paragraph(), q = default_paragraph();
    EXPECT_EQ(character_css(a.get(), b.get()), "");
    EXPECT_EQ(paragraph_css(p.get(), q.get()), "");
    EXPECT_EQ(compare_css_character_layouts(a.get(), b.get()), 0);
    EXPECT_EQ(compare_css_paragraph_layouts(p.get(), q.get()), 0);
}

// Each case changes one property of a fresh default layout. The comparator must then report 1, and
// only that property's declaration may be written.
TEST(CssProperties, EachCharacterPropertyAgainstTheBase) {
    const struct {
        const char *what;
        std::function<void(character_layout *)> change;
        std::string css;
    } cases[] = {
        {"font name", [](character_layout *l) { rename_font(l->font, "Arial"); },
         "font-family:Arial,sans-serif,serif;"},
        {"screen font", [](character_layout *l) { l->font->screen_font = 2; },
         "font-family:Times New Roman,serif,monospace;"},
        {"size: 12 points are a browser's own size", [](character_layout *l) { l->font_size = 12; },
         "font-size:100.0%;"},
        {"bold", [](character_layout *l) { l->bold = 1; }, "font-weight:bold;"},
        {"italic", [](character_layout *l) { l->italic = 1; }, "font-style:italic;"},
        {"colour", [](character_layout *l) { l->color->green = 0xab; }, "color:#00ab00;"},
        {"background", [](character_layout *l) { l->background_color->blue = 0; },
         "background-color:#ffff00;"},
        {"superscript", [](character_layout *l) { l->super_sub = 1; }, "vertical-align:super;"},
        {"subscript", [](character_layout *l) { l->super_sub = 2; }, "vertical-align:sub;"},
        {"underline", [](character_layout *l) { l->underline = 1; },
         "text-decoration:underline;"},
        {"strikethrough alone leaves a blank", [](character_layout *l) { l->strikethrough = 1; },
         "text-decoration:line-through ;"},
        {"both lines",
         [](character_layout *l) { l->strikethrough = l->underline = 1; },
         "text-decoration:line-through underline;"},
        {"a negative size is no size", [](character_layout *l) { l->font_size = -4; },
         "font-size:0.0%;"},
        {"a huge size stays a plain number", [](character_layout *l) { l->font_size = 1e8f; },
         "font-size:833333333.3%;"},
        {"the largest size, whose text is long",
         [](character_layout *l) { l->font_size = 3.40282347e38f; },
         "font-size:2835686221987740498430868195704307712000.0%;"},
        {"a size written before, after others", [](character_layout *l) { l->font_size = 12; },
         "font-size:100.0%;"},
    };
    // Sizes follow font_size / 12 × 100 with one decimal: 1e8 gives 833333333.3%, and the largest
    // float gives a 40-digit integer part that must be written in full. Negative sizes are clamped
    // to 0.0%.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        character_ptr base = default_character(), layout = default_character();
        c.change(layout.get());
        EXPECT_EQ(compare_css_character_layouts(base.get(), layout.get()), 1);
        EXPECT_EQ(character_css(base.get(), layout.get()), c.css);
    }
}

// Top and bottom margins are written in points with one decimal, and left and right margins in
// centimetres with two. A left indent also brings its text-indent along.
TEST(CssProperties, EachParagraphPropertyAgainstTheBase) {
    const struct {
        const char *what;
        std::function<void(paragraph_layout *)> change;
        std::string css;
        int differs;  // what compare_css_paragraph_layouts reports
    } cases[] = {
        {"space above", [](paragraph_layout *l) { l->top_space = 6; }, "margin-top:6.0pt;", 1},
        {"right indent", [](paragraph_layout *l) { l->indent_right = 1.25f; },
         "margin-right:1.25cm;", 1},
        {"space below", [](paragraph_layout *l) { l->bottom_space = -3; },
         "margin-bottom:-3.0pt;", 1},
        {"left indent", [](paragraph_layout *l) { l->indent_left = 2; },
         "margin-left:2.00cm;text-indent:0.00cm;", 1},
        {"justification", [](paragraph_layout *l) { l->horizontal_justify = 3; },
         "text-align:justify;", 1},
        {"exact line spacing", [](paragraph_layout *l) { l->linespacing_exact = 1, l->linespacing = 14; },
         "line-height:14.0pt;", 1},
        {"a negative exact line spacing is none",
         [](paragraph_layout *l) { l->linespacing_exact = 1, l->linespacing = -2; },
         "line-height:0.0pt;", 1},
        {"line spacing alone writes nothing", [](paragraph_layout *l) { l->linespacing = 30; },
         "", 0},
        {"the bullet is no paragraph difference but moves the indents",
         [](paragraph_layout *l) { l->bullet->on = 1; },
         "margin-left:0.00cm;text-indent:0.00cm;", 0},
        {"a border", [](paragraph_layout *l) { l->top_border->kind = 3; },
         "border-top-style:dotted;border-top-width:1px;", 1},
    };
    // The differs field separates what the comparator sees from what the writer emits. Line
    // spacing without the exact flag writes nothing and compares equal. A bullet compares equal
    // too, yet it still rewrites margin-left and text-indent.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        paragraph_ptr base = default_paragraph(), layout = default_paragraph();
        c.change(layout.get());
        EXPECT_EQ(compare_css_paragraph_layouts(base.get(), layout.get()), c.differs);
        EXPECT_EQ(paragraph_css(base.get(), layout.get()), c.css);
    }
}

// Only a bullet that is on, with its indent flag set and a positive first-line indent, hangs. With
// a left indent of 2.0 and a first-line indent of 0.5, the margin becomes 2.50cm and the
// text-indent 1.50cm. A zero or negative first-line indent, or a cleared flag, leaves the margin
// at 2.00cm and the text-indent at the first-line indent. HasSubstr is used because a null base
// writes every other property too.
TEST(CssProperties, AnIndentedBulletHangsWhenTheFirstLineIsIndented) {
    const struct {
        bool on, indent;
        float first;
        std::string css;
    } cases[] = {
        {true, true, 0.5f, "margin-left:2.50cm;text-indent:1.50cm;"},
        {true, true, 0.0f, "margin-left:2.00cm;text-indent:0.00cm;"},
        {true, true, -0.5f, "margin-left:2.00cm;text-indent:-0.50cm;"},
        {true, false, 0.5f, "margin-left:2.00cm;text-indent:0.50cm;"},
        {false, true, 0.5f, "margin-left:2.00cm;text-indent:0.50cm;"},
    };
    for (const auto &c : cases) {
        paragraph_ptr layout = default_paragraph();
        layout->bullet->on = c.on;
        layout->bullet->indent = c.indent;
        layout->indent_left = 2.0f;
        layout->indent_first_line = c.first;
        EXPECT_THAT(paragraph_css(nullptr, layout.get()), testing::HasSubstr(c.css));
    }
}

// Solid and double widths are thickness / 10 − 1, clamped at zero: 20 gives 1px, 40 gives 3px, and
// 5 would give −0.5, so 0px is written. The dashed and dotted kinds (4, 5, 6) always give 1px,
// whatever the thickness. A colour is written only when it differs from #000000, and kind 0 writes
// just the style none.
TEST(CssProperties, Borders) {
    const struct {
        uint8_t kind;
        float thickness;
        color c;
        std::string css;
    } cases[] = {
        {1, 20, {0, 0, 0}, "border-left-style:solid;border-left-width:1px;"},
        {1, 10, {0, 0, 0}, "border-left-style:solid;border-left-width:0px;"},
        {2, 40, {255, 0, 0},
         "border-left-style:double;border-left-color:#ff0000;border-left-width:3px;"},
        // Thinner than the arithmetic allows: no width, not a negative one.
        {1, 5, {0, 0, 0}, "border-left-style:solid;border-left-width:0px;"},
        {2, 0, {0, 0, 0}, "border-left-style:double;border-left-width:0px;"},
        {4, 90, {0, 0, 0}, "border-left-style:dashed;border-left-width:1px;"},
        {5, 1, {0, 0, 0}, "border-left-style:dashed;border-left-width:1px;"},
        {6, 1, {1, 1, 1}, "border-left-style:dotted;border-left-color:#010101;border-left-width:1px;"},
        {0, 50, {9, 9, 9}, "border-left-style:none;"},
    };
    for (const auto &c : cases) {
        color col = c.c;
        // The border refers to a local copy of the case's colour, because it stores a pointer to a
        // color.
        border b{c.kind, c.thickness, &col};
        EXPECT_EQ(written([&](FILE *out) { write_border_css(out, "left", nullptr, &b); }), c.css)
            << static_cast<int>(c.kind) << " " << c.thickness;
        // A border compared against itself as base writes nothing at all.
        EXPECT_EQ(written([&](FILE *out) { write_border_css(out, "left", &b, &b); }), "");
    }
    {
        // The widest number there is, for a side named as the four sides are
        // and for one whose name takes more room than theirs.
        color red{255, 0, 0};
        // With the largest float, the width becomes a 38-digit number of pixels.
        border widest{2, std::numeric_limits<float>::max(), &red};
        char number[400];
        // The expected width repeats the writer's arithmetic in double precision, printed with no
        // decimals, so the expected text does not depend on hand-written digits.
        snprintf(number, sizeof number, "%.0f", widest.thickness / 10.0 - 1.0);
        for (const std::string &side : {std::string("bottom"), std::string(300, 'x')}) {
            const std::string css = "border-" + side + "-style:double;border-" + side +
                                    "-color:#ff0000;border-" + side + "-width:" + number + "px;";
            EXPECT_EQ(written([&](FILE *out) {
                          write_border_css(out, side.c_str(), nullptr, &widest);
                      }),
                      css);
        }
    }
    // Thicknesses 20 and 21 both print as 1px (21 / 10 − 1 = 1.1), yet the comparator reports them
    // as different. It therefore compares the raw fields, not the written CSS.
    color black{0, 0, 0}, grey{1, 1, 1};
    border a{1, 20, &black}, b{1, 20, &grey}, thicker{1, 21, &black}, other{2, 20, &black};
    EXPECT_EQ(compare_css_borders(nullptr, &a), 1);
    EXPECT_EQ(compare_css_borders(&a, &a), 0);
    EXPECT_EQ(compare_css_borders(&a, &b), 1);
    EXPECT_EQ(compare_css_borders(&a, &thicker), 1);
    EXPECT_EQ(compare_css_borders(&a, &other), 1);
}

// Names are matched exactly and case-sensitively: "courier new" and "Arial " fall back to serif,
// as does an empty name. Screen fonts 0 to 4 map through a fixed table, and an out-of-range value
// such as 255 also falls back to serif.
TEST(CssProperties, GenericFamiliesByNameAndScreenFont) {
    EXPECT_STREQ(get_css_family_by_font_name("Courier New"), "monospace");
    EXPECT_STREQ(get_css_family_by_font_name("courier new"), "serif");
    EXPECT_STREQ(get_css_family_by_font_name("Letter Gothic"), "monospace");
    EXPECT_STREQ(get_css_family_by_font_name("Courier (expanded)"), "monospace");
    EXPECT_STREQ(get_css_family_by_font_name("Swiss"), "monospace");
    EXPECT_STREQ(get_css_family_by_font_name("Arial"), "sans-serif");
    EXPECT_STREQ(get_css_family_by_font_name("Sans Serif"), "sans-serif");
    EXPECT_STREQ(get_css_family_by_font_name("Arial "), "serif");
    EXPECT_STREQ(get_css_family_by_font_name(""), "serif");
    const char *by_screen_font[] = {"serif", "sans-serif", "monospace", "serif", "serif"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(get_css_family_by_screen_font(i), by_screen_font[i]);
    EXPECT_STREQ(get_css_family_by_screen_font(255), "serif");
}

// Names made of single-spaced words that do not start with a digit or hyphen are written bare;
// high bytes such as those of "\xc9t\xe9" stay bare as well. A name that is a generic keyword in
// any letter case, that starts with inherit, or that has stray spaces is written in single quotes.
// Inside the quotes, a quote, angle bracket, backslash, ampersand, newline or a byte like 0x81
// becomes a CSS hex escape followed by a space, as in \22 for a double quote.
TEST(CssProperties, FontNamesThatCannotStandUnquotedAreWrittenAsStrings) {
    const struct {
        const char *name;
        std::string family;
    } cases[] = {
        {"Times New Roman", "Times New Roman"},
        {"Sans Serif", "Sans Serif"},
        {"Letter_Gothic-2", "Letter_Gothic-2"},
        {"\xc9t\xe9", "\xc9t\xe9"},
        {"Courier (compressed)", "'Courier (compressed)'"},
        {"", "''"},
        {"serif", "'serif'"},
        {"Monospace", "'Monospace'"},
        {"Inherit Me", "'Inherit Me'"},
        {"2nd Font", "'2nd Font'"},
        {"-x", "'-x'"},
        {"Arial  Black", "'Arial  Black'"},
        {" Arial", "' Arial'"},
        {"Arial ", "'Arial '"},
        {"Say \"hi\"", "'Say \\22 hi\\22 '"},
        {"a</STYLE><b>", "'a\\3c /STYLE\\3e \\3c b\\3e '"},
        {"x;color:red", "'x;color:red'"},
        {"back\\slash & 'q'", "'back\\5c slash \\26  \\27 q\\27 '"},
        {"line\nend\x81", "'line\\a end\\81 '"},
    };
    for (const auto &c : cases) {
        // Screen font 3 supplies the final serif. The name is borrowed from the string literal and
        // is never freed here.
        font f{const_cast<char *>(c.name), 3};
        // The middle family is computed from the raw name, so quoting a name never changes its
        // generic family.
        EXPECT_EQ(written([&](FILE *out) { write_css_font_family(out, &f); }),
                  "font-family:" + c.family + "," + get_css_family_by_font_name(c.name) + ",serif;")
            << c.name;
    }
}

// The family text is kept by the font record it was made for; a record
// whose name or screen font is no longer what it was (one freed and taken
// again by another document's font) gets a text of its own.
TEST(CssProperties, AFontRecordThatChangesGetsTheFamilyOfWhatItIsNow) {
    // The name is strdup'd so that rename_font can free it later.
    font f{strdup("Arial"), 1};
    const auto family = [&] { return written([&](FILE *out) { write_css_font_family(out, &f); }); };
    EXPECT_EQ(family(), "font-family:Arial,sans-serif,sans-serif;");
    // A second call on an unchanged record must give the same text as the first.
    EXPECT_EQ(family(), "font-family:Arial,sans-serif,sans-serif;");
    // Changing the name alone changes the first two parts. Changing the screen font alone changes
    // only the last part.
    rename_font(&f, "Courier");
    EXPECT_EQ(family(), "font-family:Courier,monospace,sans-serif;");
    f.screen_font = 2;
    EXPECT_EQ(family(), "font-family:Courier,monospace,monospace;");
    rename_font(&f, "Arial");
    EXPECT_EQ(family(), "font-family:Arial,sans-serif,monospace;");
    free(f.name);
}

TEST(HtmlMarkup, ColoursAreSevenCharactersOfLowerCaseHexadecimal) {
    for (int byte = 0; byte < 256; byte++) {
        for (int channel = 0; channel < 3; channel++) {
            // The channel under test runs through all 256 values, while the other two hold 255 −
            // byte, 7 or 0xa0. A swapped channel, a digit written in upper case, or a missing
            // leading zero would therefore show up.
            const uint8_t parts[3] = {static_cast<uint8_t>(channel == 0 ? byte : 255 - byte),
                                      static_cast<uint8_t>(channel == 1 ? byte : 7),
                                      static_cast<uint8_t>(channel == 2 ? byte : 0xa0)};
            const color c{parts[0], parts[1], parts[2]};
            char expected[8];
            snprintf(expected, sizeof expected, "#%02x%02x%02x", parts[0], parts[1], parts[2]);
            // The dash filling reveals any of the seven places left unwritten. The terminating NUL
            // at index 7 lets the last check see whether it was overwritten.
            char made[8] = "-------";
            // make_html_color returns the end of what it wrote, which must sit exactly seven
            // characters past the start.
            ASSERT_EQ(make_html_color(made, &c), made + 7);
            EXPECT_EQ(std::string(made, 7), expected) << byte << " " << channel;
            EXPECT_EQ(made[7], '\0');  // nothing written past the seven
        }
    }
}
