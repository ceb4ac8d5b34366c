// The test kit for Word and TextEd files: layout codes lists (every code of
// both lists), Text, Layout, Word Styles, Word Status, TextEd and Page
// Layout sections, and whole Word and TextEd files built from descriptions
// whose defaults make a small valid file.
//
// API (namespace kit, on top of kit.h):
//   codes                        a layout codes list; each method adds one element:
//     character codes            text_color background_color font_size italic bold
//                                super_sub underline strikethrough font unknown_setting
//                                code_24
//     paragraph codes            paragraph_background indent_left indent_right
//                                indent_first_line horizontal_justify vertical_justify
//                                linespacing linespacing_exact top_space bottom_space
//                                on_one_page together_with on_next_page
//                                no_widow_protection wrap_to_fit border_distance
//                                top_border bottom_border left_border right_border
//                                bullet standard_tabs extra_tab
//     element(id, data)          any element, known or not
//     state_count(n)             a stored byte count other than the true one
//     list() / list(count)       the stored list: byte count (or a stated one), elements
//   color_bytes font_bytes border_bytes bullet_bytes tab_bytes: the stored parts
//   text_section(texts)          every text followed by 0x06
//   layout_plan                  a Layout section: paragraph types, one element per
//                                paragraph (type or own codes, runs), counts overridable
//   plain_layout(texts)          one own-codes element and one whole run per paragraph
//   styles_plan, word_styles_section(plan)   the style sheet
//   status_plan, word_status_section(plan)   the display settings
//   texted_plan, page_layout_plan  written into a writer, Layout sections deferred
//                                to the end of the file (they lie outside their owner)
//   word_plan, word_file(plan) / texted_file_plan, texted_file(plan)   whole files;
//                                omit a section by id, add table entries of your own
//   word_with(texts), texted_with(texts)   small valid files of these paragraphs
//   word_with_shared_tabs, texted_with_shared_tabs, word_of_empty_paragraphs
//                                hostile shapes: many tabs times many paragraphs, a
//                                text of paragraph ends alone
//   word_of_long_paragraphs, word_of_short_paragraphs, word_of_varied_paragraphs,
//   word_of_dense_varied_paragraphs, word_of_european_paragraphs
//                                the benchmark's shapes, of a given size of text
//   sample_letter(), word_seed_files()     the shipped sample and the fuzzer's seeds
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"

namespace kit {

constexpr uint32_t style_built_in = 0x1000004C;
constexpr uint32_t style_removable = 0x1000004F;
constexpr uint32_t texted_body = 0x1000005C;
constexpr uint32_t texted_replacement = 0x10000063;
constexpr uint32_t texted_end = 0x10000064;
constexpr uint32_t texted_unknown = 0x10000065;
constexpr uint32_t texted_layout = 0x10000066;
constexpr uint32_t page_dimensions = 0x100000FD;

bytes color_bytes(uint8_t red, uint8_t green, uint8_t blue);
bytes font_bytes(const std::string &name, uint8_t screen_font);
bytes border_bytes(uint8_t kind, double thickness, bytes color, uint8_t last = 0);
// stated: the length byte; by default the true length of what follows it.
bytes bullet_bytes(double size, uint8_t character, bool indent, bytes color, bytes font,
                   int stated = -1);
bytes tab_bytes(double location, uint8_t kind);

struct codes {
    writer elements;
    std::optional<int32_t> stated;  // a byte count other than the true one

    codes &state_count(int32_t count);

