// The check of HTML pages by a real HTML parser: the parser's view of the
// page against the document's text, computed here from the parsed document.
#include "html_page_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "text/paragraph.h"
#include "parser_support.h"
#include "psion_file.h"
#include "run_program.h"
#include "temp_files.h"
#include "text/texted_file.h"
#include "text/word_file.h"

namespace {

const char python[] = "/usr/bin/python3";

std::string from_hex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// How a page shows a document's text: as the HTML 3.2 writer's paragraphs,
// the HTML 4.0 writer's, or as preformatted lines (a TextEd document).
enum class shown_as { html3, html4, preformatted };

// The text that a browser shows for a byte of the document: what the
// writer's character table makes of it, markup taken away.
std::string visible(unsigned char byte, shown_as as) {
    const bool html4 = as == shown_as::html4;
    const bool lines = as == shown_as::preformatted;
    switch (byte) {
    case 6: return html4 || lines ? "\n" : "  ";  // a line break, or a new paragraph and two blanks
    case 7: return html4 || lines ? "\n" : "";    // a line break
    case 8: return html4 ? "\n\n" : lines ? "\n" : "";  // a rule, a line end or a new paragraph
    case 9: return html4 || lines ? "\t" : " ";
    case 16: return " ";
    case 0x81: case 0x8d: case 0x8f: case 0x90: case 0x9d: return "?";  // undefined in windows-1252
    default: break;
    }
    if (byte < 32 || byte == 127) return "";
    return std::string(1, static_cast<char>(byte));
}

std::string visible_text(const char *text, shown_as as) {
    std::string result;
    for (const char *c = text; *c != '\0'; c++) result += visible(static_cast<unsigned char>(*c), as);
    return result;
}

// The body text of the page that the writer makes of these paragraphs:
// HTML 4.0 shows a bullet's character before the text and a blank for an
// empty paragraph; HTML 3.2 shows neither.
std::string body_text(const list *paragraphs, shown_as as) {
    std::string text;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        const bullet *b = p->base_paragraph->bullet;
        text += " ";
        if (as == shown_as::html4 && b->on) text += visible(b->character, as) + " ";
        text += visible_text(p->text, as);
    }
    return text;
}

void check_elements(const parsed_html_page &seen, bool html4) {
    const std::set<std::string> html3_tags = {"html", "head", "meta", "body", "p",      "ul", "li",
                                              "font", "i",    "b",    "u",    "strike", "sup",
                                              "sub",  "br",   "pre"};
    const std::set<std::string> html4_tags = {"html", "head", "meta", "title", "style",
                                              "body", "p",    "span", "br",    "hr"};
    const std::set<std::string> html3_attributes = {"name",  "content", "http-equiv", "align",
                                                    "size",  "color",   "face"};
    const std::set<std::string> html4_attributes = {"name",  "content", "http-equiv",
                                                    "type",  "class",   "style"};
    const std::set<std::string> &tags = html4 ? html4_tags : html3_tags;
    const std::set<std::string> &attributes = html4 ? html4_attributes : html3_attributes;
    for (const std::string &tag : seen.tags)
        EXPECT_TRUE(tags.count(tag)) << "an element the writer never writes: " << tag;
    for (const std::string &attribute : seen.attributes)
        EXPECT_TRUE(attributes.count(attribute))
            << "an attribute the writer never writes: " << attribute;
}

