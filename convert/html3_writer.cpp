// The HTML 3.2 writer: its character table, its layout-change routine for the
// character-run walk with the stack of open elements that keeps them nested,
// the paragraph and document routines, the preformatted lines of a TextEd
// document, and its registration as "HTML3".
#include "html3_writer.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "character_run_walk.h"
#include "html_head.h"
#include "html_markup.h"
#include "output_bytes.h"
#include "output_formats.h"
#include "sheet_table_writer.h"
#include "text_writer_frame.h"
#include "writer_kit.h"

namespace {

constexpr const char *html3_entry(int byte) {
    switch (byte) {
    case 6: return "<P>  ";
    case 7: return "<BR>";
    case 8: return "<P>";
    case 9: case 16: return " ";
    default: return html_text_entry(byte);
    }
}


// Upper limits of the FONT SIZE steps, in points; larger sizes are "7".
constexpr double html3_font_size_limits[] = {8, 10, 12, 14, 18, 24};
constexpr const char *html3_font_sizes[] = {"1", "2", "3", "4", "5", "6", "7"};

inline size_t font_size_step(double points) {
    size_t step = 0;
    while (step < std::size(html3_font_size_limits) && points > html3_font_size_limits[step])
        step++;
    return step;
}

// Equal fonts and colours are mostly one record (the parse pools them), so
// the records are compared before their values.
inline bool same_font_and_size(const character_layout *a, const character_layout *b) {
    const color *ca = a->color, *cb = b->color;
    const font *fa = a->font, *fb = b->font;
    return a->font_size == b->font_size &&
           (ca == cb || (ca->red == cb->red && ca->green == cb->green && ca->blue == cb->blue)) &&
           (fa == fb || (fa->screen_font == fb->screen_font && strcmp(fa->name, fb->name) == 0));
}

// The inline elements of a paragraph, which nest: each closes in the
// reverse order of opening, so an element that ends while others opened
// after it are still open closes them first and opens again those that go
// on. A FONT element, when one is open, is the outermost: a change of font
// closes everything and opens the FONT element first.
enum html3_element : uint8_t {
    ELEMENT_FONT,
    ELEMENT_I,
    ELEMENT_B,
    ELEMENT_U,
    ELEMENT_STRIKE,
    ELEMENT_SUP,
    ELEMENT_SUB,
    ELEMENT_COUNT,
};

constexpr unsigned bit(int element) {
    return 1u << element;
}

// A tag of a few bytes, with zeros after it to a fixed size: putting it
// where there is room for that size is one store and a move of the end,
// with no call and no loop over its length.
struct short_tag {
    char text[16];
    uint8_t length;
};

constexpr short_tag make_short_tag(const char *text) {
    short_tag tag{};
    while (text[tag.length] != '\0') {
        tag.text[tag.length] = text[tag.length];
        tag.length++;
    }
    return tag;
}

// The tags of the elements but FONT's opening tag, which is made from the
// layout.
constexpr short_tag opening_tags[ELEMENT_COUNT] = {
    make_short_tag(""),         make_short_tag("<I>"),   make_short_tag("<B>"),
    make_short_tag("<U>"),      make_short_tag("<STRIKE>"), make_short_tag("<SUP>"),
    make_short_tag("<SUB>"),
};
constexpr short_tag closing_tags[ELEMENT_COUNT] = {
    make_short_tag("</FONT>"),  make_short_tag("</I>"),  make_short_tag("</B>"),
    make_short_tag("</U>"),     make_short_tag("</STRIKE>"), make_short_tag("</SUP>"),
    make_short_tag("</SUB>"),
};

// The start of a paragraph's P element by its place in the tags: 0 for a
// list item's (a P after a page break inside it), then left, centre,
// right, and full justification written as left.
constexpr short_tag paragraph_starts[] = {
    make_short_tag("<P>"),           make_short_tag("<P ALIGN=left>"),
    make_short_tag("<P ALIGN=center>"), make_short_tag("<P ALIGN=right>"),
    make_short_tag("<P ALIGN=left>"),
};
constexpr short_tag list_start = make_short_tag("<UL><LI>");
constexpr short_tag paragraph_end = make_short_tag("</P>\n");
constexpr short_tag list_end = make_short_tag("</UL>\n");

// Puts the tag at to, which has room for its fixed size; returns its end.
inline char *put_short_tag(char *to, const short_tag &tag) {
    memcpy(to, tag.text, sizeof tag.text);
    return to + tag.length;
}

inline void put_short_tag(FILE *out, const short_tag &tag) {
    size_t room = 0;
    char *to = output_room(out, &room);
    if (room >= sizeof tag.text)
        take_output_room(out, put_short_tag(to, tag));
    else
        put_bytes(out, tag.text, tag.length);
}

// Puts count bytes of text at to in stores of a fixed size, for kept markup
// (mostly a FONT tag of less than 64 bytes): to has room, and text is
// readable, up to 64 bytes or count rounded up to 16. Returns the end of
// the count bytes.
inline char *put_in_sixteens(char *to, const char *text, size_t count) {
    memcpy(to, text, 64);
    for (size_t i = 64; i < count; i += 16) memcpy(to + i, text + i, 16);
    return to + count;
}

// The markup of one layout change is made in the stream's buffer when that
// has room for the most a change writes (all elements closed, a kept FONT
// tag with its attribute tags, each put in stores of a fixed size), else in
// a piece of its own that goes on the stream at the end.
constexpr size_t MARKUP_ROOM = 320;

struct markup_room {
    FILE *out;
    char *at;
    bool in_stream;
    char piece[MARKUP_ROOM];
};

inline void begin_markup(markup_room &room, FILE *out) {
    size_t size = 0;
    char *start = output_room(out, &size);
    room.out = out;
    room.in_stream = size >= MARKUP_ROOM;
    room.at = room.in_stream ? start : room.piece;
}

inline void end_markup(markup_room &room) {
    if (room.in_stream)
        take_output_room(room.out, room.at);
    else
        put_bytes(room.out, room.piece, static_cast<size_t>(room.at - room.piece));
}

// The FACE attributes of the fonts that a page's FONT elements named (with
// the end of the tag), by the font's record: the records stay as they are
// while the page is written, so a record found here has the text made for
// its name. A font not found takes the text kept for its name and screen
// font (made_font_text), which then goes in here in the place of its
// record, with a copy of a fixed size for a FONT tag that is kept.
constexpr size_t MOST_KEPT_FACE = 112;

struct html3_face {
    const font *f = nullptr;  // none: the place is empty
    std::string text;
    char kept[MOST_KEPT_FACE];  // the text, when it fits
};

struct html3_faces {
    static constexpr size_t PLACES = 32;
    html3_face places[PLACES];
};

// What a layout record opens after a change of font: its FONT tag and the
// tags of its attribute elements, in the order that they then stand open.
// Kept by the record for the page (the records stay as they are while it
// is written; equal layouts are mostly one record), so that a run's change
// of font costs a copy. A FONT tag too long for the place is not kept but
// made again each time (its attribute tags alone are kept).
struct html3_layout_markup {
    const character_layout *layout = nullptr;  // none: the place is empty
    unsigned attributes;      // the set of its attribute elements
    uint8_t font_length;      // of the FONT tag at the start of text; 0: not kept
    uint8_t length;           // of the FONT tag and the attribute tags
    uint8_t count;            // of the elements open after them
    uint64_t open;            // those elements, as html3_stack holds them
    char text[160];
};
static_assert(sizeof "<FONT SIZE=1 COLOR=#000000" - 1 + MOST_KEPT_FACE + sizeof "<I><B><U><STRIKE><SUP>" - 1 <=
                  sizeof html3_layout_markup::text,
              "a kept FONT tag and its attribute tags fit in the place");

// The kept markup of a page: places in pairs, so that two records that a
// page takes by turns can both stay even where their place is the same;
// a record not found takes the place of the pair that was made longer ago.
struct html3_page_markup {
    html3_faces faces;
    static constexpr int PAIR_BITS = 6;
    html3_layout_markup layouts[size_t{2} << PAIR_BITS];
    uint8_t older[size_t{1} << PAIR_BITS] = {};  // of each pair, the place made longer ago
};

// The elements open, outermost first, a byte each from the lowest (zeros
// above them), and as a set (a bit for each). A change works on a copy of
// its own, which no byte of the markup it writes can stand for.
struct html3_stack {
    uint64_t open = 0;
    int count = 0;
    unsigned set = 0;
};

inline int element_at(const html3_stack &stack, int place) {
    return static_cast<int>(stack.open >> (8 * place) & 0xFF);
}

// The elements open in the paragraph being written, the layout whose FONT
// element is open, for opening it again, and the start of the paragraph's
// P element (its place in paragraph_starts), for the P that goes on after
// a page break.
struct html3_elements {
    html3_page_markup *page = nullptr;
    html3_stack stack;
    const character_layout *font_layout = nullptr;
    int paragraph_start = 0;
};

// The attribute elements that text in the layout stands in.
unsigned attribute_elements(const character_layout *layout) {
    return unsigned{layout->italic != 0} << ELEMENT_I | unsigned{layout->bold != 0} << ELEMENT_B |
           unsigned{layout->underline != 0} << ELEMENT_U |
           unsigned{layout->strikethrough != 0} << ELEMENT_STRIKE |
           unsigned{layout->super_sub == SUPER_SUB_SUPERSCRIPT} << ELEMENT_SUP |
           unsigned{layout->super_sub == SUPER_SUB_SUBSCRIPT} << ELEMENT_SUB;
}

// The FACE attribute of a font and the end of the FONT tag.
std::string make_face_text(const font *f) {
    std::string text = " FACE=\"";
    write_html_attribute_text(&text, f->name);
    switch (f->screen_font) {
    case SCREEN_FONT_SANS_SERIF: text += ", Sans-Serif\">"; break;
    case SCREEN_FONT_MONOSPACE: text += ", Monospace\">"; break;
    default: text += ", Serif\">"; break;
    }
    return text;
}

inline const html3_face &face_of(html3_faces &faces, const font *f) {
    html3_face &face = faces.places[(reinterpret_cast<uintptr_t>(f) / alignof(font)) % html3_faces::PLACES];
    if (face.f != f) {
        static thread_local made_font_texts made;
        face.text = made_font_text(made, f, make_face_text);
        if (face.text.size() <= sizeof face.kept) memcpy(face.kept, face.text.data(), face.text.size());
        face.f = f;
    }
    return face;
}

// "<FONT SIZE=" and the step's digit, " COLOR=" and the colour, at to;
// returns their end.
inline char *make_font_tag_start(char *to, const character_layout *layout) {
    static constexpr char start[] = "<FONT SIZE=";
    memcpy(to, start, sizeof start - 1);
    char *end = to + sizeof start - 1;
    *end++ = html3_font_sizes[font_size_step(layout->font_size)][0];
    memcpy(end, " COLOR=", 7);
    return make_html_color(end + 7, layout->color);
}

// The FONT tag of a layout whose tag is not kept, in two pieces.
void write_font_tag(FILE *out, html3_faces &faces, const character_layout *layout) {
    char start[32];
    put_bytes(out, start, static_cast<size_t>(make_font_tag_start(start, layout) - start));
    put_text(out, face_of(faces, layout->font).text);
}

__attribute__((noinline)) void make_layout_markup(html3_faces &faces, html3_layout_markup &kept,
                                                  const character_layout *layout) {
    kept.layout = layout;
    kept.attributes = attribute_elements(layout);
    char *end = make_font_tag_start(kept.text, layout);
    const html3_face &face = face_of(faces, layout->font);
    if (face.text.size() <= sizeof face.kept)
        end = put_in_sixteens(end, face.kept, face.text.size());
    else
        end = kept.text;
    kept.font_length = static_cast<uint8_t>(end - kept.text);
    kept.count = 1;
    kept.open = ELEMENT_FONT;
    for (unsigned rest = kept.attributes; rest != 0; rest &= rest - 1) {
        const int element = __builtin_ctz(rest);
        memcpy(end, opening_tags[element].text, opening_tags[element].length);
        end += opening_tags[element].length;
        kept.open |= uint64_t(element) << (8 * kept.count++);
    }
    kept.length = static_cast<uint8_t>(end - kept.text);
}

inline size_t layout_pair(const character_layout *layout) {
    const uint64_t mixed =
        reinterpret_cast<uintptr_t>(layout) / alignof(character_layout) * 0x9E3779B97F4A7C15ull;
    return mixed >> (64 - html3_page_markup::PAIR_BITS);
}

// The markup of a layout record, made now unless kept in its pair.
inline const html3_layout_markup &layout_markup(html3_page_markup &page,
                                                const character_layout *layout) {
    const size_t pair = layout_pair(layout);
    html3_layout_markup *places = page.layouts + 2 * pair;
    if (places[0].layout == layout) return places[0];
    if (places[1].layout == layout) return places[1];
    const int older = page.older[pair];
    page.older[pair] = static_cast<uint8_t>(older ^ 1);
    make_layout_markup(page.faces, places[older], layout);
    return places[older];
}

// Closes the open elements from place on, innermost first.
inline char *close_elements_from(char *at, html3_stack &stack, int place) {
    for (int i = stack.count; i-- > place;) {
        const int element = element_at(stack, i);
        at = put_short_tag(at, closing_tags[element]);
        stack.set &= ~bit(element);
    }
    stack.open &= (uint64_t{1} << (8 * place)) - 1;
    stack.count = place;
    return at;
}

inline char *close_elements(char *at, html3_stack &stack) {
    for (int i = stack.count; i-- > 0;) at = put_short_tag(at, closing_tags[element_at(stack, i)]);
    stack = html3_stack{};
    return at;
}

inline void push_element(html3_stack &stack, int element) {
    stack.open |= uint64_t(element) << (8 * stack.count++);
    stack.set |= bit(element);
}

// Opens the elements of the set that are not open, in the order I, B, U,
// STRIKE, SUP or SUB.
inline char *open_attribute_elements(char *at, html3_stack &stack, unsigned wanted) {
    for (unsigned missing = wanted & ~stack.set; missing != 0; missing &= missing - 1) {
        const int element = __builtin_ctz(missing);
        at = put_short_tag(at, opening_tags[element]);
        push_element(stack, element);
    }
    return at;
}

// Closes the attribute elements that are not wanted, with those opened
// after them, and opens those wanted that are not open.
inline char *change_attribute_elements(char *at, html3_stack &stack, unsigned wanted) {
    const unsigned ending = stack.set & ~wanted & ~bit(ELEMENT_FONT);
    if (ending != 0) {
        int first = 0;
        while (!(ending & bit(element_at(stack, first)))) first++;
        at = close_elements_from(at, stack, first);
    }
    return open_attribute_elements(at, stack, wanted);
}

// The change from one layout to the next, with open_layout(at) putting the
// FONT tag and attribute tags of the markup and returning their end.
template <typename OpenLayout>
inline char *change_layout(char *at, html3_elements &elements, const character_layout *from,
                           const html3_layout_markup &markup, int *flags, OpenLayout open_layout) {
    const int walk_flags = *flags;
    html3_stack stack = elements.stack;
    const bool closing_font = (walk_flags & RUN_FLAG_WRITER) && (walk_flags & RUN_FLAG_CLOSING);
    if (same_font_and_size(from, markup.layout) && !closing_font) {
        at = change_attribute_elements(at, stack, markup.attributes);
    } else {
        at = close_elements(at, stack);
        if (walk_flags & RUN_FLAG_CLOSING) {
            at = open_attribute_elements(at, stack, markup.attributes);
        } else {
            *flags = walk_flags | RUN_FLAG_WRITER;
            at = open_layout(at);
            stack.open = markup.open;
            stack.count = markup.count;
            stack.set = markup.attributes | bit(ELEMENT_FONT);
            elements.font_layout = markup.layout;
        }
    }
    elements.stack = stack;
    return at;
}

// The layout's FONT tag, from its kept markup.
void put_font_tag(markup_room &room, html3_page_markup &page, const html3_layout_markup &markup) {
    if (markup.font_length != 0) {
        room.at = put_in_sixteens(room.at, markup.text, markup.font_length);
        return;
    }
    end_markup(room);
    write_font_tag(room.out, page.faces, markup.layout);
    begin_markup(room, room.out);
}

// A change where the stream's buffer has too little room, or to a layout
// whose FONT tag is not kept.
__attribute__((noinline)) void write_layout_change_in_pieces(FILE *out, const character_layout *from,
                                                           const character_layout *to, int *flags,
                                                           html3_elements &elements) {
    const html3_layout_markup &markup = layout_markup(*elements.page, to);
    markup_room room;
    begin_markup(room, out);
    room.at = change_layout(room.at, elements, from, markup, flags, [&](char *at) {
        room.at = at;
        if (markup.font_length == 0) put_font_tag(room, *elements.page, markup);
        return put_in_sixteens(room.at, markup.text, markup.length);
    });
    end_markup(room);
}

// A new paragraph inside the text (bytes 6 and 8): the elements cannot stand
// around it, so they close before it and open again after it. After a page
// break the paragraph goes on in a P of its own alignment.
void write_paragraph_inside(FILE *out, html3_elements &elements, int byte, const char *tag,
                            size_t length) {
    const html3_stack open = elements.stack;
    html3_stack stack;
    markup_room room;
    begin_markup(room, out);
    room.at = close_elements(room.at, stack = open);
    if (byte == 8) {
        room.at = put_short_tag(room.at, paragraph_starts[elements.paragraph_start]);
    } else {
        memcpy(room.at, tag, length);
        room.at += length;
    }
    for (int i = 0; i < open.count; i++) {
        const int element = element_at(open, i);
        if (element == ELEMENT_FONT)
            put_font_tag(room, *elements.page, layout_markup(*elements.page, elements.font_layout));
        else
            room.at = put_short_tag(room.at, opening_tags[element]);
        push_element(stack, element);
    }
    elements.stack = stack;
    end_markup(room);
}

// The earliest byte 6 or 8 among count bytes, or none.
const char *find_paragraph_byte(const char *bytes, size_t count) {
    const char *six = static_cast<const char *>(memchr(bytes, 6, count));
    const char *eight = static_cast<const char *>(memchr(bytes, 8, six ? six - bytes : count));
    return eight ? eight : six;
}

void write_html3_text(FILE *out, const character_table &table, const char *bytes, size_t count,
                      void *state) {
    html3_elements &elements = *static_cast<html3_elements *>(state);
    const char *end = bytes + count;
    while (bytes < end) {
        const char *next = find_paragraph_byte(bytes, end - bytes);
        if (next == nullptr) {
            write_table_text(out, table, bytes, static_cast<size_t>(end - bytes));
            return;
        }
        write_table_text(out, table, bytes, static_cast<size_t>(next - bytes));
        const int byte = static_cast<uint8_t>(*next);
        write_paragraph_inside(out, elements, byte, table[byte], table.lengths[byte]);
        bytes = next + 1;
    }
}

// What a page's paragraphs share: the kept markup, the elements of the
// paragraph being written, and a walk for paragraphs without and with a
// page break, made once: a walk whose current layout is set back to the
// base and whose flags to 0 is one started anew.
struct html3_page {
    html3_page_markup markup;
    html3_elements elements;
    character_run_walk runs;
    character_run_walk runs_with_breaks;
};

void start_html3_page(FILE *out, html3_page &page, const character_layout *base);
void write_paragraph(FILE *out, const paragraph *p, const character_layout *base, html3_page &page);

void write_paragraphs(FILE *out, const list *paragraphs, const character_layout *base) {
    html3_page page;
    start_html3_page(out, page, base);
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_paragraph(out, list_at<paragraph>(paragraphs, i), base, page);
}

}  // namespace


