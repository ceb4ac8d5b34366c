// The test kit's formatted documents: Word and TextEd files whose paragraphs
// are written as pieces of text with a character layout each, with their own
// paragraph codes and style, so that a writer test states in a few lines
// which runs, bullets and styles a document has. And documents made at
// random from a seed, for tests that every document converts soundly.
//
// API (namespace kit, on top of kit_word.h):
//   piece{text, character}        a run of the paragraph: its text and layout codes
//   formatted_paragraph           pieces (the text is their concatenation; the last
//                                 run also covers the paragraph's end), paragraph
//                                 codes, style number (Word only)
//   plain(text) / bulleted(text)  a paragraph of one plain piece, without or with a bullet
//   bullet_on()                   paragraph codes of a shown bullet
//   formatted_word(paragraphs, styles)   a Word plan; styles_with(styles) numbers them
//                                 255, 254, ... in order
//   formatted_texted(paragraphs)  a TextEd plan (styles play no part)
//   every_byte_text()             the bytes 1 to 255 but 6, each followed by a blank
//   random_word(seed)             a Word plan of random texts, runs (some of lengths that do
//                                 not fit the text), bullets, styles and page header
//   every_property_word()         a Word file of every property the text writers translate
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit_word.h"

namespace kit {

struct piece {
    std::string text;
    codes character;
};

struct formatted_paragraph {
    std::vector<piece> pieces;
    codes paragraph;
    uint8_t style = 0;
};

codes bullet_on();
formatted_paragraph plain(const std::string &text, uint8_t style = 0);
formatted_paragraph bulleted(const std::string &text);

word_plan formatted_word(const std::vector<formatted_paragraph> &paragraphs,
                         std::vector<style_plan> styles = {});
texted_file_plan formatted_texted(const std::vector<formatted_paragraph> &paragraphs);

std::string every_byte_text();

// The styles of random_word: outline levels 0 to 6 and -1, and the two
// quotation styles (only the lower-case one names an environment).
std::vector<style_plan> random_word_styles();
word_plan random_word(uint32_t seed);

// A Word document that uses every property the text writers translate:
// named styles (with names that make odd class names), every character
// attribute in runs, alignments, indents, spacing, bullets, borders of
// several kinds, a page header for a title, markup characters and blanks.
bytes every_property_word();

}  // namespace kit
