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

// Equal fonts and colours are mostly one record (the parse pools them), so
// the records are compared before their values.
bool same_font_and_size(const character_layout *a, const character_layout *b) {
    const color *ca = a->color, *cb = b->color;
    const font *fa = a->font, *fb = b->font;
    return a->font_size == b->font_size &&
           (ca == cb || (ca->red == cb->red && ca->green == cb->green && ca->blue == cb->blue)) &&
           (fa == fb || (fa->screen_font == fb->screen_font && strcmp(fa->name, fb->name) == 0));
}

// The FACE texts of the fonts that a page's FONT elements named, by the
// font's record: the records stay as they are while the page is written,
// so a record found here has the text made for its name. A font not found
// takes the text kept for its name and screen font (made_font_text), which
// then goes in here in the place of its record.
//
// Beside them, the whole opening FONT tags written last, by what each is
// made of (the font's record, the size's step and the colour): a page's
// runs take a few tags again and again, and one found costs a copy.
struct html3_font_tag {
    const font *f = nullptr;  // none: the place is empty
    uint32_t key;             // the size's digit and the colour (font_tag_key)
    uint32_t length;
    char text[112];
};

struct html3_faces {
    static constexpr size_t PLACES = 16;
    const font *fonts[PLACES] = {};
    std::string texts[PLACES];
    static constexpr size_t TAG_PLACES = 64;
    html3_font_tag tags[TAG_PLACES];
};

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

// The tags of the elements but FONT's opening tag, which is made from the
// layout; each a literal, so that putting it costs no call.
void put_opening_tag(FILE *out, int element) {
    switch (element) {
    case ELEMENT_I: put_text(out, "<I>"); break;
    case ELEMENT_B: put_text(out, "<B>"); break;
    case ELEMENT_U: put_text(out, "<U>"); break;
    case ELEMENT_STRIKE: put_text(out, "<STRIKE>"); break;
    case ELEMENT_SUP: put_text(out, "<SUP>"); break;
    default: put_text(out, "<SUB>"); break;
    }
}

void put_closing_tag(FILE *out, int element) {
    switch (element) {
    case ELEMENT_FONT: put_text(out, "</FONT>"); break;
    case ELEMENT_I: put_text(out, "</I>"); break;
    case ELEMENT_B: put_text(out, "</B>"); break;
    case ELEMENT_U: put_text(out, "</U>"); break;
    case ELEMENT_STRIKE: put_text(out, "</STRIKE>"); break;
    case ELEMENT_SUP: put_text(out, "</SUP>"); break;
    default: put_text(out, "</SUB>"); break;
    }
}

constexpr unsigned bit(int element) {
    return 1u << element;
}

// The elements open in the paragraph being written, outermost first, as a
// set too (a bit for each), the layout whose FONT element is open, for
// opening it again, and the paragraph's ALIGN attribute, for the P that
// goes on after a page break.
struct html3_elements {
    html3_faces *faces = nullptr;
    uint8_t open[ELEMENT_COUNT];
    int count = 0;
    unsigned open_set = 0;
    const character_layout *font_layout = nullptr;
    const char *align = "";
};

// The attribute elements that text in the layout stands in.
unsigned attribute_elements(const character_layout *layout) {
    unsigned set = 0;
    if (layout->italic) set |= bit(ELEMENT_I);
    if (layout->bold) set |= bit(ELEMENT_B);
    if (layout->underline) set |= bit(ELEMENT_U);
    if (layout->strikethrough) set |= bit(ELEMENT_STRIKE);
    if (layout->super_sub == SUPER_SUB_SUPERSCRIPT) set |= bit(ELEMENT_SUP);
    if (layout->super_sub == SUPER_SUB_SUBSCRIPT) set |= bit(ELEMENT_SUB);
    return set;
}

void write_font_element(FILE *out, html3_faces &faces, const character_layout *to);

void open_element(FILE *out, html3_elements &elements, int element,
                  const character_layout *layout) {
    if (element == ELEMENT_FONT) {
        write_font_element(out, *elements.faces, layout);
        elements.font_layout = layout;
    } else {
        put_opening_tag(out, element);
    }
    elements.open[elements.count++] = static_cast<uint8_t>(element);
    elements.open_set |= bit(element);
}

// Closes the open elements from place on, innermost first.
void close_elements_from(FILE *out, html3_elements &elements, int place) {
    while (elements.count > place) {
        const int element = elements.open[--elements.count];
        put_closing_tag(out, element);
        elements.open_set &= ~bit(element);
    }
}

// Opens the elements of the set that are not open, in the order I, B, U,
// STRIKE, SUP or SUB.
void open_attribute_elements(FILE *out, html3_elements &elements, unsigned wanted,
                             const character_layout *layout) {
    for (unsigned missing = wanted & ~elements.open_set; missing != 0; missing &= missing - 1)
        open_element(out, elements, __builtin_ctz(missing), layout);
}

// Closes the attribute elements that are not wanted, with those opened
// after them (open_attribute_elements opens again those that are wanted).
void close_attribute_elements(FILE *out, html3_elements &elements, unsigned wanted) {
    const unsigned ending = elements.open_set & ~wanted & ~bit(ELEMENT_FONT);
    if (ending == 0) return;
    int first = 0;
    while (!(ending & bit(elements.open[first]))) first++;
    close_elements_from(out, elements, first);
}

