// The RTF writer, output type "RTF": collection of the fonts and colours a
// document uses, the two tables, the paragraphs with their format control
// words and the character-run walk over their text.
//
// Text is written in RTF's own terms: backslash and braces escaped, bytes
// above 127 as \'hh (the document's code page is 1252, the handheld's own,
// so the typographic characters of 128 to 159 stay themselves), line and
// paragraph breaks and tabs as control words, and every run of control
// words ended by a blank so that no text after it is read as part of it.
// The paragraphs stand one after another, separated by \par: a \par or a
// section break before the first would give a word processor an empty
// paragraph and an empty page before the text.
#include "rtf_writer.h"

#include <cstring>

#include "character_run_walk.h"
#include "output_formats.h"
#include "text_writer_frame.h"
#include "writer_kit.h"

namespace {

// The plain text table but for 128 to 159, which code page 1252 defines
// (but 129, 141, 143, 144 and 157) and RTF's \'hh writes as they are. Made
// when the program starts, after the plain text table, which is constant.
const char *rtf_entry(int byte) {
    if (byte >= 128 && byte <= 159) {
        if (byte == 129 || byte == 141 || byte == 143 || byte == 144 || byte == 157) return "";
        return unchanged_byte(byte);
    }
    return plain_text_character_table[byte];
}

}  // namespace

const character_table rtf_table = make_character_table(rtf_entry);
const character_table &rtf_character_table = rtf_table;

namespace {

constexpr int PARAGRAPH_BREAK_BYTE = 6;
constexpr int LINE_BREAK_BYTE = 7;
constexpr int PAGE_BREAK_BYTE = 8;

bool same_color(const color *a, const color *b) {
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

bool same_font(const font *a, const font *b) {
    return a->screen_font == b->screen_font && strcmp(a->name, b->name) == 0;
}

// One byte of text or of a font name as RTF reads it. In a font name a
// semicolon would end the name, so it is written as its code.
void write_rtf_byte(FILE *out, uint8_t byte, bool font_name) {
    if (byte == '\\' || byte == '{' || byte == '}') {
        fputc('\\', out);
        fputc(byte, out);
    } else if (byte == '\t') {
        fputs("\\tab ", out);
    } else if (byte >= 0x80 || byte < 0x20 || (font_name && byte == ';')) {
        fprintf(out, "\\'%02x", byte);
    } else {
        fputc(byte, out);
    }
}

void write_rtf_text(FILE *out, const character_table &table, const char *bytes, size_t count,
                    void * /*state*/) {
    for (size_t i = 0; i < count; i++) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte == LINE_BREAK_BYTE) {
            fputs("\\line ", out);
        } else if (byte == PARAGRAPH_BREAK_BYTE || byte == PAGE_BREAK_BYTE) {
            fputs("\\par ", out);
        } else {
            for (const char *c = table[byte]; *c != '\0'; c++)
                write_rtf_byte(out, static_cast<uint8_t>(*c), false);
        }
    }
}

constexpr run_writer rtf_runs = {&rtf_character_table, write_rtf_layout_change, write_rtf_text};

const char *family_word(uint8_t screen_font) {
    switch (screen_font) {
    case SCREEN_FONT_SANS_SERIF: return "\\fswiss";
    case SCREEN_FONT_MONOSPACE: return "\\fmodern";
    case SCREEN_FONT_SERIF: return "\\froman";
    default: return "\\fnil";
    }
}

// Sizes are held in points; RTF's spacing words take twips.
int points_to_twips(float points) {
    return static_cast<int>(points * 20.0f);
}

// The character formatting words that a flag change writes: the word alone
// switches it on, with "0" off.
void write_toggle(FILE *out, const char *word, uint8_t from, uint8_t to, bool *written) {
    if ((from != 0) == (to != 0)) return;
    fprintf(out, "%s%s", word, to ? "" : "0");
    *written = true;
}

void write_color_word(FILE *out, const char *word, const color *from, const color *to,
                      const rtf_tables &tables, bool *written) {
    if (same_color(from, to)) return;
    int number = find_rtf_color(tables.colors, to);
    if (number < 0) return;
    fprintf(out, "%s%d", word, number);
    *written = true;
}

void write_document(FILE *out, const rtf_tables &tables, const list *paragraphs) {
    fputs("{\\rtf1\\ansi\n", out);
    write_rtf_font_table(out, tables.fonts);
    write_rtf_color_table(out, tables.colors);
    write_rtf_section(out, paragraphs, tables);
    fputs("}\n", out);
}

}  // namespace

// In single precision, as the lengths are held: 2.54 cm gives 1440 twips.
int convert_cm_to_twips(float centimetres) {
    return static_cast<int>(centimetres * 566.9291338582677f);
}

void add_rtf_color(rtf_color_list *colors, const color *c) {
    if (c && find_rtf_color(*colors, c) < 0) colors->push_back(c);
}

void add_rtf_font(rtf_font_list *fonts, const font *f) {
    if (f && find_rtf_font(*fonts, f) < 0) fonts->push_back(f);
}

