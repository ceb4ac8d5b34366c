// A Word document that uses every property the text writers translate, for
// whole-output tests and for reading the pages in a browser: named styles
// (some with names that make odd class names), every character attribute in
// runs, alignments, indents, spacing, bullets, borders of several kinds, a page
// header for a title, markup characters and runs of blanks in the text.
#include "kit_formatted.h"

namespace kit {

namespace {

codes with_bold() {
    codes c;
    c.bold();
    return c;
}

}  // namespace

bytes every_property_word() {
    // Styles by number: 255 is the first of the list, 254 the second, ...
    style_plan heading{"Heading 1", style_built_in, 1, {}, {}};
    heading.character.bold().font_size(16);
    heading.paragraph.horizontal_justify(1).top_space(12).bottom_space(6);
    style_plan quote{"Quote", style_removable, 0, {}, {}};
    quote.character.italic().text_color(0, 0, 0x80).background_color(0xff, 0xff, 0xe0);
    quote.paragraph.indent_left(1).indent_right(1);
    style_plan code{"Code", style_removable, 0, {}, {}};
    code.character.font("Courier New", 2).font_size(9);
    code.paragraph.linespacing(12).linespacing_exact();
    style_plan boxed{"Boxed", style_removable, 0, {}, {}};
    boxed.paragraph.left_border(border_bytes(1, 20, color_bytes(255, 0, 0)))
        .right_border(border_bytes(2, 40, color_bytes(0, 0, 0)))
        .top_border(border_bytes(1, 5, color_bytes(0, 0, 255)))  // thinner than a pixel
        .bottom_border(border_bytes(3, 1, color_bytes(0, 0, 0)));
    style_plan second{"2nd level", style_removable, 2, {}, {}};
    second.character.underline();
    style_plan again{"Heading-1", style_removable, 0, {}, {}};
    again.character.bold();
    style_plan item{"Item", style_removable, 0, {}, {}};
    item.paragraph.indent_left(1).indent_first_line(0.5).bullet(
        bullet_bytes(12, 0x95, true, color_bytes(255, 0, 0), font_bytes("Symbol", 1)));

    codes bold = with_bold(), italic, underline, strike, super, sub, red, yellow, large, arial,
          compressed, green;
    italic.italic();
    underline.underline();
    strike.strikethrough();
    super.super_sub(1);
    sub.super_sub(2);
    red.text_color(255, 0, 0);
    yellow.background_color(255, 255, 0);
    large.font_size(14);
    arial.font("Arial", 1);
    compressed.font("Courier (compressed)", 2);
    green = with_bold();
    green.text_color(0, 0x80, 0);
    codes right, full;
    right.horizontal_justify(2);
    full.horizontal_justify(3);

    const std::vector<formatted_paragraph> body = {
        {{{"Every property", {}}}, {}, 255},
        {{{"Plain, ", {}}, {"bold", bold}, {", ", {}}, {"italic", italic}, {", ", {}},
          {"underlined", underline}, {", ", {}}, {"struck", strike}, {", x", {}}, {"2", super},
          {" and H", {}}, {"2", sub}, {"O, ", {}}, {"red", red}, {" on ", {}}, {"yellow", yellow},
          {", ", {}}, {"large", large}, {", ", {}}, {"Arial", arial}, {" and ", {}},
          {"compressed", compressed}, {".", {}}},
         {},
         0},
        {{{"Markup stays text: <b>bold?</b> & \"quotes\" > and three   blanks.", {}}}, {}, 0},
        {{{"A quoted line, set right.", {}}}, right, 254},
        {{{"int main() { return 0; }", {}}}, {}, 253},
        {{{"Boxed in four borders.", {}}}, {}, 252},
        {{{"Underlined by its style.", {}}}, {}, 251},
        {{{"A second heading class.", {}}}, {}, 250},
        {{{"First item", {}}}, {}, 249},
        {{{"Second item", {}}}, {}, 249},
        {{{"", {}}}, {}, 0},
        {{{"Line one\x07line two\tafter a tab.", {}}}, {}, 0},
        {{{"Full justification is written as the left.", {}}}, full, 0},
        {{{"Back", bold}, {" and forth ", green}, {"and back.", bold}}, {}, 0},
        {{{"Caf\xe9 cr\xe8me, \x93quoted\x94\x85", {}}}, {}, 0},
    };
    word_plan plan = formatted_word(body, {heading, quote, code, boxed, second, again, item});
    plan.styles.normal_character.font("Times New Roman", 3).font_size(11);
    plan.styles.normal_paragraph.paragraph_background(0xff, 0xff, 0xf0);
    plan.page.header = header_with({"Every property & <more>", "second header line"});
    plan.page.footer = header_with({"Footer line"});
    return word_file(plan);
}

}  // namespace kit
