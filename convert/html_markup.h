// What the HTML writers share of their character tables, and document text
// that they place inside markup of their own (a font name in a FACE
// attribute), written so that it can never end the attribute or open an
// element.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "character_table.h"
#include "text/layout_parts.h"

// The entries that the HTML tables have in common: the four markup
// characters as references, control bytes and 127 dropped, every other byte
// as it is. Each writer sets its own entries for 6 to 9 and 16 before these.
constexpr const char *html_text_entry(int byte) {
    switch (byte) {
    case 34: return "&quot;";
    case 38: return "&amp;";
    case 60: return "&lt;";
    case 62: return "&gt;";
    default: break;
    }
    if (byte < 32 || byte == 127) return "";
    return unchanged_byte(byte);
}

// Writes a colour as "#rrggbb" (lower-case hexadecimal digits) in pieces,
// not through formatted output, which would cost more than the rest of a
// run's markup.
void write_html_color(FILE *out, const color *c);
// The same seven characters at to, without a terminating zero; returns their end.
char *make_html_color(char *to, const color *c);

// Writes text for a double-quoted attribute value: '"', '&', '<' and '>'
// as character references, every other byte as it is.
void write_html_attribute_text(FILE *out, const char *text);
// The same added to the end of a text.
void write_html_attribute_text(std::string *out, const char *text);

// Texts made from a font's name and screen font, kept for the fonts made
// last: a document's runs take a few fonts again and again (and its bullets
// a few more), and making such a text (escaping the name, telling its
// family) costs more than the rest of a run's markup.
struct made_font_texts {
    struct entry {
        uint8_t screen_font = 0;
        std::string name;
        std::string text;  // empty while the entry is unused
    };
    entry entries[32];
    unsigned next = 0;
};

// The text that make gives for the font, made now unless it is kept.
const std::string &made_font_text(made_font_texts &made, const font *f,
                                  std::string (*make)(const font *));