int find_rtf_color(const rtf_color_list &colors, const color *c) {
    for (size_t i = 0; i < colors.size(); i++)
        if (same_color(colors[i], c)) return static_cast<int>(i);
    return -1;
}

int find_rtf_font(const rtf_font_list &fonts, const font *f) {
    for (size_t i = 0; i < fonts.size(); i++)
        if (same_font(fonts[i], f)) return static_cast<int>(i);
    return -1;
}

void collect_border_color(rtf_tables *tables, const border *b) {
    if (b) add_rtf_color(&tables->colors, b->color);
}

void collect_bullet_fonts_and_colors(rtf_tables *tables, const bullet *b) {
    if (!b) return;
    add_rtf_color(&tables->colors, b->color);
    add_rtf_font(&tables->fonts, b->font);
}

void collect_character_layout_fonts_and_colors(rtf_tables *tables, const character_layout *layout) {
    if (!layout) return;
    add_rtf_color(&tables->colors, layout->color);
    add_rtf_color(&tables->colors, layout->background_color);
    add_rtf_font(&tables->fonts, layout->font);
}

void collect_paragraph_layout_fonts_and_colors(rtf_tables *tables, const paragraph_layout *layout) {
    if (!layout) return;
    add_rtf_color(&tables->colors, layout->background_color);
    collect_bullet_fonts_and_colors(tables, layout->bullet);
    collect_border_color(tables, layout->left_border);
    collect_border_color(tables, layout->right_border);
    collect_border_color(tables, layout->top_border);
    collect_border_color(tables, layout->bottom_border);
}

void collect_in_line_fonts_and_colors(rtf_tables *tables, const in_line_layout *run) {
    if (run) collect_character_layout_fonts_and_colors(tables, run->layout);
}

void collect_paragraph_fonts_and_colors(rtf_tables *tables, const paragraph *p) {
    if (!p) return;
    collect_paragraph_layout_fonts_and_colors(tables, p->base_paragraph);
    collect_character_layout_fonts_and_colors(tables, p->base_character);
    for (uint32_t i = 0; i < get_list_length(p->in_lines); i++)
        collect_in_line_fonts_and_colors(tables, list_at<in_line_layout>(p->in_lines, i));
}

void collect_paragraph_list_fonts_and_colors(rtf_tables *tables, const list *paragraphs) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        collect_paragraph_fonts_and_colors(tables, list_at<paragraph>(paragraphs, i));
}

void collect_page_header_fonts_and_colors(rtf_tables *tables, const page_header *header) {
    if (!header) return;
    collect_paragraph_layout_fonts_and_colors(tables, header->base_paragraph);
    collect_character_layout_fonts_and_colors(tables, header->base_character);
    if (header->text) collect_paragraph_list_fonts_and_colors(tables, header->text->paragraphs);
}

void collect_page_layout_fonts_and_colors(rtf_tables *tables, const page_layout_section *page) {
    if (!page) return;
    collect_page_header_fonts_and_colors(tables, page->header);
    collect_page_header_fonts_and_colors(tables, page->footer);
}

void collect_style_fonts_and_colors(rtf_tables *tables, const word_style *style) {
    if (!style) return;
    collect_character_layout_fonts_and_colors(tables, style->character);
    collect_paragraph_layout_fonts_and_colors(tables, style->paragraph);
}

void collect_word_fonts_and_colors(rtf_tables *tables, const word_file *file) {
    collect_page_layout_fonts_and_colors(tables, file->page_layout);
    collect_paragraph_list_fonts_and_colors(tables, file->paragraphs);
    if (!file->styles) return;
    collect_style_fonts_and_colors(tables, file->styles->normal);
    for (uint32_t i = 0; i < get_list_length(file->styles->styles); i++)
        collect_style_fonts_and_colors(tables, list_at<word_style>(file->styles->styles, i));
}

void collect_texted_fonts_and_colors(rtf_tables *tables, const texted_file *file) {
    collect_page_layout_fonts_and_colors(tables, file->page_layout);
    if (file->texted) collect_paragraph_list_fonts_and_colors(tables, file->texted->paragraphs);
}

void write_rtf_font_table(FILE *out, const rtf_font_list &fonts) {
    fputs("{\\fonttbl", out);
    for (size_t i = 0; i < fonts.size(); i++) {
        fprintf(out, "{\\f%d%s\\cpg1252 ", static_cast<int>(i), family_word(fonts[i]->screen_font));
        for (const char *c = fonts[i]->name; *c != '\0'; c++)
            write_rtf_byte(out, static_cast<uint8_t>(*c), true);
        fputs(";}", out);
    }
    fputs("}\n", out);
}

void write_rtf_color_table(FILE *out, const rtf_color_list &colors) {
    fputs("{\\colortbl", out);
    for (const color *c : colors) fprintf(out, "\\red%d\\green%d\\blue%d;", c->red, c->green, c->blue);
    fputs("}\n", out);
}

