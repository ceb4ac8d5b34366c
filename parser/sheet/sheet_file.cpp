// The Sheet file reader: the section table, then the status, application id
// (checked against Sheet's), page layout and workbook sections in that order.
#include "sheet/sheet_file.h"

#include <new>

#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "common/section_id.h"
#include "sheet/sheet_reading.h"

namespace {

enum sheet_section { STATUS_SECTION, APPLICATION, PAGE_LAYOUT, WORKBOOK, PASSWORD };

struct sheet_read {
    section_table_section *table;
    application_id_section *application;
};

status_code read_sheet_parts(const buffer *b, int level, uint32_t offset, sheet_file *file,
                             sheet_read &r) {
    known_section known[] = {
        {SECTION_ID_SHEET_STATUS, "Sheet Status", nullptr, 0},
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_PAGE_LAYOUT, "Page Layout", nullptr, 0},
        {SECTION_ID_SHEET_WORKBOOK, "Sheet Workbook", nullptr, 0},
        {SECTION_ID_PASSWORD, "Password", "Password section found - can't read encrypted data", 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));

    uint32_t at = known[STATUS_SECTION].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Status", "Status"));
    RETURN_IF_FAILED(read_sheet_status_section(b, level + 2, at, nullptr, &file->status));

    at = known[APPLICATION].offset;
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, at, 0x10000088,
                                                 "Sheet.app", &r.application));

    at = known[PAGE_LAYOUT].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Page layout", "Page layout"));
    RETURN_IF_FAILED(read_page_layout_section(b, level + 2, at, nullptr, &file->page_layout));

    at = known[WORKBOOK].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Sheet Workbook", "Sheet workbook"));
    return read_sheet_workbook_section(b, level + 2, at, nullptr, &file->workbook);
}

}  // namespace

status_code read_sheet_file(const buffer *b, int level, uint32_t offset, sheet_file **result) {
    return read_sheet_record(b, level, offset, "Going to read a sheet file", free_sheet_file,
                           "Reading of Sheet File failed", nullptr, result,
                           [&](sheet_file *file, reader_cursor &) -> status_code {
                               sheet_read r{nullptr, nullptr};
                               status_code status = read_sheet_parts(b, level, offset, file, r);
                               free_application_id_section(r.application);
                               free_section_table_section(r.table);
                               if (status == STATUS_OK)
                                   report_progress(level + 1, offset, "End of Sheet file");
                               return status;
                           });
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

