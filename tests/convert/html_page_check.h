// Every HTML page that the writer tests make is also read by a real HTML
// parser (Debian's html5lib, through html_page_text.py), as a browser would
// read it: the page must declare its character set (windows-1252, which a
// reader that guesses UTF-8 takes from it), parse without errors (those of
// the old doctype aside), hold only the elements and attributes that its
// writer writes, so no document text became markup, and the text of its
// body (and title) must be the document's text, blanks counted loosely.
// One run of the parser reads many pages: a test that makes several keeps
// an html_page_batch while it makes them.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"

// What the parser found in a page.
struct parsed_html_page {
    bool parsed = false;
    std::string encoding;             // the character set the page was read in
    std::vector<std::string> errors;  // each "code@line:column"
    std::set<std::string> tags;
    std::set<std::string> attributes;
    std::string title;  // windows-1252 bytes
    std::string body;
};

// Each page as the parser read it, by one run of the parser.
std::vector<parsed_html_page> parse_html_pages(const std::vector<std::string> &pages);

// A page that tavdoc wrote of the document with the type ("HTML3" or "HTML4").
struct html_page {
    kit::bytes document;
    std::string type;
    std::string page;
};

// Checks each page against its document, by one run of the parser;
// failures name the page's place in the list and what differs.
void check_html_pages(const std::vector<html_page> &pages);
void check_html_page(const kit::bytes &document, const std::string &type,
                     const std::string &page);

// While a batch lives (on the stack of a test), the pages given to
// check_html_page_soon wait in it, and its end checks them all by one run
// of the parser; without a batch they are checked at once.
//     TEST(...) { html_page_batch pages; ... converted(a) ... converted(b) ... }
class html_page_batch {
  public:
    html_page_batch();
    ~html_page_batch();
    html_page_batch(const html_page_batch &) = delete;
    html_page_batch &operator=(const html_page_batch &) = delete;

    void add(html_page page) { pages_.push_back(std::move(page)); }

  private:
    std::vector<html_page> pages_;
    html_page_batch *outer_;
};

void check_html_page_soon(const kit::bytes &document, const std::string &type,
                          const std::string &page);

// Every run of blanks, tabs, line ends and non-breaking spaces as one blank,
// none at either end.
std::string collapse_blanks(const std::string &text);
