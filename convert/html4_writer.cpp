// The HTML 4.0 writer: its character table, the head with title and style
// sheet, the paragraphs with their STYLE attributes (and a rule between two
// of them for a page break inside one), the layout changes of their run walk
// with its SPAN stack, and its registration as "HTML4".
#include "html4_writer.h"

#include <algorithm>
#include <cstring>

#include "character_run_walk.h"
#include "css_properties.h"
#include "html_head.h"
#include "html_markup.h"
#include "output_bytes.h"
#include "html3_writer.h"
#include "output_formats.h"
#include "sheet_table_writer.h"
#include "text_writer_frame.h"
#include "text/word_styles_section.h"

namespace {

constexpr const char *html4_entry(int byte) {
    switch (byte) {
    case 6: case 7: return "<BR>\n";
    case 8: return "\n<HR>\n";
    case 9: return "\t";
    case 16: return " ";
    default: return html_text_entry(byte);
    }
}

// The class of a paragraph's style: empty for the normal style (and for a
// style the sheet does not have, which the parser never gives). Style n is
// element 255 - n of the style list, whose class has that index too.
const std::string &class_of(const paragraph *p, const word_style *style, const word_file *file,
                            const std::vector<std::string> &classes) {
    static const std::string none;
    const uint32_t index = static_cast<uint32_t>(255 - p->base_style);
    if (p->base_style < 1 || index >= classes.size() ||
        list_at<word_style>(file->styles->styles, index) != style)
        return none;
    return classes[index];
}

const word_style *style_of(const paragraph *p, const word_file *file) {
    const word_style *style = find_word_style(file->styles, p->base_style);
    return style != nullptr ? style : file->styles->normal;
}

void write_bullet(FILE *out, const bullet *b, const character_layout *base, int *blank_state) {
    put_text(out, "<SPAN STYLE=\"");
    if (b->font->screen_font != base->font->screen_font || strcmp(b->font->name, base->font->name))
        write_css_font_family(out, b->font);
    if (b->font_size != base->font_size) write_css_font_size(out, b->font_size, base);
    if (compare_css_colors(b->color, base->color)) {
        put_text(out, "color:");
        write_html_color(out, b->color);
        put_char(out, ';');
    }
    put_text(out, "\">");
    put_text(out, html4_character_table[b->character]);
    put_text(out, " </SPAN>");
    *blank_state = 1;
}

// The state of a paragraph's run walk: the page, whose SPAN stack's entry k
// is the layout current outside the k-th open SPAN; the blank state; and
// the paragraph's own copy of a layout, which no made tag may stand for.
struct html4_runs {
    html4_page *page;
    int blank_state = 0;
    const character_layout *own_copy = nullptr;
    const character_layout *current = nullptr;  // the layout of the text being written
    // What the P element's opening tag is made of: the class (none for the
    // normal style), and the layouts whose differences make its STYLE
    // attribute, when it has one.
    const std::string *class_name = nullptr;
    const paragraph_layout *style_paragraph = nullptr;  // none: no STYLE attribute
    const paragraph_layout *own_paragraph = nullptr;
    const character_layout *style_character = nullptr;
    const character_layout *paragraph_character = nullptr;
};

// The place of the markup made for two layouts among count places.
html4_made_text &made_text(html4_made_text *made, size_t count, const void *outside,
                           const void *layout) {
    const uintptr_t key =
        reinterpret_cast<uintptr_t>(outside) * 31 + reinterpret_cast<uintptr_t>(layout);
    return made[(key ^ key >> 17) / alignof(character_layout) % count];
}

// Puts the markup that make adds to a text, made in the place for the two
// layouts and kept there for them if it fits (a place whose markup did not
// fit keeps none, and the markup is made again on the stack); or, without
// places, made on the stack.
template <typename Make>
[[gnu::noinline]] void put_new_made_text(FILE *out, html4_made_text *made, const void *outside,
                                         const void *layout, const Make &make) {
    if (made != nullptr) {
        room_text kept{made->text, made->text + sizeof made->text};
        make(kept);
        if (!kept.overflowed) {
            const size_t length = static_cast<size_t>(kept.at - made->text);
            put_bytes(out, made->text, length);
            made->outside = outside;
            made->layout = layout;
            made->length = static_cast<uint32_t>(length);
            return;
        }
        made->outside = nullptr;
        made->layout = nullptr;
        made->length = 0;
    }
    char room[256];
    markup_text text(room, sizeof room);
    make(text);
    put_text(out, text.text());
}

// Puts the markup kept among count places for the two layouts, or else the
// markup that make gives.
template <typename Make>
void put_made_text(FILE *out, html4_made_text *places, size_t count, const void *outside,
                   const void *layout, const Make &make) {
    if (count == 0) return put_new_made_text(out, nullptr, outside, layout, make);
    html4_made_text &made = made_text(places, count, outside, layout);
    if (made.outside == outside && made.layout == layout) {
        put_bytes(out, made.text, made.length);
        return;
    }
    put_new_made_text(out, &made, outside, layout, make);
}

// The opening tag of a SPAN of layout to inside outside, from the tags made
// last where one was made for the two.
void write_span_tag(FILE *out, html4_runs &runs, const character_layout *outside,
                    const character_layout *to) {
    if (outside == runs.own_copy || to == runs.own_copy) {
        put_text(out, "<SPAN STYLE=\"");
        write_character_css(out, outside, to, outside);
        put_text(out, "\">");
        return;
    }
    const html4_page &page = *runs.page;
    put_made_text(out, page.made_spans, page.made_span_count, outside, to, [&](auto &text) {
        put_text(&text, "<SPAN STYLE=\"");
        append_character_css(text, outside, to, outside);
        put_text(&text, "\">");
    });
}

// The properties of a paragraph layout against its style's, from those made
// last where they were made for the two.
void write_paragraph_css(FILE *out, html4_page &page, const paragraph_layout *base,
                         const paragraph_layout *layout) {
    put_made_text(out, page.made_styles, page.made_style_count, base, layout,
                  [&](auto &text) { append_paragraph_layout_css(text, base, layout); });
}

// Whether text in layout to would be drawn with a decoration of layout from
// that it does not have itself, were its element inside from's.
bool drops_decoration(const character_layout *from, const character_layout *to) {
    return (from->underline && !to->underline) || (from->strikethrough && !to->strikethrough);
}

// How many of the open SPANs text in layout to may stand inside: those
// below the first whose layout (spans[k + 1] inside SPAN k, from inside the
// last) has a decoration that to drops. (The P element's own layout,
// spans[0] or from, has none that a run with text lacks.)
size_t spans_around(const std::vector<const character_layout *> &spans,
                    const character_layout *from, const character_layout *to) {
    size_t k = 0;
    while (k < spans.size() && !drops_decoration(k + 1 < spans.size() ? spans[k + 1] : from, to))
        k++;
    return k;
}

// A change to a layout that the CSS shows alike writes nothing. A change
// back to a layout that stands outside an open SPAN closes the SPANs back
// to it; a change to any other layout opens a SPAN of what differs.
//
// CSS draws an element's underline and strike-through through all of its
// descendants, and no descendant can take them away. So text in a layout
// that drops a decoration goes into no SPAN that draws it: the SPANs are
// closed back to below the first one that does, and the new SPAN says all
// that the layout needs against what is left. A run that covers no text
// draws nothing and drops nothing: its change closes back to a layout seen
// before or opens its SPAN where it stands, so a SPAN that it leaves open
// may stand inside one that draws what it drops, which is why the SPANs
// around a run with text are checked all the way down.
void write_html4_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state) {
    html4_runs &runs = *static_cast<html4_runs *>(state);
    runs.current = to;
    if (!compare_css_character_layouts(from, to)) return;
    std::vector<const character_layout *> &spans = runs.page->spans;
    const size_t kept =
        (*flags & RUN_FLAG_NO_TEXT) ? spans.size() : spans_around(spans, from, to);
    // A layout seen before, outside a SPAN that may stay open.
    size_t j = 0;
    while (j < spans.size() && compare_css_character_layouts(spans[j], to)) j++;
    if (j < spans.size() && j <= kept) {
        for (; spans.size() > j; spans.pop_back()) put_text(out, "</SPAN>");
        return;
    }
    const character_layout *outside = kept < spans.size() ? spans[kept] : from;
    for (; spans.size() > kept; spans.pop_back()) put_text(out, "</SPAN>");
    write_span_tag(out, runs, outside, to);
    spans.push_back(outside);
}

