// The shipped sample document: a short Word letter with a page header and
// footer, two named styles, bulleted items and character runs.
#include "kit_word.h"

namespace kit {

namespace {

// Kept in this file's unnamed namespace with the same shape as the kit's formatted piece, so the
// letter needs no other header than kit_word.h.
struct piece {
    std::string text;
    codes character;
};

// A paragraph element in the given style whose runs are the pieces; the last
// run also covers the paragraph's end.
paragraph_element_plan styled_paragraph(const std::vector<piece> &pieces, uint8_t style,
                                        codes paragraph = {}) {
    // The length starts at 1 for the paragraph's end, and each piece adds its text.
    paragraph_element_plan element{1, 0, std::move(paragraph), style, {}, std::nullopt};
    for (const piece &p : pieces) {
        element.length += static_cast<uint32_t>(p.text.size());
        element.runs.push_back({static_cast<uint32_t>(p.text.size()), p.character, 0});
    }
    // The last run also covers the paragraph's end; pieces must not be empty, since back() is
    // used.
    element.runs.back().length += 1;
    return element;
}

}  // namespace

bytes sample_letter() {
    const uint8_t heading = 255;
    const uint8_t item = 254;
    codes bold;
    bold.bold();
    codes italic;
    italic.italic();
    codes right;
    right.horizontal_justify(2);

    // Each entry holds the pieces, then the style number (0 for normal) and the paragraph codes.
    std::vector<std::pair<std::vector<piece>, std::pair<uint8_t, codes>>> body = {
        {{{"Tavistock House, 12 Orchard Lane, Bath", {}}}, {0, right}},
        {{{"16 December 2026", {}}}, {0, right}},
        {{{"Dear Mrs Rowe,", {}}}, {0, {}}},
        {{{"Thank you", bold},
          {" for your letter and for the kind words about the garden. The roses came "
           "through the frost ",
           {}},
          {"far", italic},
          {" better than we dared hope.", {}}},
         {0, {}}},
        {{{"For Saturday", {}}}, {heading, {}}},
        {{{"a basket of early apples", {}}}, {item, {}}},
        {{{"the seed catalogue you asked about", {}}}, {item, {}}},
        {{{"two jars of quince jelly", {}}}, {item, {}}},
        {{{"We look forward to seeing you at ten o\x92" "clock.", {}}}, {0, {}}},
        {{{"Yours sincerely,", {}}}, {0, {}}},
        {{{"Margaret Tavistock", italic}}, {0, {}}},
    };

    word_plan letter;
    // Texts and layout start empty, so the plan holds only the paragraphs below.
    letter.texts.clear();
    letter.layout = layout_plan{};
    // Texts and layout paragraphs are pushed in the same step, so index i of each refers to the
    // same paragraph.
    for (const auto &[pieces, style] : body) {
        std::string text;
        for (const piece &p : pieces) text += p.text;
        letter.texts.push_back(text);
        letter.layout->paragraphs.push_back(styled_paragraph(pieces, style.first, style.second));
    }

    style_plan heading_style{"Heading 1", style_built_in, 1, {}, {}};
    heading_style.character.bold().font_size(14);
    heading_style.paragraph.top_space(6).bottom_space(3);
    style_plan item_style{"Bulleted item", style_removable, 0, {}, {}};
    item_style.paragraph.indent_left(0.6).bullet(
        bullet_bytes(10, 0x95, true, color_bytes(0, 0, 0), font_bytes("Symbol", 1)));
    // styles_with numbers the styles in order, so the heading must come first to get 255 and the
    // item second to get 254, matching the constants above.
    letter.styles = styles_with({heading_style, item_style});
    letter.styles.normal_character.font("Times New Roman", 3).font_size(11);

    letter.page.header = header_with({"Tavistock & Sons \x96 Market Gardeners"});
    letter.page.footer = header_with({"Orchard Lane, Bath"});
    return word_file(letter);
}

}  // namespace kit