// A new paragraph inside the text (bytes 6 and 8): the elements cannot stand
// around it, so they close before it and open again after it. After a page
// break the paragraph goes on in a P of its own alignment.
void write_paragraph_inside(FILE *out, html3_elements &elements, int byte, const char *tag,
                            size_t length) {
    uint8_t open[ELEMENT_COUNT];
    const int count = elements.count;
    memcpy(open, elements.open, sizeof open);
    close_elements_from(out, elements, 0);
    if (byte == 8) {
        put_text(out, "<P");
        put_text(out, elements.align);
        put_char(out, '>');
    } else {
        put_bytes(out, tag, length);
    }
    for (int i = 0; i < count; i++) open_element(out, elements, open[i], elements.font_layout);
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

const std::string &face_text(html3_faces &faces, const font *f) {
    const size_t place = (reinterpret_cast<uintptr_t>(f) / alignof(font)) % html3_faces::PLACES;
    if (faces.fonts[place] != f) {
        static thread_local made_font_texts made;
        faces.texts[place] = made_font_text(made, f, make_face_text);
        faces.fonts[place] = f;
    }
    return faces.texts[place];
}

uint32_t font_tag_key(char size_digit, const color *c) {
    return static_cast<uint32_t>(static_cast<uint8_t>(size_digit)) << 24 |
           static_cast<uint32_t>(c->red) << 16 | static_cast<uint32_t>(c->green) << 8 | c->blue;
}

size_t font_tag_place(const font *f, uint32_t key) {
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(f) / alignof(font) + key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 58) % html3_faces::TAG_PLACES;
}

void write_font_element(FILE *out, html3_faces &faces, const character_layout *to) {
    const char size_digit = html3_font_size(to->font_size)[0];
    const uint32_t key = font_tag_key(size_digit, to->color);
    html3_font_tag &kept = faces.tags[font_tag_place(to->font, key)];
    if (kept.f == to->font && kept.key == key) {
        put_bytes(out, kept.text, kept.length);
        return;
    }
    // "<FONT SIZE=" and the step's digit, " COLOR=" and the colour, and the
    // face, in one piece where it fits.
    static constexpr char start[] = "<FONT SIZE=";
    char tag[128];
    memcpy(tag, start, sizeof start - 1);
    char *end = tag + sizeof start - 1;
    *end++ = size_digit;
    memcpy(end, " COLOR=", 7);
    end = make_html_color(end + 7, to->color);
    const std::string &face = face_text(faces, to->font);
    if (face.size() <= static_cast<size_t>(tag + sizeof tag - end)) {
        memcpy(end, face.data(), face.size());
        const size_t length = static_cast<size_t>(end - tag) + face.size();
        put_bytes(out, tag, length);
        if (length <= sizeof kept.text) {
            memcpy(kept.text, tag, length);
            kept.length = static_cast<uint32_t>(length);
            kept.key = key;
            kept.f = to->font;
        }
    } else {
        put_bytes(out, tag, static_cast<size_t>(end - tag));
        put_bytes(out, face.data(), face.size());
    }
}

void write_paragraph(FILE *out, const paragraph *p, const character_layout *base,
                     html3_faces &faces);

void write_paragraphs(FILE *out, const list *paragraphs, const character_layout *base) {
    html3_faces faces;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_paragraph(out, list_at<paragraph>(paragraphs, i), base, faces);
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
    size_t step = 0;
    while (step < std::size(html3_font_size_limits) && points > html3_font_size_limits[step])
        step++;
    return html3_font_sizes[step];
}

character_layout *make_html3_base_layout(const font *f, const color *text_color,
                                         const color *background_color) {
    return make_writer_base_layout(f, text_color, background_color);
}

void write_html3_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state) {
    html3_elements &elements = *static_cast<html3_elements *>(state);
    const bool closing_font = (*flags & RUN_FLAG_WRITER) && (*flags & RUN_FLAG_CLOSING);
    const unsigned wanted = attribute_elements(to);
    if (same_font_and_size(from, to) && !closing_font) {
        close_attribute_elements(out, elements, wanted);
        open_attribute_elements(out, elements, wanted, to);
        return;
    }
    close_elements_from(out, elements, 0);
    if (!(*flags & RUN_FLAG_CLOSING)) {
        *flags |= RUN_FLAG_WRITER;
        open_element(out, elements, ELEMENT_FONT, to);
    }
    open_attribute_elements(out, elements, wanted, to);
}

// A bulleted paragraph is a list item in a list of its own; a P element
// cannot hold a list. The alignment of a P element does not reach a list
// that stands after it, so a list item has none.
void write_html3_paragraph(FILE *out, const paragraph *p, const character_layout *base) {
    html3_faces faces;
    write_paragraph(out, p, base, faces);
}

namespace {

void write_paragraph(FILE *out, const paragraph *p, const character_layout *base,
                     html3_faces &faces) {
    static constexpr const char *aligns[] = {" ALIGN=left", " ALIGN=center", " ALIGN=right",
                                             " ALIGN=left"};  // full justification as left
    const paragraph_layout *layout = p->base_paragraph;
    const bool bulleted = layout->bullet != nullptr && layout->bullet->on;
    html3_elements elements;
    elements.faces = &faces;
    if (bulleted) {
        put_text(out, "<UL><LI>");
    } else {
        elements.align = aligns[layout->horizontal_justify < 4 ? layout->horizontal_justify : 0];
        put_text(out, "<P");
        put_text(out, elements.align);
        put_char(out, '>');
    }
    const run_writer &runs =
        paragraph_has_page_break(p) ? html3_runs_with_breaks : html3_runs;
    character_run_walk walk = start_character_runs(out, runs, base, &elements);
    write_character_runs(&walk, p);
    if (p->length == 0) put_text(out, "<BR>");
    close_character_runs(&walk, base);
    put_text(out, bulleted ? "</UL>\n" : "</P>\n");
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