// The layout with only the decorations that every run of the paragraph
// that covers text has too. It points to the layout's parts, which stay the
// layout's.
character_layout carried_by_element(const character_layout *layout, const paragraph *p) {
    character_layout carried = *layout;
    if (!carried.underline && !carried.strikethrough) return carried;
    const size_t length = p->length;
    size_t position = 0;
    for (uint32_t i = 0; i < get_list_length(p->in_lines); i++) {
        const in_line_layout *run = list_at<in_line_layout>(p->in_lines, i);
        const size_t count = run_text_count(length, position, run->length);
        position += count;
        if (count == 0) continue;
        if (!run->layout->underline) carried.underline = 0;
        if (!run->layout->strikethrough) carried.strikethrough = 0;
    }
    return carried;
}

// The opening tag of the paragraph's P element.
void write_paragraph_start(FILE *out, html4_runs &runs) {
    put_text(out, "<P");
    if (runs.class_name != nullptr) {
        put_text(out, " CLASS=\"");
        put_bytes(out, runs.class_name->data(), runs.class_name->size());
        put_char(out, '"');
    }
    if (runs.style_paragraph != nullptr) {
        put_text(out, " STYLE=\"");
        write_paragraph_css(out, *runs.page, runs.style_paragraph, runs.own_paragraph);
        write_character_layout_css(out, runs.style_character, runs.paragraph_character);
        put_text(out, "\"");
    }
    put_text(out, ">");
}

