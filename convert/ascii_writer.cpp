// The plain text writer: its character table, the two document routines
// and their registration as "ASCII".
#include "ascii_writer.h"

#include <cstring>

#include "output_formats.h"
#include "text_writer_frame.h"

namespace {

// Every byte as a string of its own, for the bytes that pass unchanged.
struct single_bytes {
    char text[256][2];
    constexpr single_bytes() : text{} {
        for (int i = 0; i < 256; i++) text[i][0] = static_cast<char>(i);
    }
};
constexpr single_bytes singles;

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
    if ((byte >= 32 && byte <= 126) || byte >= 160) return singles.text[byte];
    return "";  // 0 to 5, 10 to 15, 17 to 31, 127, 128, 129, 141 to 144, 157, 158
}

struct table_builder {
    const char *texts[256];
    constexpr table_builder() : texts{} {
        for (int i = 0; i < 256; i++) texts[i] = ascii_entry(i);
    }
};
constexpr table_builder built;

// The lengths of the table's strings, so that the text loop copies bytes
// instead of calling the stream for each character.
struct length_builder {
    unsigned char lengths[256];
    constexpr length_builder() : lengths{} {
        for (int i = 0; i < 256; i++) {
            unsigned char n = 0;
            while (built.texts[i][n] != '\0') n++;
            lengths[i] = n;
        }
    }
};
constexpr length_builder lengths;

void write_document_word(FILE *out, const void *document) {
    write_ascii_word(out, static_cast<const word_file *>(document));
}

void write_document_texted(FILE *out, const void *document) {
    write_ascii_texted(out, static_cast<const texted_file *>(document));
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

const char *const (&ascii_character_table)[256] = built.texts;

void write_ascii_text(FILE *out, const char *bytes, size_t count) {
    char chunk[4096];
    size_t used = 0;
    for (size_t i = 0; i < count; i++) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        size_t n = lengths.lengths[byte];
        if (used + n > sizeof chunk) {
            fwrite(chunk, 1, used, out);
            used = 0;
        }
        memcpy(chunk + used, built.texts[byte], n);
        used += n;
    }
    fwrite(chunk, 1, used, out);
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
    return write_text_document(output_name, file, write_document_word, write_document_texted);
}

status_code register_ascii_format(list *formats) {
    const output_format ascii = {"ASCII", "Plain text without much layout", write_ascii};
    return add_list_element(formats, &ascii);
}
