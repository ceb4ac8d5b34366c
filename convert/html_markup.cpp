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
