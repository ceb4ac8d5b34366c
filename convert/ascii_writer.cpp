// The plain text writer: the two document routines, which write through the
// writer kit's plain-text table, and their registration as "ASCII".
#include "ascii_writer.h"

#include "character_table.h"
#include "output_bytes.h"
#include "output_formats.h"
#include "text_writer_frame.h"
#include "writer_kit.h"

namespace {

// The lines of a page header or footer, each followed by the line end.
void write_header_lines(FILE *out, const page_header *header, const char *line_end) {
    if (!header || !header->text) return;
    const list *lines = header->text->paragraphs;
    for (uint32_t i = 0; i < get_list_length(lines); i++) {
        const paragraph *p = list_at<paragraph>(lines, i);
        write_ascii_text(out, paragraph_text(p), p->length);
        put_text(out, line_end);
    }
}

void write_paragraphs(FILE *out, const list *paragraphs, bool word) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_ascii_paragraph(out, list_at<paragraph>(paragraphs, i), word);
}

}  // namespace

const character_table &ascii_character_table = plain_text_character_table;

void write_ascii_text(FILE *out, const char *bytes, size_t count) {
    write_table_text(out, ascii_character_table, bytes, count);
}

void write_ascii_paragraph(FILE *out, const paragraph *p, bool word) {
    const bullet *b = p->base_paragraph ? p->base_paragraph->bullet : nullptr;
    if (b && b->on) {
        put_text(out, ascii_character_table[b->character]);
        put_char(out, ' ');
    }
    write_ascii_text(out, paragraph_text(p), p->length);
    put_text(out, word ? "\n\n" : "\n");
}

void write_ascii_word(FILE *out, const word_file *file) {
    const page_layout_section *page = file->page_layout;
    if (page->header->on_first_page) write_header_lines(out, page->header, "\n\n");
    put_text(out, "\n\n");
    write_paragraphs(out, file->paragraphs, true);
    put_text(out, "\n\n");
    write_header_lines(out, page->footer, "\n\n");
}

void write_ascii_texted(FILE *out, const texted_file *file) {
    const page_layout_section *page = file->page_layout;
    if (page->header->on_first_page) write_header_lines(out, page->header, "\n");
    put_text(out, "\n");
    write_paragraphs(out, file->texted->paragraphs, false);
    put_text(out, "\n");
    write_header_lines(out, page->footer, "\n");
}

int write_ascii(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    static constexpr text_document_routines documents = {write_ascii_word, write_ascii_texted};
    return write_text_document(output_name, file, documents);
}

status_code register_ascii_format(list *formats) {
    // The writer reads the paragraph texts (from the input: paragraph_text),
    // their bullets and the page headers and footers: nothing of the
    // character runs, nothing but the bullet of a paragraph's layout.
    output_format ascii = {"ASCII", "Plain text without much layout", write_ascii};
    ascii.needs.character_runs = false;
    ascii.needs.whole_paragraph_layouts = false;
    ascii.needs.paragraph_alignment = false;
    ascii.needs.texts_in_model = false;
    ascii.needs.page_breaks = false;
    return add_list_element(formats, &ascii);
}