    codes &element(uint8_t id, const bytes &data);
    // Character layout codes.
    codes &text_color(uint8_t r, uint8_t g, uint8_t b);
    codes &background_color(uint8_t r, uint8_t g, uint8_t b);
    codes &font_size(double points);
    codes &italic(uint8_t on = 1);
    codes &bold(uint8_t on = 1);
    codes &super_sub(uint8_t value);
    codes &underline(uint8_t on = 1);
    codes &strikethrough(uint8_t on = 1);
    codes &font(const std::string &name, uint8_t screen_font);
    codes &unknown_setting(uint8_t id, uint8_t value = 0);  // 0x18, 0x1B or 0x23
    codes &code_24(uint8_t value = 0);
    // Paragraph layout codes.
    codes &paragraph_background(uint8_t r, uint8_t g, uint8_t b);
    codes &indent_left(double cm);
    codes &indent_right(double cm);
    codes &indent_first_line(double cm);
    codes &horizontal_justify(uint8_t value);
    codes &vertical_justify(uint8_t value);
    codes &linespacing(double points);
    codes &linespacing_exact(uint8_t on = 1);
    codes &top_space(double points);
    codes &bottom_space(double points);
    codes &on_one_page(uint8_t on = 1);
    codes &together_with(uint8_t on = 1);
    codes &on_next_page(uint8_t on = 1);
    codes &no_widow_protection(uint8_t on = 1);
    codes &wrap_to_fit(uint8_t on = 1);
    codes &border_distance(double cm);
    codes &top_border(const bytes &border);
    codes &bottom_border(const bytes &border);
    codes &left_border(const bytes &border);
    codes &right_border(const bytes &border);
    codes &bullet(const bytes &bullet);
    codes &standard_tabs(double cm);
    codes &extra_tab(double cm, uint8_t kind);