constexpr character_table html3_character_table = make_character_table(html3_entry);

namespace {

// A paragraph's text is split at every byte 6, so only a page break (8)
// stands inside one; the runs of a paragraph without one are written
// through the table as they are. A change to the layout that is open writes
// nothing, and the text is the same in any pieces: runs of one layout are
// written as one.
constexpr run_writer html3_runs = {&html3_character_table, write_html3_layout_change, nullptr, true};
constexpr run_writer html3_runs_with_breaks = {&html3_character_table, write_html3_layout_change,
                                               write_html3_text, true};

// A TextEd document's text: its lines as they stand, in a PRE element, so
// that a program keeps its indentation, tabs and blank lines in a
// fixed-width font. Breaks inside a line are line ends; no markup but the
// references of the four markup characters.
constexpr const char *html3_preformatted_entry(int byte) {
    switch (byte) {
    case 6: case 7: case 8: return "\n";
    case 9: return "\t";
    case 16: return " ";
    default: return html_text_entry(byte);
    }
}

constexpr character_table html3_preformatted_table = make_character_table(html3_preformatted_entry);

}  // namespace

const char *html3_font_size(double points) {
    return html3_font_sizes[font_size_step(points)];
}

character_layout *make_html3_base_layout(const font *f, const color *text_color,
                                         const color *background_color) {
    return make_writer_base_layout(f, text_color, background_color);
}

