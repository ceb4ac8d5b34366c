// The plain text writer: its character table, the two document routines
// and their registration as "ASCII".
#include "ascii_writer.h"

#include <cstring>

#include "character_table.h"
#include "output_formats.h"
#include "text_writer_frame.h"

namespace {

constexpr const char *ascii_entry(int byte) {
    switch (byte) {
    case 6: case 7: case 8: return "\n";
    case 9: return "\t";
    case 16: return " ";
    case 130: return ",";
    case 131: return "f";
    case 132: return ",,";
    case 133: return "...";
    case 134: return "+";
    case 135: return "#";
    case 136: return "^";
    case 137: return "~/oo";
    case 138: return "S";
    case 139: return "<";
    case 140: return "OE";
    case 145: return "`";
    case 146: return "'";
    case 147: return "``";
    case 148: return "''";
    case 149: return "*";
    case 150: return "-";
    case 151: return "--";
    case 152: return "~";
    case 153: return "(TM)";
    case 154: return "s";
    case 155: return ">";
    case 156: return "oe";
    case 159: return "Y";
    default: break;
    }
    if ((byte >= 32 && byte <= 126) || byte >= 160) return unchanged_byte(byte);
    return "";  // 0 to 5, 10 to 15, 17 to 31, 127, 128, 129, 141 to 144, 157, 158
}

// The lines of a page header or footer, each followed by the line end.
void write_header_lines(FILE *out, const page_header *header, const char *line_end) {
    if (!header || !header->text) return;
    const list *lines = header->text->paragraphs;
    for (uint32_t i = 0; i < get_list_length(lines); i++) {
        const paragraph *p = list_at<paragraph>(lines, i);
        write_ascii_text(out, p->text, strlen(p->text));
        fputs(line_end, out);
    }
}

void write_paragraphs(FILE *out, const list *paragraphs, bool word) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_ascii_paragraph(out, list_at<paragraph>(paragraphs, i), word);
}

}  // namespace

constexpr character_table ascii_character_table = make_character_table(ascii_entry);

void write_ascii_text(FILE *out, const char *bytes, size_t count) {
    write_table_text(out, ascii_character_table, bytes, count);
}

void write_ascii_paragraph(FILE *out, const paragraph *p, bool word) {
    const bullet *b = p->base_paragraph ? p->base_paragraph->bullet : nullptr;
    if (b && b->on) fprintf(out, "%s ", ascii_character_table[b->character]);
    write_ascii_text(out, p->text, strlen(p->text));
    fputs(word ? "\n\n" : "\n", out);
}

void write_ascii_word(FILE *out, const word_file *file) {
    const page_layout_section *page = file->page_layout;
    if (page->header->on_first_page) write_header_lines(out, page->header, "\n\n");
    fputs("\n\n", out);
    write_paragraphs(out, file->paragraphs, true);
    fputs("\n\n", out);
    write_header_lines(out, page->footer, "\n\n");
}

void write_ascii_texted(FILE *out, const texted_file *file) {
    const page_layout_section *page = file->page_layout;
    if (page->header->on_first_page) write_header_lines(out, page->header, "\n");
    fputs("\n", out);
    write_paragraphs(out, file->texted->paragraphs, false);
    fputs("\n", out);
    write_header_lines(out, page->footer, "\n");
}

int write_ascii(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    static constexpr text_document_routines documents = {write_ascii_word, write_ascii_texted};
    return write_text_document(output_name, file, documents);
}

status_code register_ascii_format(list *formats) {
    const output_format ascii = {"ASCII", "Plain text without much layout", write_ascii};
    return add_list_element(formats, &ascii);
}
