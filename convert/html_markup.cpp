// Escaping of document text inside the HTML writers' markup.
#include "html_markup.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "output_bytes.h"

namespace {

// Out is a FILE pointer or a std::string pointer, and the put_bytes and put_text overloads for
// that type are chosen, so both write_html_attribute_text overloads share this loop.
template <typename Out>
void attribute_text(Out out, const char *text) {
    for (;;) {
        // The bytes up to the next that needs a reference go as they are.
        const char *plain = text;
        while (*text != '\0' && *text != '"' && *text != '&' && *text != '<' && *text != '>')
            text++;
        put_bytes(out, plain, static_cast<size_t>(text - plain));
        switch (*text) {
        case '\0': return;
        case '"': put_text(out, "&quot;"); break;
        case '&': put_text(out, "&amp;"); break;
        case '<': put_text(out, "&lt;"); break;
        // The scan stops only on zero or one of the four markup characters, so this case is always
        // '>'.
        default: put_text(out, "&gt;"); break;
        }
        // Steps past the replaced character: "a&b" writes "a", "&amp;", then "b".
        text++;
    }
}

}  // namespace

void write_html_attribute_text(FILE *out, const char *text) {
    attribute_text(out, text);
}

void write_html_attribute_text(std::string *out, const char *text) {
    attribute_text(out, text);
}

void write_html_color(FILE *out, const color *c) {
    char text[7];
    // make_html_color writes exactly seven bytes and no terminating zero, so the length is always
    // 7.
    put_bytes(out, text, static_cast<size_t>(make_html_color(text, c) - text));
}

const std::string &made_font_text(made_font_texts &made, const font *f,
                                  std::string (*make)(const font *)) {
    const std::string_view name = f->name;
    for (const made_font_texts::entry &entry : made.entries) {
        // An empty text marks an unused entry, so a font with no name never matches an unfilled
        // slot.
        if (entry.screen_font == f->screen_font && entry.name.size() == name.size() &&
            !entry.text.empty() && entry.name == name)
            return entry.text;
    }
    // New texts replace entries in turn: the 33rd new font overwrites entry 0, and a reference
    // returned earlier for that entry then reads the new text.
    made_font_texts::entry &slot = made.entries[made.next++ % std::size(made.entries)];
    slot.screen_font = f->screen_font;
    slot.name = f->name;
    slot.text = make(f);
    return slot.text;
}