void write_html3_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state) {
    html3_elements &elements = *static_cast<html3_elements *>(state);
    const html3_layout_markup *markup = &layout_markup(*elements.page, to);
    size_t room = 0;
    char *at = output_room(out, &room);
    if (markup->font_length == 0 || room < MARKUP_ROOM) {
        write_layout_change_in_pieces(out, from, to, flags, elements);
        return;
    }
    take_output_room(out, change_layout(at, elements, from, *markup, flags, [markup](char *end) {
        return put_in_sixteens(end, markup->text, markup->length);
    }));
}

// A bulleted paragraph is a list item in a list of its own; a P element
// cannot hold a list. The alignment of a P element does not reach a list
// that stands after it, so a list item has none.
void write_html3_paragraph(FILE *out, const paragraph *p, const character_layout *base) {
    html3_page page;
    start_html3_page(out, page, base);
    write_paragraph(out, p, base, page);
}

namespace {

void start_html3_page(FILE *out, html3_page &page, const character_layout *base) {
    page.elements.page = &page.markup;
    page.runs = start_character_runs(out, html3_runs, base, &page.elements);
    page.runs_with_breaks = start_character_runs(out, html3_runs_with_breaks, base, &page.elements);
}

void write_paragraph(FILE *out, const paragraph *p, const character_layout *base, html3_page &page) {
    const paragraph_layout *layout = p->base_paragraph;
    const bool bulleted = layout->bullet != nullptr && layout->bullet->on;
    html3_elements &elements = page.elements;
    elements.stack = html3_stack{};
    elements.font_layout = nullptr;
    if (bulleted) {
        elements.paragraph_start = 0;
        put_short_tag(out, list_start);
    } else {
        elements.paragraph_start = layout->horizontal_justify < 4 ? 1 + layout->horizontal_justify : 1;
        put_short_tag(out, paragraph_starts[elements.paragraph_start]);
    }
    character_run_walk &walk = paragraph_has_page_break(p) ? page.runs_with_breaks : page.runs;
    walk.current = base;
    walk.flags = 0;
    write_character_runs(&walk, p);
    if (p->length == 0) put_text(out, "<BR>");
    close_character_runs(&walk, base);
    put_short_tag(out, bulleted ? list_end : paragraph_end);
}

}  // namespace

