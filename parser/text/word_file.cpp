// The Word file reader: its section plan, each section in a fixed order,
// the Application ID checked against Word's, the Layout section applied to
// the paragraphs of the Text section when there is one.
#include "text/word_file.h"

#include <new>

#include "common/file_type.h"
#include "common/section_id.h"
#include "common/section_plan.h"
#include "text/layout_section.h"
#include "text/paragraph.h"
#include "text/text_section.h"

namespace {

// The Layout section changes the paragraphs of the Text section by the
// styles of the Word Styles section, both read before it.
status_code apply_layout_section(const buffer *b, int level, uint32_t offset, word_file *file) {
    return read_styled_layout_section(b, level, offset, nullptr, file->paragraphs, file->styles);
}

const section_row<word_file> word_sections[] = {
    planned_section<&word_file::status, read_word_status_section>(
        SECTION_ID_WORD_STATUS, {"Word Status", "Status", "Status"}),
    application_section<word_file>(),
    planned_section<&word_file::page_layout, read_page_layout_section>(
        SECTION_ID_PAGE_LAYOUT, {"Page Layout", "Page layout", "Page layout"}),
    planned_section<&word_file::styles, read_word_styles_section>(
        SECTION_ID_WORD_STYLES, {"Word Styles", "Word Style", "Word styles"}),
    planned_section<&word_file::paragraphs, read_text_section>(SECTION_ID_TEXT,
                                                               {"Text", "Text", "Text"}),
    hooked_section<word_file>(SECTION_ID_LAYOUT, {"Layout", "Layout", "Layout"},
                              PLANNED_OPTIONAL, "No layout section today", apply_layout_section),
    refused_section<word_file>(SECTION_ID_PASSWORD, "Password",
                               "Password section found - can't read encrypted data"),
};

// The end report of a file names the file kind alone, at its offset.
constexpr file_plan<word_file> word_plan = {"Going to read a word file", "End of word file",
                                            "Reading of Word File failed", UID3_WORD,
                                            "Word.app", free_word_file};

}  // namespace

status_code read_word_file(const buffer *b, int level, uint32_t offset, word_file **result) {
    return read_planned_file(b, level, offset, word_plan, word_sections, result);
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
