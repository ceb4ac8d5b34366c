// Escaping of document text inside the HTML writers' markup.
#include "html_markup.h"

void write_html_attribute_text(FILE *out, const char *text) {
    for (; *text != '\0'; text++) {
        switch (*text) {
        case '"': fputs("&quot;", out); break;
        case '&': fputs("&amp;", out); break;
        case '<': fputs("&lt;", out); break;
        case '>': fputs("&gt;", out); break;
        default: putc(*text, out); break;
        }
    }
}

void write_html_color(FILE *out, const color *c) {
    static constexpr char digits[] = "0123456789abcdef";
    const char hex[] = {'#', digits[c->red >> 4], digits[c->red & 15], digits[c->green >> 4],
                        digits[c->green & 15], digits[c->blue >> 4], digits[c->blue & 15], '\0'};
    fputs(hex, out);
}
