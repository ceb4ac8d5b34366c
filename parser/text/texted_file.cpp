// The TextEd file reader: the section table, the Application ID checked
// against TextEd's, the Page Layout section, then the TextEd section built
// on default base layouts.
#include "text/texted_file.h"

#include <new>

#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "common/section_id.h"

namespace {

enum texted_section_kind { APPLICATION, PAGE_LAYOUT, TEXTED };

struct texted_read {
    section_table_section *table;
    application_id_section *application;
    character_layout *base_character;
    paragraph_layout *base_paragraph;
};

status_code read_texted_parts(const buffer *b, int level, uint32_t offset, texted_file *file,
                              texted_read &r) {
    known_section known[] = {
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_PAGE_LAYOUT, "Page Layout", nullptr, 0},
        {SECTION_ID_TEXTED, "TextEd", nullptr, 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));

    uint32_t at = known[APPLICATION].offset;
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, at, 0x10000085, "TextEd.app",
                                                 &r.application));

    at = known[PAGE_LAYOUT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Page layout", "Page layout"));
    RETURN_IF_FAILED(read_page_layout_section(b, level + 2, at, nullptr, &file->page_layout));

    if (!(r.base_character = new_default_character_layout()) ||
        !(r.base_paragraph = new_default_paragraph_layout()))
        return STATUS_NO_MEMORY;
    at = known[TEXTED].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "TextEd", "TextEd"));
    return read_texted_section(b, level + 2, at, nullptr, &file->texted, r.base_character,
                               r.base_paragraph);
}

}  // namespace

status_code read_texted_file(const buffer *b, int level, uint32_t offset, texted_file **result) {
    // The end report of a file names the file kind alone, at its offset.
    static constexpr reader_texts texts = {"Going to read a texted file", nullptr,
                                           "Reading of TextEd File failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) texted_file{}, free_texted_file,
                       nullptr, result, [&](texted_file *file, reader_cursor &) {
                           texted_read r{nullptr, nullptr, nullptr, nullptr};
                           status_code status = read_texted_parts(b, level, offset, file, r);
                           free_character_layout(r.base_character);
                           free_paragraph_layout(r.base_paragraph);
                           free_application_id_section(r.application);
                           free_section_table_section(r.table);
                           if (status == STATUS_OK)
                               report_progress(level + 1, offset, "End of TextEd file");
                           return status;
                       });
}

texted_file *new_empty_texted_file() {
    texted_file *file = new (std::nothrow) texted_file{};
    if (!file) return nullptr;
    file->page_layout = new_empty_page_layout_section();
    file->texted = new_empty_texted_section();
    if (!file->page_layout || !file->texted) {
        free_texted_file(file);
        return nullptr;
    }
    return file;
}

void free_texted_file(texted_file *file) {
    if (!file) return;
    free_page_layout_section(file->page_layout);
    free_texted_section(file->texted);
    delete file;
}
