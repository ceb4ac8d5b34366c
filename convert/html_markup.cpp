// Escaping of document text inside the HTML writers' markup.
#include "html_markup.h"

#include <cstdint>
#include <initializer_list>

#include "output_bytes.h"

void write_html_attribute_text(FILE *out, const char *text) {
    for (; *text != '\0'; text++) {
        switch (*text) {
        case '"': put_text(out, "&quot;"); break;
        case '&': put_text(out, "&amp;"); break;
        case '<': put_text(out, "&lt;"); break;
        case '>': put_text(out, "&gt;"); break;
        default: put_char(out, *text); break;
        }
    }
}

char *make_html_color(char *to, const color *c) {
    static constexpr char digits[] = "0123456789abcdef";
    *to++ = '#';
    for (uint8_t part : {c->red, c->green, c->blue}) {
        *to++ = digits[part >> 4];
        *to++ = digits[part & 15];
    }
    return to;
}

void write_html_color(FILE *out, const color *c) {
    char text[7];
    put_bytes(out, text, static_cast<size_t>(make_html_color(text, c) - text));
}
