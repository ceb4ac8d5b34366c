// What the HTML writers share of their character tables, and document text
// that they place inside markup of their own (a font name in a FACE
// attribute), written so that it can never end the attribute or open an
// element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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
// The two lower-case hexadecimal digits of every byte, in the byte's place.
struct html_hex_pairs {
    char digits[512];
    constexpr html_hex_pairs() : digits() {
        constexpr char hex[] = "0123456789abcdef";
        for (int byte = 0; byte < 256; byte++) {
            digits[2 * byte] = hex[byte >> 4];
            digits[2 * byte + 1] = hex[byte & 15];
        }
    }
};
inline constexpr html_hex_pairs html_hex_digit_pairs;

// The same seven characters at to, without a terminating zero; returns their end.
inline char *make_html_color(char *to, const color *c) {
    *to = '#';
    memcpy(to + 1, html_hex_digit_pairs.digits + 2 * c->red, 2);
    memcpy(to + 3, html_hex_digit_pairs.digits + 2 * c->green, 2);
    memcpy(to + 5, html_hex_digit_pairs.digits + 2 * c->blue, 2);
    return to + 7;
}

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

// Markup made in a room of the caller's (the HTML 4.0 writer makes it in the
// place that keeps it for the layouts it was made for), without the checks
// and calls of a growing string for each of its few-byte pieces. Markup that
// outgrows the room goes on in a string of its own.
struct markup_text {
    char *room;
    size_t size;        // of the room
    size_t length = 0;  // in the room, while nothing has gone to spill
    bool spilled = false;
    std::string spill;
    markup_text(char *to, size_t room_size) : room(to), size(room_size) {}
    std::string_view text() const {
        return spilled ? std::string_view(spill) : std::string_view(room, length);
    }
};

inline void put_bytes(markup_text *out, const char *bytes, size_t count) {
    if (!out->spilled) {
        if (count <= out->size - out->length) {
            memcpy(out->room + out->length, bytes, count);
            out->length += count;
            return;
        }
        out->spill.assign(out->room, out->length);
        out->spilled = true;
    }
    out->spill.append(bytes, count);
}

inline void put_text(markup_text *out, std::string_view text) {
    put_bytes(out, text.data(), text.size());
}

inline void put_char(markup_text *out, char c) {
    put_bytes(out, &c, 1);
}

// Markup made in a room of a fixed size, without a string to spill to:
// each piece is checked against the room's end alone. A piece that does
// not fit is left out and the text marked overflowed; its maker then makes
// it again in a markup_text.
struct room_text {
    char *at;
    char *end;
    bool overflowed = false;
};

inline void put_bytes(room_text *out, const char *bytes, size_t count) {
    if (count <= static_cast<size_t>(out->end - out->at)) {
        memcpy(out->at, bytes, count);
        out->at += count;
        return;
    }
    out->overflowed = true;
}

inline void put_text(room_text *out, std::string_view text) {
    put_bytes(out, text.data(), text.size());
}

inline void put_char(room_text *out, char c) {
    put_bytes(out, &c, 1);
}
