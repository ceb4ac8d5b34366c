// The test kit's formatted documents and its random documents.
#include "kit_formatted.h"

namespace kit {

namespace {

// Each element's length is the length of all piece texts plus one for the paragraph's end, and the
// last run takes that extra one so the run lengths add up to the element length. For pieces "ab"
// and "c" the element length is 4 and the runs are 2 and 2. A paragraph with no pieces gets length
// 1 and no runs. Unstyled plans get section type 0, no style bytes and style 0 throughout.
layout_plan formatted_layout(const std::vector<formatted_paragraph> &paragraphs, bool styled) {
    layout_plan plan;
    plan.section_type = styled ? 1 : 0;
    plan.style_bytes = styled;
    for (const formatted_paragraph &p : paragraphs) {
        paragraph_element_plan element;
        element.length = 1;
        element.paragraph = p.paragraph;
        element.style = styled ? p.style : 0;
        for (size_t i = 0; i < p.pieces.size(); i++) {
            uint32_t length = static_cast<uint32_t>(p.pieces[i].text.size());
            element.length += length;
            if (i + 1 == p.pieces.size()) length++;  // the paragraph's end
            element.runs.push_back({length, p.pieces[i].character, 0});
        }
        plan.paragraphs.push_back(element);
    }
    return plan;
}

// Gives one string per paragraph, in order, so that text i belongs to layout paragraph i.
std::vector<std::string> texts_of(const std::vector<formatted_paragraph> &paragraphs) {
    std::vector<std::string> texts;
    for (const formatted_paragraph &p : paragraphs) {
        std::string text;
        for (const piece &run : p.pieces) text += run.text;
        texts.push_back(text);
    }
    return texts;
}

// A small generator of its own, so that a seed gives the same document on
// every machine and library.
struct random_source {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Takes the remainder of the next value, so n must not be zero.
    uint32_t below(uint32_t n) { return next() % n; }
    bool one_in(uint32_t n) { return below(n) == 0; }
};

// Text bytes weighted towards what writers treat specially.
char random_byte(random_source &r) {
    static const std::string specials = "#$%&~^_{}\\[]*-,`'!?<>\"|;. ";
    // One draw in eight gives a special character, one a byte from 128 to 255, one a control or
    // break byte, and the other five a lower-case letter.
    switch (r.below(8)) {
    case 0: return specials[r.below(static_cast<uint32_t>(specials.size()))];
    case 1: return static_cast<char>(128 + r.below(128));
    case 2: {
        static const char breaks[] = {7, 8, 9, 16, ' ', 1, 31, 127};
        return breaks[r.below(sizeof breaks)];
    }
    default: return static_cast<char>('a' + r.below(26));
    }
}

// Each attribute is drawn on its own. Italic, bold and underline are set half the time to either 0
// or 1. Sizes run from 6 to 25, the red of a colour is random with blue full, and the font name
// holds braces, a backslash and a semicolon, with font numbers 1 to 3.
codes random_character(random_source &r) {
    codes c;
    if (r.one_in(2)) c.italic(static_cast<uint8_t>(r.below(2)));
    if (r.one_in(2)) c.bold(static_cast<uint8_t>(r.below(2)));
    if (r.one_in(2)) c.underline(static_cast<uint8_t>(r.below(2)));
    if (r.one_in(4)) c.font_size(6 + r.below(20));
    if (r.one_in(4)) c.text_color(static_cast<uint8_t>(r.below(256)), 0, 255);
    if (r.one_in(6)) c.super_sub(static_cast<uint8_t>(r.below(3)));
    if (r.one_in(6)) c.strikethrough();
    if (r.one_in(6)) c.font(r.one_in(2) ? "Arial" : "Courier {New}\\;", 1 + r.below(3));
    return c;
}

// Makes 0 to 4 pieces of 0 to 11 bytes each, so empty paragraphs and empty runs both occur.
// Justification is drawn after the bullet codes, so a paragraph can have both.
formatted_paragraph random_paragraph(random_source &r, uint8_t styles) {
    formatted_paragraph p;
    uint32_t pieces = r.below(5);
    for (uint32_t i = 0; i < pieces; i++) {
        piece run;
        uint32_t length = r.below(12);
        for (uint32_t j = 0; j < length; j++) run.text += random_byte(r);
        run.character = random_character(r);
        p.pieces.push_back(run);
    }
    if (r.one_in(3)) p.paragraph = bullet_on();
    if (r.one_in(4)) p.paragraph.horizontal_justify(static_cast<uint8_t>(r.below(4)));
    // Two paragraphs in three get a style. A first draw of 0 picks the normal style 0, otherwise a
    // second draw gives 255 down to 256 minus styles; with the nine random styles that is 255 to
    // 247.
    if (!r.one_in(3)) p.style = static_cast<uint8_t>(r.below(styles + 1) == 0 ? 0 : 255 - r.below(styles));
    return p;
}

}  // namespace

codes bullet_on() {
    codes c;
    c.bullet(bullet_bytes(10, 0x95, true, color_bytes(0, 0, 0), font_bytes("Symbol", 1)));
    return c;
}

formatted_paragraph plain(const std::string &text, uint8_t style) {
    return {{{text, {}}}, {}, style};
}

formatted_paragraph bulleted(const std::string &text) {
    return {{{text, {}}}, bullet_on(), 0};
}

// The layout is styled, so each paragraph keeps its style number, which must be one that
// styles_with gives to the listed styles or 0.
word_plan formatted_word(const std::vector<formatted_paragraph> &paragraphs,
                         std::vector<style_plan> styles) {
    word_plan plan;
    plan.texts = texts_of(paragraphs);
    plan.layout = formatted_layout(paragraphs, true);
    plan.styles = styles_with(std::move(styles));
    return plan;
}

// The layout is unstyled, so every paragraph's style number is dropped.
texted_file_plan formatted_texted(const std::vector<formatted_paragraph> &paragraphs) {
    texted_file_plan plan;
    plan.body.texts = texts_of(paragraphs);
    plan.body.layout = formatted_layout(paragraphs, false);
    return plan;
}

// Skips bytes 0 and 6, leaving 254 bytes and a text of 508 characters.
std::string every_byte_text() {
    std::string text;
    for (int byte = 1; byte < 256; byte++) {
        if (byte == 6) continue;
        text += static_cast<char>(byte);
        text += ' ';
    }
    return text;
}

std::vector<style_plan> random_word_styles() {
    codes italic;
    italic.italic();
    codes bold_underlined;
    bold_underlined.bold().underline();
    return {
        {"Heading 1", style_built_in, 1, italic, {}},
        {"Heading 2", style_built_in, 2, {}, {}},
        {"Heading 3", style_built_in, 3, bold_underlined, {}},
        {"Heading 4", style_built_in, 4, {}, {}},
        {"Heading 5", style_built_in, 5, italic, {}},
        {"Level 6", style_removable, 6, {}, {}},
        {"Level -1", style_removable, -1, {}, {}},
        {"quotation", style_removable, 0, italic, {}},
        {"Quotation", style_removable, 0, {}, {}},
    };
}

word_plan random_word(uint32_t seed) {
    // Multiplying by an odd constant and adding one spreads neighbouring seeds apart. Every later
    // draw depends on the order of the draws before it, so moving any of them changes every
    // document made from the same seed.
    random_source r{seed * 2654435761u + 1};
    std::vector<style_plan> styles = random_word_styles();
    std::vector<formatted_paragraph> paragraphs;
    // Between 1 and 12 paragraphs.
    uint32_t count = 1 + r.below(12);
    for (uint32_t i = 0; i < count; i++)
        paragraphs.push_back(random_paragraph(r, static_cast<uint8_t>(styles.size())));
    word_plan plan = formatted_word(paragraphs, std::move(styles));
    // Now and then runs whose lengths do not fit the text, which the parser
    // cuts or leaves short, and an object run.
    for (paragraph_element_plan &element : plan.layout->paragraphs) {
        // One paragraph in five gets every run rewritten, with a length from 0 to 15 and an object
        // type one time in four.
        if (!r.one_in(5)) continue;
        for (run_plan &run : element.runs) {
            run.length = r.below(16);
            run.type = r.one_in(4) ? 1 : 0;
        }
    }
    // Half of the documents get a page header whose lines hold a brace and a backslash.
    if (r.one_in(2)) plan.page.header = header_with({"Header {", "\\end{document}"});
    return plan;
}

}  // namespace kit