void write_html3_word(FILE *out, const word_file *file) {
    const color white = {255, 255, 255};
    const color black = {0, 0, 0};
    character_layout *base =
        make_html3_base_layout(file->styles->normal->character->font, &white, &black);
    write_html_head_start(out, HTML_VERSION_3_2);
    put_text(out, "<BODY>\n");
    // A base layout that could not be made leaves the page without paragraphs.
    if (base != nullptr) write_paragraphs(out, file->paragraphs, base);
    put_text(out, "</BODY>\n</HTML>\n");
    free_character_layout(base);
}

void write_html3_texted(FILE *out, const texted_file *file) {
    write_html_head_start(out, HTML_VERSION_3_2);
    put_text(out, "<BODY>\n<PRE>\n");  // the parser drops a line end after the tag
    const list *paragraphs = file->texted->paragraphs;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        write_table_text(out, html3_preformatted_table, paragraph_text(p), p->length);
        put_char(out, '\n');
    }
    put_text(out, "</PRE>\n</BODY>\n</HTML>\n");
}

int write_html3(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    static constexpr text_document_routines documents = {write_html3_word, write_html3_texted,
                                                         write_html3_sheet};
    return write_text_document(output_name, file, documents);
}

status_code register_html3_format(list *formats) {
    // The writer reads the paragraphs' texts from the input (paragraph_text),
    // of a paragraph's layout its bullet and alignment, and of the runs'
    // layouts all but the background colour.
    output_format html3 = {"HTML3", "HTML 3.2, not verified so probably not completely compliant",
                           write_html3};
    html3.needs.whole_paragraph_layouts = false;
    html3.needs.character_fields = CHARACTER_FIELDS_ALL & ~CHARACTER_FIELD_BACKGROUND_COLOR;
    html3.needs.texts_in_model = false;
    return add_list_element(formats, &html3);
}