// A page break inside the text (byte 8) is a rule, which a P element cannot
// hold: the SPANs and the P close before it, and a P of the same class and
// style, with the same SPANs, opens after it.
void write_rule_inside(FILE *out, html4_runs &runs) {
    const std::vector<const character_layout *> &spans = runs.page->spans;
    for (size_t k = 0; k < spans.size(); k++) put_text(out, "</SPAN>");
    put_text(out, "</P>");
    put_text(out, html4_character_table[8]);
    write_paragraph_start(out, runs);
    for (size_t k = 0; k < spans.size(); k++)
        write_span_tag(out, runs, spans[k], k + 1 < spans.size() ? spans[k + 1] : runs.current);
    runs.blank_state = 0;
}

void write_html4_text_of_runs(FILE *out, const character_table & /*table*/, const char *bytes,
                              size_t count, void *state) {
    write_html4_text(out, bytes, count, &static_cast<html4_runs *>(state)->blank_state);
}

void write_html4_run_text(FILE *out, const character_table & /*table*/, const char *bytes,
                          size_t count, void *state) {
    html4_runs &runs = *static_cast<html4_runs *>(state);
    for (;;) {
        const char *rule = static_cast<const char *>(memchr(bytes, 8, count));
        if (rule == nullptr) break;
        write_html4_text(out, bytes, static_cast<size_t>(rule - bytes), &runs.blank_state);
        write_rule_inside(out, runs);
        count -= static_cast<size_t>(rule + 1 - bytes);
        bytes = rule + 1;
    }
    write_html4_text(out, bytes, count, &runs.blank_state);
}

