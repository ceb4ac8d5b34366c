// The Word file reader: the section table first, then each section in a
// fixed order, the Application ID checked against Word's, the Layout section
// applied to the paragraphs of the Text section when there is one.
#include "text/word_file.h"

#include <new>

#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_section.h"
#include "text/paragraph.h"
#include "common/reader_support.h"
#include "common/section_id.h"
#include "text/text_section.h"

namespace {

enum word_section { STATUS_SECTION, APPLICATION, PAGE_LAYOUT, STYLES, TEXT, LAYOUT, PASSWORD };

struct word_read {
    section_table_section *table;
    application_id_section *application;
};

status_code read_word_parts(const buffer *b, int level, uint32_t offset, word_file *file,
                            word_read &r) {
    known_section known[] = {
        {SECTION_ID_WORD_STATUS, "Word Status", nullptr, 0},
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_PAGE_LAYOUT, "Page Layout", nullptr, 0},
        {SECTION_ID_WORD_STYLES, "Word Styles", nullptr, 0},
        {SECTION_ID_TEXT, "Text", nullptr, 0},
        {SECTION_ID_LAYOUT, "Layout", nullptr, 0},
        {SECTION_ID_PASSWORD, "Password", "Password section found - can't read encrypted data", 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));

    uint32_t at = known[STATUS_SECTION].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Status", "Status"));
    RETURN_IF_FAILED(read_word_status_section(b, level + 2, at, nullptr, &file->status));

    at = known[APPLICATION].offset;
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, at, 0x1000007F, "Word.app",
                                                 &r.application));

    at = known[PAGE_LAYOUT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Page layout", "Page layout"));
    RETURN_IF_FAILED(read_page_layout_section(b, level + 2, at, nullptr, &file->page_layout));

    at = known[STYLES].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Word Style", "Word styles"));
    RETURN_IF_FAILED(read_word_styles_section(b, level + 2, at, nullptr, &file->styles));

    at = known[TEXT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Text", "Text"));
    RETURN_IF_FAILED(read_text_section(b, level + 2, at, nullptr, &file->paragraphs));

    at = known[LAYOUT].offset;
    report_progress(level + 2, table_offset, "Looking for the Layout section");
    if (!at) {
        report_debug(level + 2, table_offset, "No layout section today");
        return STATUS_OK;
    }
    report_debug(level + 2, table_offset, "Layout section at offset %08x", at);
    return read_styled_layout_section(b, level + 2, at, nullptr, file->paragraphs, file->styles);
}

}  // namespace

status_code read_word_file(const buffer *b, int level, uint32_t offset, word_file **result) {
    // The end report of a file names the file kind alone, at its offset.
    static constexpr reader_texts texts = {"Going to read a word file", nullptr,
                                           "Reading of Word File failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) word_file{}, free_word_file,
                       nullptr, result, [&](word_file *file, reader_cursor &) {
                           word_read r{nullptr, nullptr};
                           status_code status = read_word_parts(b, level, offset, file, r);
                           free_application_id_section(r.application);
                           free_section_table_section(r.table);
                           if (status == STATUS_OK)
                               report_progress(level + 1, offset, "End of word file");
                           return status;
                       });
}

word_file *new_empty_word_file() {
    word_file *file = new (std::nothrow) word_file{};
    if (!file) return nullptr;
    file->page_layout = new_empty_page_layout_section();
    file->paragraphs = new_empty_paragraph_list();
    file->status = new_empty_word_status_section();
    file->styles = new_empty_word_styles_section();
    if (!file->page_layout || !file->paragraphs || !file->status || !file->styles) {
        free_word_file(file);
        return nullptr;
    }
    return file;
}

void free_word_file(word_file *file) {
    if (!file) return;
    free_page_layout_section(file->page_layout);
    free_paragraph_list(file->paragraphs);
    free_word_status_section(file->status);
    free_word_styles_section(file->styles);
    delete file;
}
