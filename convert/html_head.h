// The start of every page that the HTML writers write: the doctype of its
// version, the HTML and HEAD tags, the generator and the character set. The
// text bytes of a page are the handheld's own, Windows code page 1252, and
// a page that does not say so is shown in whatever set the reader guesses
// (a reader that takes UTF-8 shows every byte above 127 as a replacement
// character), so the head declares it in a META element, within the first
// bytes of the page where a browser looks for it.
#pragma once

#include <cstdio>

enum html_version {
    HTML_VERSION_3_2,
    HTML_VERSION_4_0,
};

// Writes the doctype, "<HTML>", "<HEAD>" and the two META elements, each
// line ending in a line end; the caller writes the rest of the head.
void write_html_head_start(FILE *out, html_version version);