void write_title(FILE *out, const page_header *header) {
    if (header == nullptr || header->text == nullptr) return;
    const paragraph *first = list_at<paragraph>(header->text->paragraphs, 0);
    if (first == nullptr) return;
    int blank_state = 0;
    put_text(out, "  <TITLE>");
    write_html4_text(out, paragraph_text(first), first->length, &blank_state);
    put_text(out, "</TITLE>\n");
}

}  // namespace

constexpr character_table html4_character_table = make_character_table(html4_entry);

namespace {

// A change to the layout being written writes nothing, and the text keeps
// its blank state from one piece to the next: runs of one layout are
// written as one.
constexpr run_writer html4_run_writer = {&html4_character_table, write_html4_layout_change,
                                         write_html4_text_of_runs, true};
// A paragraph's text is split at every byte 6; one with a page break (8)
// has its text written by the routine that puts a rule between two P
// elements.
constexpr run_writer html4_run_writer_with_rules = {&html4_character_table,
                                                    write_html4_layout_change,
                                                    write_html4_run_text, true};

}  // namespace

void write_html4_text(FILE *out, const char *bytes, size_t count, int *blank_state) {
    // The loop for the table and its blank text, chosen once: a page's runs
    // are many short texts.
    static const table_text_loop loop = choose_table_text_loop_with_blanks(html4_character_table, "&nbsp;");
    write_table_text(out, loop, bytes, count, blank_state);
}

std::string css_class_name(const char *style_name) {
    std::string name;
    for (const char *c = style_name; *c != '\0'; c++) {
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))
            name += *c;
    }
    return name;
}

std::vector<std::string> make_css_class_names(const word_styles_section *styles) {
    std::vector<std::string> classes;
    for (uint32_t i = 0; i < get_list_length(styles->styles); i++) {
        const word_style *style = list_at<word_style>(styles->styles, i);
        std::string name = css_class_name(style->name != nullptr ? style->name : "");
        if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "S" + name;
        std::string candidate = name;
        for (int n = 2; std::find(classes.begin(), classes.end(), candidate) != classes.end(); n++)
            candidate = name + "-" + std::to_string(n);
        classes.push_back(candidate);
    }
    return classes;
}

void write_html4_style_rule(FILE *out, const word_style *base, const word_style *style,
                            const std::string &class_name) {
    if (style->name == nullptr)
        put_text(out, "  P {");
    else
        fprintf(out, "  P.%s {", class_name.c_str());
    write_paragraph_layout_css(out, base ? base->paragraph : nullptr, style->paragraph);
    write_character_layout_css(out, base ? base->character : nullptr, style->character);
    put_text(out, "}\n");
}

namespace {

// The places for as many pairs of layouts as there are to key: a power of
// two, at least 16, at most most.
size_t places_for(size_t pairs, size_t most) {
    size_t places = 16;
    while (places < pairs && places < most) places *= 2;
    return places;
}

}  // namespace

html4_page make_html4_page(const word_file *file) {
    html4_page page;
    page.classes = make_css_class_names(file->styles);
    const uint32_t paragraphs = get_list_length(file->paragraphs);
    size_t runs = 0;
    for (uint32_t i = 0; i < paragraphs; i++)
        runs += get_list_length(list_at<paragraph>(file->paragraphs, i)->in_lines);
    const size_t spans = places_for(runs, html4_page::MOST_MADE_SPANS);
    const size_t styles = places_for(paragraphs, html4_page::MOST_MADE_STYLES);
    page.made = zeroed_region((spans + styles) * sizeof(html4_made_text));
    // Zero bytes are places that keep nothing.
    html4_made_text *places = static_cast<html4_made_text *>(page.made.data());
    if (places != nullptr) {
        page.made_spans = places;
        page.made_span_count = spans;
        page.made_styles = places + spans;
        page.made_style_count = styles;
    }
    return page;
}

