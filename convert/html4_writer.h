// The HTML 4.0 writer, output type "HTML4": a Word document as one page whose
// head holds a title (the first line of the page header) and a style sheet
// with one rule per Word style; each paragraph a P element of its style's
// class, with a STYLE attribute for what it changes against its style, a
// SPAN for its bullet and nested SPAN elements for its character runs. A
// Sheet file comes out as tables (sheet_table_writer.h); every other file
// type goes to the HTML 3.2 writer, so a TextEd document comes out as HTML 3.2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "character_table.h"
#include "common/list.h"
#include "text/paragraph.h"
#include "psion_file.h"
#include "common/status.h"
#include "text/word_file.h"
#include "zeroed_region.h"

extern const character_table html4_character_table;

status_code register_html4_format(list *formats);
int write_html4(const char *output_name, const psion_file *file, const char *type_name);

void write_html4_word(FILE *out, const word_file *file);

// The class names of a style sheet's named styles, by place in its list:
// the letters and digits of each name; a name that gives none, or begins
// with a digit, is prefixed with "S", and one equal to an earlier style's
// gets "-2", "-3", ... so that every selector is valid and names one style.
std::vector<std::string> make_css_class_names(const word_styles_section *styles);

// The class name that the letters and digits of a style name make.
std::string css_class_name(const char *style_name);

// Markup made for two layouts: a SPAN's opening tag for the layout outside
// it and its own, a paragraph's properties for its style's paragraph layout
// and its own. Markup longer than its room is not kept.
struct html4_made_text {
    const void *outside = nullptr;
    const void *layout = nullptr;
    uint32_t length = 0;
    char text[236];  // not cleared: only the length's bytes are read
};

// What the paragraphs of one page share: the class names of its styles
// (make_css_class_names), the SPAN stack of the paragraph being written,
// and the markup made last, by the two layouts it was made for. A
// document's runs and paragraphs go from one of a few layouts to another
// again and again, and the layouts of the document stay as they are while
// its page is written, so markup made for two of them serves every later
// SPAN or paragraph between the same two. The places of the markup are as
// many as the document's runs and paragraphs (a power of two, up to the
// most: together one large page of 2 MB), and lie in one zeroed region
// (zeroed_region.h): a page with a few paragraphs takes a few fresh pages
// for them, a long one a large page.
struct html4_page {
    static constexpr size_t MOST_MADE_SPANS = 4096;
    static constexpr size_t MOST_MADE_STYLES = 4096;
    std::vector<std::string> classes;
    std::vector<const character_layout *> spans;
    zeroed_region made{0};
    html4_made_text *made_spans = nullptr;  // none kept when the region could not be had
    size_t made_span_count = 0;
    html4_made_text *made_styles = nullptr;
    size_t made_style_count = 0;
};

// The page state for a document's paragraphs, before the first.
html4_page make_html4_page(const word_file *file);

// base none for the normal style's rule.
void write_html4_style_rule(FILE *out, const word_style *base, const word_style *style,
                            const std::string &class_name);
void write_html4_paragraph(FILE *out, const paragraph *p, const word_file *file,
                           html4_page &page);

// Writes count bytes through the table with the blank rule: a blank after a
// blank is "&nbsp;". blank_state is 1 when the last character written was a
// blank; it carries from run to run.
void write_html4_text(FILE *out, const char *bytes, size_t count, int *blank_state);
