// The TextEd file reader: its section plan, the Application ID checked
// against TextEd's, the Page Layout section, then the TextEd section built
// on default base layouts.
#include "text/texted_file.h"

#include <new>

#include "common/file_type.h"
#include "common/section_id.h"
#include "common/section_plan.h"

namespace {

// The TextEd section is read on default base layouts of its own.
status_code read_texted_body(const buffer *b, int level, uint32_t offset, texted_file *file) {
    character_layout *base_character = new_default_character_layout();
    paragraph_layout *base_paragraph = new_default_paragraph_layout();
    status_code status = STATUS_NO_MEMORY;
    if (base_character && base_paragraph)
        status = read_texted_section(b, level, offset, nullptr, &file->texted, base_character,
                                     base_paragraph);
    free_character_layout(base_character);
    free_paragraph_layout(base_paragraph);
    return status;
}

const section_row<texted_file> texted_sections[] = {
    application_section<texted_file>(),
    planned_section<&texted_file::page_layout, read_page_layout_section>(
        SECTION_ID_PAGE_LAYOUT, {"Page Layout", "Page layout", "Page layout"}),
    hooked_section<texted_file>(SECTION_ID_TEXTED, {"TextEd", "TextEd", "TextEd"},
                                PLANNED_REQUIRED, nullptr, read_texted_body),
};

// The end report of a file names the file kind alone, at its offset.
constexpr file_plan<texted_file> texted_plan = {"Going to read a texted file",
                                                "End of TextEd file",
                                                "Reading of TextEd File failed", UID3_TEXTED,
                                                "TextEd.app", free_texted_file};

}  // namespace

status_code read_texted_file(const buffer *b, int level, uint32_t offset, texted_file **result) {
    return read_planned_file(b, level, offset, texted_plan, texted_sections, result);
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