// A page as the parser read it, against the document it was made of.
void check_parsed_page(const html_page &page, const parsed_html_page &seen) {
    psion_file *parsed = nullptr;
    buffer_ptr b = make_buffer(page.document);
    diagnostics_capture quiet(0);
    ASSERT_EQ(parse_psion_file(b.get(), &parsed), STATUS_OK);
    const bool word = parsed->type == FILE_TYPE_WORD;
    const bool html4 = page.type == "HTML4" && word;  // other files come out as HTML 3.2
    std::string title, body;
    if (word) {
        const word_file *file = static_cast<const word_file *>(parsed->file);
        body = body_text(file->paragraphs, html4 ? shown_as::html4 : shown_as::html3);
        const texted_section *header = file->page_layout->header->text;
        if (html4 && header && get_list_length(header->paragraphs) > 0)
            title = visible_text(list_at<paragraph>(header->paragraphs, 0)->text, shown_as::html4);
    } else if (parsed->type == FILE_TYPE_TEXTED) {
        body = body_text(static_cast<const texted_file *>(parsed->file)->texted->paragraphs,
                         shown_as::preformatted);
    }
    free_psion_file(parsed);

    ASSERT_TRUE(seen.parsed) << "the HTML parser did not run";
    EXPECT_EQ(seen.encoding, "windows-1252") << "the page does not declare its character set";
    EXPECT_THAT(seen.errors, testing::IsEmpty()) << page.page.substr(0, 4000);
    check_elements(seen, html4);
    EXPECT_EQ(collapse_blanks(seen.body), collapse_blanks(body));
    EXPECT_EQ(collapse_blanks(seen.title), collapse_blanks(title));
}

}  // namespace

std::string collapse_blanks(const std::string &text) {
    std::string result;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\xa0') {
            blank = true;
            continue;
        }
        if (blank && !result.empty()) result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

std::vector<parsed_html_page> parse_html_pages(const std::vector<std::string> &pages) {
    std::vector<parsed_html_page> seen(pages.size());
    if (pages.empty()) return seen;
    temporary_directory directory;
    std::vector<std::string> arguments = {TEST_SOURCE_DIR "/convert/html_page_text.py"};
    for (size_t i = 0; i < pages.size(); i++) {
        arguments.push_back(directory.file("page" + std::to_string(i) + ".html"));
        if (!write_file(arguments.back(), pages[i])) return seen;
    }
    program_result r = run_program({.path = python, .arguments = arguments});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    size_t page = 0;  // the page being read, counted from 1
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, word;
        words >> key;
        if (key == "page") {
            page++;
            continue;
        }
        if (page == 0 || page > seen.size()) continue;
        parsed_html_page &p = seen[page - 1];
        std::vector<std::string> values;
        while (words >> word) values.push_back(word);
        if (key == "encoding") p.encoding = values.empty() ? "" : values[0];
        if (key == "errors") p.errors = values;
        if (key == "tags") p.tags.insert(values.begin(), values.end());
        if (key == "attributes") p.attributes.insert(values.begin(), values.end());
        if (key == "title") p.title = from_hex(values.empty() ? "" : values[0]);
        if (key == "body") {
            p.body = from_hex(values.empty() ? "" : values[0]);
            p.parsed = true;
        }
    }
    return seen;
}

void check_html_pages(const std::vector<html_page> &pages) {
    std::vector<std::string> texts;
    for (const html_page &p : pages) texts.push_back(p.page);
    const std::vector<parsed_html_page> seen = parse_html_pages(texts);
    for (size_t i = 0; i < pages.size(); i++) {
        SCOPED_TRACE("page " + std::to_string(i + 1) + " of " + std::to_string(pages.size()) +
                     " (" + pages[i].type + ") as an HTML parser reads it");
        check_parsed_page(pages[i], seen[i]);
    }
}

void check_html_page(const kit::bytes &document, const std::string &type, const std::string &page) {
    check_html_pages({{document, type, page}});
}

namespace {

html_page_batch *current_batch = nullptr;

}  // namespace

html_page_batch::html_page_batch() : outer_(current_batch) {
    current_batch = this;
}

html_page_batch::~html_page_batch() {
    current_batch = outer_;
    check_html_pages(pages_);
}

void check_html_page_soon(const kit::bytes &document, const std::string &type,
                          const std::string &page) {
    if (current_batch == nullptr)
        check_html_page(document, type, page);
    else
        current_batch->add({document, type, page});
}