void write_rtf_paragraph_layout(FILE *out, const paragraph_layout *layout) {
    if (layout->indent_first_line != 0.0f)
        fprintf(out, "\\fi%d", convert_cm_to_twips(layout->indent_first_line));
    if (layout->indent_left != 0.0f) fprintf(out, "\\li%d", convert_cm_to_twips(layout->indent_left));
    if (layout->indent_right != 0.0f)
        fprintf(out, "\\ri%d", convert_cm_to_twips(layout->indent_right));
    switch (layout->horizontal_justify) {
    case JUSTIFY_RIGHT: fputs("\\qr", out); break;
    case JUSTIFY_CENTER: fputs("\\qc", out); break;
    case JUSTIFY_FULL: fputs("\\qj", out); break;
    default: break;
    }
    if (layout->linespacing != 0.0f) {
        int twips = points_to_twips(layout->linespacing);
        fprintf(out, "\\sl%d", layout->linespacing_exact ? -twips : twips);
    }
    if (layout->top_space != 0.0f) fprintf(out, "\\sb%d", points_to_twips(layout->top_space));
    if (layout->bottom_space != 0.0f) fprintf(out, "\\sa%d", points_to_twips(layout->bottom_space));
    if (layout->on_one_page) fputs("\\keep", out);
    if (layout->together_with) fputs("\\keepn", out);
    if (layout->on_next_page) fputs("\\pagebb", out);
    if (layout->no_widow_protection) fputs("\\nowidctlpar", out);
}

void write_rtf_layout_change(FILE *out, const character_layout *from, const character_layout *to,
                             int * /*flags*/, void *state) {
    const rtf_tables &tables = *static_cast<const rtf_tables *>(state);
    bool written = false;
    if (!same_font(from->font, to->font)) {
        int number = find_rtf_font(tables.fonts, to->font);
        if (number >= 0) {
            fprintf(out, "\\f%d", number);
            written = true;
        }
    }
    if (from->font_size != to->font_size) {
        fprintf(out, "\\fs%d", static_cast<int>(to->font_size * 2.0f));
        written = true;
    }
    if (from->super_sub != to->super_sub) {
        fputs(to->super_sub == SUPER_SUB_SUPERSCRIPT ? "\\super"
              : to->super_sub == SUPER_SUB_SUBSCRIPT ? "\\sub"
                                                     : "\\nosupersub",
              out);
        written = true;
    }
    write_toggle(out, "\\b", from->bold, to->bold, &written);
    write_toggle(out, "\\i", from->italic, to->italic, &written);
    write_toggle(out, "\\ul", from->underline, to->underline, &written);
    write_toggle(out, "\\strike", from->strikethrough, to->strikethrough, &written);
    write_color_word(out, "\\cf", from->color, to->color, tables, &written);
    write_color_word(out, "\\cb", from->background_color, to->background_color, tables, &written);
    if (written) fputc(' ', out);
}

character_layout *make_rtf_base_layout() {
    char no_name[] = "";
    const font none = {no_name, 255};
    const color white = {255, 255, 255};
    const color black = {0, 0, 0};
    return make_writer_base_layout(&none, &white, &black);
}

// Each paragraph starts from the reader's plain character formatting (at
// the base layout's size), so that nothing of the paragraph before it
// carries over; the walk then writes only what differs from the base.
void write_rtf_paragraph(FILE *out, const paragraph *p, const rtf_tables &tables) {
    fputs("\\pard", out);
    write_rtf_paragraph_layout(out, p->base_paragraph);
    character_layout *base = make_rtf_base_layout();
    if (!base) return;
    fprintf(out, "\\plain\\fs%d ", static_cast<int>(base->font_size * 2.0f));
    // The walk hands the tables to the layout changes, which only read them.
    void *state = const_cast<rtf_tables *>(&tables);
    character_run_walk walk = start_character_runs(out, rtf_runs, base, state);
    write_character_runs(&walk, p);
    // LibreOffice drops the text of a superscript that reaches the end of
    // its paragraph unless it is switched off there.
    if (walk.current->super_sub != SUPER_SUB_NONE) fputs("\\nosupersub", out);
    free_character_layout(base);
}

void write_rtf_section(FILE *out, const list *paragraphs, const rtf_tables &tables) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        if (i > 0) fputs("\\par", out);
        write_rtf_paragraph(out, list_at<paragraph>(paragraphs, i), tables);
    }
}

void write_rtf_word(FILE *out, const word_file *file) {
    rtf_tables tables;
    collect_word_fonts_and_colors(&tables, file);
    write_document(out, tables, file->paragraphs);
}

void write_rtf_texted(FILE *out, const texted_file *file) {
    rtf_tables tables;
    collect_texted_fonts_and_colors(&tables, file);
    write_document(out, tables, file->texted->paragraphs);
}

namespace {

constexpr text_document_routines rtf_documents = {write_rtf_word, write_rtf_texted};

}  // namespace

int write_rtf(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    return write_text_document(output_name, file, rtf_documents);
}

status_code register_rtf_format(list *formats) {
    // The writer reads the paragraphs' texts from the input (paragraph_text).
    const output_format rtf = {"RTF", "Rich Text Format", write_rtf, {.texts_in_model = false}};
    return add_list_element(formats, &rtf);
}
