// The Sheet file reader: its section plan, the status, application id
// (checked against Sheet's), page layout and workbook sections in that order.
#include "sheet/sheet_file.h"

#include <new>

#include "common/file_type.h"
#include "common/section_id.h"
#include "common/section_plan.h"

namespace {

const section_row<sheet_file> sheet_sections[] = {
    planned_section<&sheet_file::status, read_sheet_status_section>(
        SECTION_ID_SHEET_STATUS, {"Sheet Status", "Status", "Status"}),
    application_section<sheet_file>(),
    planned_section<&sheet_file::page_layout, read_page_layout_section>(
        SECTION_ID_PAGE_LAYOUT, {"Page Layout", "Page layout", "Page layout"}),
    planned_section<&sheet_file::workbook, read_sheet_workbook_section>(
        SECTION_ID_SHEET_WORKBOOK, {"Sheet Workbook", "Sheet Workbook", "Sheet workbook"}),
    refused_section<sheet_file>(SECTION_ID_PASSWORD, "Password",
                                "Password section found - can't read encrypted data"),
};

constexpr file_plan<sheet_file> sheet_plan = {"Going to read a sheet file", "End of Sheet file",
                                              "Reading of Sheet File failed", UID3_SHEET,
                                              "Sheet.app", free_sheet_file};

}  // namespace

status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result) {
    return read_planned_file(b, level, offset, sheet_plan, sheet_sections, result);
}

sheet_file *new_empty_sheet_file() {
    sheet_file *file = new (std::nothrow) sheet_file{};
    if (!file) return nullptr;
    file->page_layout = new_empty_page_layout_section();
    file->status = new_empty_sheet_status_section();
    file->workbook = new_empty_sheet_workbook_section();
    if (!file->page_layout || !file->status || !file->workbook) {
        free_sheet_file(file);
        return nullptr;
    }
    return file;
}

void free_sheet_file(sheet_file *file) {
    if (!file) return;
    free_page_layout_section(file->page_layout);
    free_sheet_status_section(file->status);
    free_sheet_workbook_section(file->workbook);
    delete file;
}