void write_html4_paragraph(FILE *out, const paragraph *p, const word_file *file,
                           html4_page &page) {
    const word_style *style = style_of(p, file);
    const paragraph_layout *layout = p->base_paragraph;
    html4_runs runs{&page};
    page.spans.clear();
    page.spans.reserve(get_list_length(p->in_lines));

    if (style->name != nullptr) runs.class_name = &class_of(p, style, file, page.classes);
    // The P element's own layout: its style's, or its base character layout
    // where that differs; without the decorations that a run drops, which
    // the runs that have them carry instead (in a copy of the paragraph's
    // own).
    const character_layout *element =
        compare_css_character_layouts(style->character, p->base_character) ? p->base_character
                                                                           : style->character;
    const character_layout carried = carried_by_element(element, p);
    const character_layout *paragraph_character = element;
    if (carried.underline != element->underline || carried.strikethrough != element->strikethrough)
        runs.own_copy = paragraph_character = &carried;
    if (compare_css_paragraph_layouts(style->paragraph, layout) ||
        compare_css_character_layouts(style->character, paragraph_character)) {
        runs.style_paragraph = style->paragraph;
        runs.own_paragraph = layout;
        runs.style_character = style->character;
        runs.paragraph_character = paragraph_character;
    }
    runs.current = paragraph_character;
    write_paragraph_start(out, runs);
    if (layout->bullet != nullptr && layout->bullet->on)
        write_bullet(out, layout->bullet, p->base_character, &runs.blank_state);

    // The base character layout is already expressed by the class and the
    // STYLE attribute, so text that no run covers needs no SPAN (unless a run
    // took a decoration from the element); the closing change closes every
    // SPAN still open.
    const run_writer &writer = paragraph_has_page_break(p)
                                   ? html4_run_writer_with_rules
                                   : html4_run_writer;
    character_run_walk walk = start_character_runs(out, writer, paragraph_character, &runs);
    write_character_runs(&walk, p);
    close_character_runs(&walk, paragraph_character);
    if (p->length == 0) put_text(out, "&nbsp;");
    put_text(out, "</P>\n");
}

void write_html4_word(FILE *out, const word_file *file) {
    const word_styles_section *styles = file->styles;
    html4_page page = make_html4_page(file);
    write_html_head_start(out, HTML_VERSION_4_0);
    write_title(out, file->page_layout->header);
    put_text(out, "  <STYLE TYPE=\"text/css\"><!--\n");
    const color *background = styles->normal->paragraph->background_color;
    fprintf(out, "  BODY { background-color: #%02x%02x%02x }\n", background->red,
            background->green, background->blue);
    write_html4_style_rule(out, nullptr, styles->normal, "");
    for (uint32_t i = 0; i < get_list_length(styles->styles); i++)
        write_html4_style_rule(out, styles->normal, list_at<word_style>(styles->styles, i),
                               page.classes[i]);
    put_text(out, "  --></STYLE>\n</HEAD>\n<BODY>\n");
    for (uint32_t i = 0; i < get_list_length(file->paragraphs); i++)
        write_html4_paragraph(out, list_at<paragraph>(file->paragraphs, i), file, page);
    put_text(out, "</BODY>\n</HTML>\n");
}

int write_html4(const char *output_name, const psion_file *file, const char *type_name) {
    if (file->type != FILE_TYPE_WORD && file->type != FILE_TYPE_SHEET)
        return write_html3(output_name, file, type_name);
    static constexpr text_document_routines documents = {write_html4_word, nullptr,
                                                         write_html4_sheet};
    return write_text_document(output_name, file, documents);
}

status_code register_html4_format(list *formats) {
    // The writer reads the paragraphs' texts from the input (paragraph_text).
    const output_format html4 = {"HTML4", "HTML 4.0 with cascading style sheets", write_html4,
                                 {.texts_in_model = false}};
    return add_list_element(formats, &html4);
}
