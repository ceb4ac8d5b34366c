// The HTML 3.2 writer: its character table, its layout-change routine for the
// character-run walk, the paragraph and document routines, and its
// registration as "HTML3".
#include "html3_writer.h"

#include <cstring>
#include <iterator>
#include <string>

#include "character_run_walk.h"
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

constexpr run_writer html3_runs = {&html3_character_table, write_html3_layout_change};

// Upper limits of the FONT SIZE steps, in points; larger sizes are "7".
constexpr double html3_font_size_limits[] = {8, 10, 12, 14, 18, 24};
constexpr const char *html3_font_sizes[] = {"1", "2", "3", "4", "5", "6", "7"};

bool same_font_and_size(const character_layout *a, const character_layout *b) {
    return a->font_size == b->font_size && a->color->red == b->color->red &&
           a->color->green == b->color->green && a->color->blue == b->color->blue &&
           strcmp(a->font->name, b->font->name) == 0 &&
           a->font->screen_font == b->font->screen_font;
}

// Closes (or opens) the elements of a layout's attributes, in the order
// I, B, U, STRIKE, SUP or SUB.
void write_attribute_elements(FILE *out, const character_layout *layout, bool closing) {
    if (layout->italic) put_text(out, closing ? "</I>" : "<I>");
    if (layout->bold) put_text(out, closing ? "</B>" : "<B>");
    if (layout->underline) put_text(out, closing ? "</U>" : "<U>");
    if (layout->strikethrough) put_text(out, closing ? "</STRIKE>" : "<STRIKE>");
    if (layout->super_sub == SUPER_SUB_SUPERSCRIPT) put_text(out, closing ? "</SUP>" : "<SUP>");
    if (layout->super_sub == SUPER_SUB_SUBSCRIPT) put_text(out, closing ? "</SUB>" : "<SUB>");
}

// element: the opening and the closing tag.
void toggle(FILE *out, uint8_t from, uint8_t to, const char *const (&element)[2]) {
    if (from != to) put_text(out, element[from ? 1 : 0]);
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

void write_font_element(FILE *out, const character_layout *to) {
    // "<FONT SIZE=" and the step's digit, " COLOR=" and the colour, in one piece.
    char tag[32] = "<FONT SIZE=";
    char *end = tag + strlen(tag);
    *end++ = html3_font_size(to->font_size)[0];
    memcpy(end, " COLOR=", 7);
    end = make_html_color(end + 7, to->color);
    put_bytes(out, tag, static_cast<size_t>(end - tag));
    static thread_local made_font_texts faces;
    const std::string &face = made_font_text(faces, to->font, make_face_text);
    put_bytes(out, face.data(), face.size());
}

void write_paragraphs(FILE *out, const list *paragraphs, const character_layout *base) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_html3_paragraph(out, list_at<paragraph>(paragraphs, i), base);
}

// The page around the paragraphs, from the base layout; a base layout that
// could not be made leaves the page without paragraphs.
void write_page(FILE *out, const list *paragraphs, character_layout *base) {
    fputs("<!doctype html public \"-//W3C//DTD HTML 3.2 Final//EN\">"
          "\n<HTML>\n<HEAD>\n  <META NAME=\"GENERATOR\""
          " CONTENT=\"tavdoc-0.8.2 OS/2 port\">\n"
          "<BODY>\n",
          out);
    if (base != nullptr) write_paragraphs(out, paragraphs, base);
    put_text(out, "</BODY>\n</HTML>\n");
    free_character_layout(base);
}

}  // namespace

constexpr character_table html3_character_table = make_character_table(html3_entry);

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
                               const character_layout *to, int *flags, void * /*state*/) {
    const bool closing_font = (*flags & RUN_FLAG_WRITER) && (*flags & RUN_FLAG_CLOSING);
    if (same_font_and_size(from, to) && !closing_font) {
        toggle(out, from->italic, to->italic, {"<I>", "</I>"});
        toggle(out, from->bold, to->bold, {"<B>", "</B>"});
        toggle(out, from->underline, to->underline, {"<U>", "</U>"});
        toggle(out, from->strikethrough, to->strikethrough, {"<STRIKE>", "</STRIKE>"});
        if (from->super_sub != to->super_sub) {
            if (from->super_sub == SUPER_SUB_SUPERSCRIPT) put_text(out, "</SUP>");
            if (from->super_sub == SUPER_SUB_SUBSCRIPT) put_text(out, "</SUB>");
            if (to->super_sub == SUPER_SUB_SUPERSCRIPT) put_text(out, "<SUP>");
            if (to->super_sub == SUPER_SUB_SUBSCRIPT) put_text(out, "<SUB>");
        }
        return;
    }
    write_attribute_elements(out, from, true);
    if (*flags & RUN_FLAG_WRITER) put_text(out, "</FONT>");
    if (!(*flags & RUN_FLAG_CLOSING)) {
        *flags |= RUN_FLAG_WRITER;
        write_font_element(out, to);
    }
    write_attribute_elements(out, to, false);
}

void write_html3_paragraph(FILE *out, const paragraph *p, const character_layout *base) {
    static constexpr const char *aligns[] = {" ALIGN=left", " ALIGN=center", " ALIGN=right",
                                             " ALIGN=left"};  // full justification as left
    const paragraph_layout *layout = p->base_paragraph;
    const bool bulleted = layout->bullet != nullptr && layout->bullet->on;
    put_text(out, "<P");
    put_text(out, aligns[layout->horizontal_justify < 4 ? layout->horizontal_justify : 0]);
    put_char(out, '>');
    if (bulleted) put_text(out, "<UL><LI>");
    character_run_walk walk = start_character_runs(out, html3_runs, base);
    write_character_runs(&walk, p);
    if (p->text[0] == '\0') put_text(out, "<BR>");
    close_character_runs(&walk, base);
    if (bulleted) put_text(out, "</UL>");
    put_text(out, "</P>\n");
}

void write_html3_word(FILE *out, const word_file *file) {
    const color white = {255, 255, 255};
    const color black = {0, 0, 0};
    write_page(out, file->paragraphs,
               make_html3_base_layout(file->styles->normal->character->font, &white, &black));
}

void write_html3_texted(FILE *out, const texted_file *file) {
    write_page(out, file->texted->paragraphs, new_default_character_layout());
}

int write_html3(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    static constexpr text_document_routines documents = {write_html3_word, write_html3_texted,
                                                         write_html3_sheet};
    return write_text_document(output_name, file, documents);
}

status_code register_html3_format(list *formats) {
    const output_format html3 = {"HTML3", "HTML 3.2, not verified so probably not completely compliant",
                                 write_html3};
    return add_list_element(formats, &html3);
}
