// Word documents of the shapes that the benchmark measures and the memory
// tests bound: long paragraphs of prose with four runs each, short
// paragraphs with layouts, bullets, styles and runs of a dozen formats, and
// varied ones whose codes lists are drawn at random from every code, so that
// they hardly repeat.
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

// A random byte string of the given number of bytes.
bytes random_bytes(unsigned &seed, unsigned count) {
    bytes data;
    for (unsigned i = 0; i < count; i++)
        data.push_back(static_cast<uint8_t>(next_random(seed, 256)));
    return data;
}

// A stored length in twips or size in twentieths of a point.
bytes stored_i32(int32_t value) {
    return writer{}.i32(value).data;
}

const char *const font_names[] = {"Times New Roman", "Arial", "Courier New", "Symbol", "Garamond"};

bytes random_font(unsigned &seed) {
    const char *name = font_names[next_random(seed, 5)];
    return font_bytes(name, static_cast<uint8_t>(1 + next_random(seed, 3)));
}

// One paragraph layout code other than the tab codes, drawn from all of
// them, with a value from its whole valid range: lengths of up to 4 inches
// in twips, sizes of up to 36 points, any 24-bit colour, every border kind,
// bullets of any size, character, colour and font.
void add_random_paragraph_code(codes &c, unsigned &seed) {
    uint8_t id = static_cast<uint8_t>(1 + next_random(seed, 0x15));
    switch (id) {
    case 0x01:
        c.element(id, random_bytes(seed, 3));
        break;
    case 0x02: case 0x03: case 0x04: case 0x10:
        c.element(id, stored_i32(static_cast<int32_t>(next_random(seed, 5761))));
        break;
    case 0x05:
        c.element(id, {static_cast<uint8_t>(next_random(seed, 4))});
        break;
    case 0x06:
        c.element(id, {static_cast<uint8_t>(next_random(seed, 3))});
        break;
    case 0x07: case 0x09: case 0x0A:
        c.element(id, stored_i32(static_cast<int32_t>(next_random(seed, 721))));
        break;
    case 0x11: case 0x12: case 0x13: case 0x14: {
        writer border;
        border.u8(next_random(seed, 7)).i32(static_cast<int32_t>(next_random(seed, 121)));
        border.raw(random_bytes(seed, 3)).u8(next_random(seed, 2));
        c.element(id, border.data);
        break;
    }
    case 0x15:
        c.bullet(bullet_bytes(0.05 * (80 + next_random(seed, 641)),
                              static_cast<uint8_t>(0x20 + next_random(seed, 0xE0)),
                              next_random(seed, 2) == 1, random_bytes(seed, 3), random_font(seed)));
        break;
    default:  // the flags: 0x08 and 0x0B to 0x0F
        c.element(id, {static_cast<uint8_t>(next_random(seed, 2))});
        break;
    }
}

// A standard tab distance on about every third list, and one to four extra
// tabs of every kind.
void add_random_tabs(codes &c, unsigned &seed) {
    if (next_random(seed, 3) == 0)
        c.element(0x16, stored_i32(static_cast<int32_t>(360 + next_random(seed, 1081))));
    for (unsigned n = 1 + next_random(seed, 4); n > 0; n--) {
        writer t;
        t.i32(static_cast<int32_t>(next_random(seed, 11521))).u8(1 + next_random(seed, 3));
        c.element(0x17, t.data);
    }
}

// One character layout code drawn from all of them: any 24-bit colour, five
// fonts, eight sizes, the flags, and the codes that are skipped.
void add_random_character_code(codes &c, unsigned &seed) {
    static const int32_t sizes[] = {160, 180, 200, 220, 240, 280, 360, 480};
    uint8_t id = static_cast<uint8_t>(0x18 + next_random(seed, 13));
    switch (id) {
    case 0x19: case 0x1A:
        c.element(id, random_bytes(seed, 3));
        break;
    case 0x1C:
        c.element(id, stored_i32(sizes[next_random(seed, 8)]));
        break;
    case 0x1F:
        c.super_sub(static_cast<uint8_t>(next_random(seed, 3)));
        break;
    case 0x22:
        c.element(id, random_font(seed));
        break;
    case 0x18: case 0x1B: case 0x23:
        c.unknown_setting(id, static_cast<uint8_t>(next_random(seed, 256)));
        break;
    case 0x24:
        c.code_24(0);
        break;
    default:  // the flags: 0x1D, 0x1E, 0x20 and 0x21
        c.element(id, {static_cast<uint8_t>(next_random(seed, 2))});
        break;
    }
}

codes random_paragraph_codes(unsigned &seed, unsigned most) {
    codes c;
    for (unsigned n = next_random(seed, most + 1); n > 0; n--) add_random_paragraph_code(c, seed);
    return c;
}

