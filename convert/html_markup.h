// Document text that the HTML writers place inside markup of their own (a
// font name in a FACE attribute): written so that it can never end the
// attribute or open an element.
#pragma once

#include <cstdio>

// Writes text for a double-quoted attribute value: '"', '&', '<' and '>'
// as character references, every other byte as it is.
void write_html_attribute_text(FILE *out, const char *text);
