// Every HTML page that the writer tests make is also read by a real HTML
// parser (Debian's html5lib, through html_page_text.py), as a browser would
// read it: the page may hold only the elements and attributes that its
// writer writes, so no document text became markup, and the text of its
// body (and title) must be the document's text, blanks counted loosely.
#pragma once

#include <set>
#include <string>

#include "kit.h"

// What the parser found in a page.
struct parsed_html_page {
    bool parsed = false;
    std::set<std::string> tags;
    std::set<std::string> attributes;
    std::string title;  // windows-1252 bytes
    std::string body;
};

parsed_html_page parse_html_page(const std::string &page);

// Checks a page that tavdoc wrote of the document with the type ("HTML3"
// or "HTML4") against that document; failures name what differs.
void check_html_page(const kit::bytes &document, const std::string &type,
                     const std::string &page);

// Every run of blanks, tabs, line ends and non-breaking spaces as one blank,
// none at either end.
std::string collapse_blanks(const std::string &text);
