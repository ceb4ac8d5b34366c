// Word documents of the shapes that the benchmark measures and the memory
// tests bound: long paragraphs of prose with four runs each, and short
// paragraphs with layouts, bullets, styles and runs of varied formats.
#include <string>
#include <vector>

#include "kit_word.h"

namespace kit {

namespace {

const char *const words[] = {"the",    "garden", "roses",  "came",   "through", "frost",
                             "better", "than",   "we",     "dared",  "hope",    "apples",
                             "quince", "jelly",  "orchard", "lane",  "seed",    "catalogue"};

// A paragraph of about length bytes of words, the same on every run.
std::string prose(size_t length, unsigned &seed) {
    std::string text;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        if (!text.empty()) text += ' ';
        text += words[(seed >> 16) % (sizeof words / sizeof words[0])];
    }
    text += '.';
    return text;
}

// Adds the paragraph to the plan and its text, ended by a line end, to
// text_only; gives the characters it adds to the text, its end counted.
size_t add_paragraph(word_plan &plan, std::string text, paragraph_element_plan element,
                     std::string *text_only) {
    size_t characters = text.size() + 1;
    plan.layout->paragraphs.push_back(std::move(element));
    if (text_only) {
        *text_only += text;
        *text_only += '\n';
    }
    plan.texts.push_back(std::move(text));
    return characters;
}

unsigned next_random(unsigned &seed, unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
}

// The character formats that the runs of short paragraphs take.
std::vector<codes> run_formats() {
    std::vector<codes> formats(12);
    formats[1].bold();
    formats[2].italic();
    formats[3].underline();
    formats[4].bold().italic();
    formats[5].font_size(14);
    formats[6].text_color(0xC0, 0x20, 0x20);
    formats[7].font("Arial", 1);
    formats[8].strikethrough();
    formats[9].super_sub(1);
    formats[10].font("Courier New", 2).font_size(9);
    formats[11].background_color(0xFF, 0xFF, 0x80).bold();
    return formats;
}

// The paragraph layout codes of a short paragraph: one of a few
// justifications, indents and spacings, a bullet on about every fifth.
codes paragraph_codes(unsigned &seed) {
    codes codes;
    codes.horizontal_justify(static_cast<uint8_t>(next_random(seed, 4)));
    codes.indent_left(0.5 * next_random(seed, 4));
    if (next_random(seed, 3) == 0) codes.indent_first_line(0.64);
    codes.bottom_space(3.0 * next_random(seed, 3));
    if (next_random(seed, 5) == 0)
        codes.bullet(bullet_bytes(10, 0x95, true, color_bytes(0, 0, 0),
                                       font_bytes("Symbol", 3)));
    return codes;
}

}  // namespace

// A Word document of at least text_bytes of text, in paragraphs of about 700
// characters, each cut into four runs (bold, plain, italic, plain); the text
// alone, each paragraph ended by a line end, goes to text_only.
bytes word_of_long_paragraphs(size_t text_bytes, std::string *text_only) {
    word_plan plan;
    plan.texts.clear();
    plan.layout = layout_plan{};
    codes bold, italic;
    bold.bold();
    italic.italic().font_size(11);
    unsigned seed = 1;
    size_t text = 0;
    while (text < text_bytes) {
        std::string p = prose(700, seed);
        uint32_t n = static_cast<uint32_t>(p.size());
        paragraph_element_plan element{n + 1, 0, {}, 0, {}, std::nullopt};
        element.runs = {{20, bold, 0}, {n / 2 - 20, {}, 0}, {30, italic, 0}, {n - n / 2 - 29, {}, 0}};
        text += add_paragraph(plan, std::move(p), std::move(element), text_only);
    }
    return word_file(plan);
}

// A Word document of at least text_bytes of text, in paragraphs of 20 to 600
// characters, each with layout codes of its own, one of four styles and one
// to six runs of the formats above; the text alone goes to text_only.
bytes word_of_short_paragraphs(size_t text_bytes, std::string *text_only) {
    word_plan plan;
    plan.texts.clear();
    plan.layout = layout_plan{};
    style_plan heading{"Heading", style_built_in, 1, {}, {}};
    heading.character.bold().font_size(14);
    style_plan quote{"Quote", style_built_in, 0, {}, {}};
    quote.character.italic();
    quote.paragraph.indent_left(1.0).indent_right(1.0);
    style_plan note{"Note", style_built_in, 0, {}, {}};
    note.character.font_size(8);
    plan.styles = styles_with({heading, quote, note});
    const uint8_t styles[] = {0, 255, 254, 253};
    const std::vector<codes> formats = run_formats();
    unsigned seed = 7;
    size_t text = 0;
    while (text < text_bytes) {
        std::string p = prose(20 + next_random(seed, 581), seed);
        uint32_t n = static_cast<uint32_t>(p.size());
        paragraph_element_plan element{n + 1, 0, paragraph_codes(seed),
                                            styles[next_random(seed, 4)], {}, std::nullopt};
        uint32_t runs = 1 + next_random(seed, 6);
        if (runs > n) runs = n;
        uint32_t at = 0;
        for (uint32_t run = 0; run < runs; run++) {
            // The last run covers the rest of the text and its paragraph end.
            uint32_t length = run + 1 == runs ? n + 1 - at : n / runs;
            element.runs.push_back({length, formats[next_random(seed, formats.size())], 0});
            at += length;
        }
        text += add_paragraph(plan, std::move(p), std::move(element), text_only);
    }
    return word_file(plan);
}


}  // namespace kit