codes random_character_codes(unsigned &seed, unsigned most) {
    codes c;
    for (unsigned n = next_random(seed, most + 1); n > 0; n--) add_random_character_code(c, seed);
    return c;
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


namespace {

// What tells the varied documents apart: the seed, the most runs of a
// paragraph and the share of paragraphs with tabs.
struct varied_shape {
    unsigned seed;
    unsigned most_runs;
    unsigned tabs_percent;
    bool european;  // text not all ASCII: see european_text
};

// Puts letters of a European text into the prose, one byte in a hundred
// from 0x80 to 0x9F (the quotes, dashes and ligatures of the character
// set) and three in a hundred from 0xA0 to 0xFF (the accented letters and
// signs), each byte drawn at random.
void european_text(std::string &text, unsigned &seed) {
    for (char &c : text) {
        unsigned draw = next_random(seed, 100);
        if (draw == 0)
            c = static_cast<char>(0x80 + next_random(seed, 0x20));
        else if (draw < 4)
            c = static_cast<char>(0xA0 + next_random(seed, 0x60));
    }
}

bytes varied_paragraphs(size_t text_bytes, std::string *text_only, varied_shape shape) {
    word_plan plan;
    plan.texts.clear();
    plan.layout = layout_plan{};
    unsigned seed = shape.seed;
    std::vector<style_plan> named;
    for (const char *name : {"Heading", "Quote", "Note", "Address", "Signature"}) {
        named.push_back({name, style_built_in, 0, random_character_codes(seed, 2),
                         random_paragraph_codes(seed, 2)});
    }
    plan.styles = styles_with(named);
    const uint8_t styles[] = {0, 255, 254, 253, 252, 251};
    for (uint32_t id = 1; id <= 8; id++) {
        plan.layout->types.push_back({id, random_paragraph_codes(seed, 4),
                                      styles[next_random(seed, 6)],
                                      random_character_codes(seed, 3)});
    }
    plan.page.header = header_with({"Garden notes"});
    plan.page.footer = header_with({"The orchard lane"}, 0);
    size_t text = 0;
    while (text < text_bytes) {
        std::string p = prose(20 + next_random(seed, 581), seed);
        if (shape.european) european_text(p, seed);
        uint32_t n = static_cast<uint32_t>(p.size());
        paragraph_element_plan element{n + 1, 0, {}, 0, {}, std::nullopt};
        if (next_random(seed, 100) < 12) {
            element.type = static_cast<uint8_t>(1 + next_random(seed, 8));
            text += add_paragraph(plan, std::move(p), std::move(element), text_only);
            continue;
        }
        element.paragraph = random_paragraph_codes(seed, 4);
        if (next_random(seed, 100) < shape.tabs_percent) add_random_tabs(element.paragraph, seed);
        element.style = styles[next_random(seed, 6)];
        uint32_t runs = 1 + next_random(seed, shape.most_runs);
        if (runs > n) runs = n;
        uint32_t at = 0;
        for (uint32_t run = 0; run < runs; run++) {
            // The last run covers the rest of the text and its paragraph end;
            // about one run in twenty before it is of length 0.
            uint32_t length = run + 1 == runs ? n + 1 - at
                              : next_random(seed, 20) == 0 ? 0
                                                           : n / runs;
            uint8_t type = next_random(seed, 20) == 0 ? 1 : 0;
            element.runs.push_back({length, random_character_codes(seed, 3), type});
            at += length;
        }
        text += add_paragraph(plan, std::move(p), std::move(element), text_only);
    }
    return word_file(plan);
}

}  // namespace

// A Word document of at least text_bytes of text whose layouts hardly
// repeat, as in a document formatted by hand: paragraphs of 20 to 600
// characters, each with 0 to 4 paragraph codes drawn from every code (about
// 15 % with tabs too) and one of six styles, or (about 12 %) one of eight
// paragraph types unchanged; 1 to 6 runs of 0 to 3 character codes each,
// about 5 % of them objects and some of length 0; five named styles, a
// header and a footer. The text alone goes to text_only.
bytes word_of_varied_paragraphs(size_t text_bytes, std::string *text_only) {
    return varied_paragraphs(text_bytes, text_only, {11, 6, 15, false});
}

// The same drawn from another seed, with 1 to 12 runs a paragraph and tabs
// in about 40 % of the paragraphs.
bytes word_of_dense_varied_paragraphs(size_t text_bytes, std::string *text_only) {
    return varied_paragraphs(text_bytes, text_only, {23, 12, 40, false});
}

// Varied paragraphs from a third seed whose text is not all ASCII: one
// byte in a hundred from 0x80 to 0x9F and three from 0xA0 to 0xFF.
bytes word_of_european_paragraphs(size_t text_bytes, std::string *text_only) {
    return varied_paragraphs(text_bytes, text_only, {37, 6, 15, true});
}

}  // namespace kit