    bytes list() const;
    bytes list(int32_t stated_count) const;
};

bytes text_section(const std::vector<std::string> &texts);

struct run_plan {
    uint32_t length;
    codes character;
    uint8_t type = 0;  // 1: followed by 16 bytes of object data
};

struct paragraph_element_plan {
    uint32_t length;   // the text's length plus one
    uint8_t type = 0;  // a paragraph type id, or 0 for codes of its own
    codes paragraph;   // type 0 only
    uint8_t style = 0;  // type 0 in styled sections only
    std::vector<run_plan> runs;
    std::optional<int32_t> announced_runs;  // the stored in-line count; runs.size() by default
};

struct paragraph_type_plan {
    uint32_t id;
    codes paragraph;
    uint8_t style = 0;  // styled sections only
    codes character;
};

struct layout_plan {
    uint16_t section_type = 1;
    bool style_bytes = true;  // whether style bytes are written
    std::vector<paragraph_type_plan> types;
    std::vector<paragraph_element_plan> paragraphs;
    std::optional<int32_t> paragraph_count;  // P; the number of elements by default
    std::optional<int32_t> element_count;    // E; the number of runs by default
};

bytes layout_section(const layout_plan &plan);
layout_plan plain_layout(const std::vector<std::string> &texts, bool styled);

struct style_plan {
    std::string name;
    uint32_t id = style_built_in;
    int32_t outline_level = 0;
    codes character;
    codes paragraph;
};

struct styles_plan {
    codes normal_paragraph;
    codes normal_character;
    uint32_t normal_hotkey = 'N';
    std::vector<uint32_t> hotkeys;  // one per style unless a test says otherwise
    std::vector<style_plan> styles;
    std::optional<bytes> trailing;  // one 0xFF per entry by default
};

bytes word_styles_section(const styles_plan &plan);
// A sheet whose hotkeys match its styles.
styles_plan styles_with(std::vector<style_plan> styles);

struct status_plan {
    uint8_t initial = 2;
    uint8_t first_flags = 0;
    uint8_t second_flags = 3;
    uint8_t top_toolbar = 1;
    uint8_t side_toolbar = 1;
    uint8_t operational_flags = 0;
    uint32_t cursor = 0;
    uint32_t display_size = 1000;
};

bytes word_status_section(const status_plan &plan);

// Layout sections that lie outside the section that points to them; the
// whole-file writers append them at the end, each under its label.
struct deferred_sections {
    std::vector<std::pair<std::string, bytes>> sections;
    std::string add(bytes section);
    void write(writer &w) const;
};

struct texted_plan {
    std::vector<std::string> texts;
    std::optional<layout_plan> layout;  // styleless unless the plan says otherwise
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // more jumptable entries, first
    uint32_t body_id = texted_body;
};

void write_texted_section(writer &w, const texted_plan &plan, deferred_sections &deferred);

struct page_header_plan {
    uint8_t has_content = 0;
    uint8_t on_first_page = 1;
    bytes zero_bytes{0, 0, 0};
    codes paragraph;
    codes character;
    texted_plan text;
};

// A header (or footer) with these lines and a plain layout.
page_header_plan header_with(const std::vector<std::string> &texts, uint8_t on_first_page = 1);

struct page_layout_plan {
    int32_t first_page = 1;
    double header_distance = 1.27;
    double footer_distance = 1.27;
    double left_margin = 3.175;
    double right_margin = 3.175;
    double top_margin = 2.54;
    double bottom_margin = 2.54;
    page_header_plan header;
    page_header_plan footer;
    uint32_t dimensions_id = page_dimensions;
    double width = 21.0;
    double height = 29.7;
    uint8_t landscape = 0;
};

void write_page_layout_section(writer &w, const page_layout_plan &plan,
                               deferred_sections &deferred);

struct word_plan {
    status_plan status;
    uint32_t application = uid_word;
    std::string application_name = "Word.app";
    page_layout_plan page;
    styles_plan styles;
    std::vector<std::string> texts{"Hello"};
    std::optional<layout_plan> layout = plain_layout({"Hello"}, true);
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // more table entries, last
    std::set<uint32_t> omit;                             // sections left out
};

bytes word_file(const word_plan &plan);

struct texted_file_plan {
    uint32_t application = uid_texted;
    std::string application_name = "TextEd.app";
    page_layout_plan page;
    texted_plan body{{"Hello"}, plain_layout({"Hello"}, false), {}, texted_body};
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    std::set<uint32_t> omit;
};

bytes texted_file(const texted_file_plan &plan);

// A Word file of these paragraphs, each with a plain layout.
word_plan word_with(const std::vector<std::string> &texts);
texted_file_plan texted_with(const std::vector<std::string> &texts);

// Hostile shapes whose models a careless reader makes huge. A style of
// `tabs` extra tabs that `paragraphs` paragraphs take unchanged: in a Word
// file the normal style, each paragraph with an empty codes list of its own;
// in a TextEd file a paragraph type. With `tab_each`, every paragraph adds
// one more tab of its own, so that its layout must differ from the style's.
bytes word_with_shared_tabs(uint32_t tabs, uint32_t paragraphs, bool tab_each = false);
bytes texted_with_shared_tabs(uint32_t tabs, uint32_t paragraphs);
// A Word file whose text is `paragraphs` paragraph ends and nothing else.
bytes word_of_empty_paragraphs(uint32_t paragraphs);
// Degenerate documents whose bytes are nearly all layout: `paragraphs`
// paragraphs without text, each with paragraph codes and a run of its own;
// or of one tab character each, with three extra tabs of its own.
bytes word_of_layout_only_paragraphs(uint32_t paragraphs);
bytes word_of_tab_paragraphs(uint32_t paragraphs);

// The shapes of the Word benchmark, of at least text_bytes of text; the
// text alone, each paragraph ended by a line end, is appended to text_only
// when given. Long: paragraphs of about 700 characters of prose, each in
// four runs (bold, plain, italic, plain). Short: paragraphs of 20 to 600
// characters, each with layout codes of its own (justification, indents,
// spacing, a bullet on about every fifth), one of four styles and one to six
// runs of a dozen formats. Varied: short paragraphs whose paragraph and run
// codes lists are drawn at random from every code, so that they hardly
// repeat, with paragraph types, tabs, object runs, runs of length 0, six
// styles, a header and a footer.
bytes word_of_long_paragraphs(size_t text_bytes, std::string *text_only = nullptr);
bytes word_of_short_paragraphs(size_t text_bytes, std::string *text_only = nullptr);
bytes word_of_varied_paragraphs(size_t text_bytes, std::string *text_only = nullptr);
// The varied shape drawn from another seed, with up to twelve runs a
// paragraph and tabs in about two fifths of the paragraphs: a second
// document of its kind, for the bounds that the first must not be alone in
// meeting.
bytes word_of_dense_varied_paragraphs(size_t text_bytes, std::string *text_only = nullptr);
// Varied paragraphs from a third seed whose text is that of a European
// language: one byte in a hundred from 0x80 to 0x9F, three from 0xA0 to
// 0xFF, the rest ASCII.
bytes word_of_european_paragraphs(size_t text_bytes, std::string *text_only = nullptr);

// The shipped sample: a short letter with a header, a footer, styles and runs.
bytes sample_letter();

// Seed files of Word and TextEd documents: every code of both codes lists,
// headers and footers with and without text, object runs, odd entries.
std::vector<std::pair<std::string, bytes>> word_seed_files();

}  // namespace kit
