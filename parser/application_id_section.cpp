// Reader of the Application ID Section (a u32 id, then a string) and the
// check that the file was written by the application its type requires.
#include "application_id_section.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"

namespace {

// Reads the id and the name into the section; the consumed length on success.
status_code read_fields(const buffer *b, int level, uint32_t offset,
                        application_id_section *section, uint32_t *consumed) {
    status_code status = STATUS_OK;
    report_progress(level + 2, offset, "Going to read the type identifier");
    section->id = read_long(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Identifier: %08x", section->id);
    report_progress(level + 2, offset + 4, "Going to read the application id string");
    uint32_t name_length = 0;
    section->name = read_string(b, level + 2, offset + 4, &name_length, &status);
    RETURN_IF_FAILED(status);
    *consumed = 4 + name_length;
    return STATUS_OK;
}

}  // namespace

status_code read_application_id_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, application_id_section **result) {
    return read_new_record(
        level, offset, "Going to read the application id section", free_application_id_section,
        "Reading of Application ID Section failed", length, result,
        [&](application_id_section *section, uint32_t *consumed) -> status_code {
            RETURN_IF_FAILED(read_fields(b, level, offset, section, consumed));
            // The closing parenthesis is missing from this report's text.
            report_progress(level + 1, offset + *consumed - 1,
                            "End of application id section (total length: %08x", *consumed);
            return STATUS_OK;
        });
}

void free_application_id_section(application_id_section *section) {
    if (section == nullptr) {
        return;
    }
    free(section->name);
    delete section;
}

status_code check_application_id(const application_id_section *section, uint32_t expected_id,
                                 const char *expected_name, int depth, uint32_t offset) {
    if (section->id == expected_id && section->name != nullptr &&
        strcmp(section->name, expected_name) == 0) {
        return STATUS_OK;
    }
    report_warning(depth, offset, "Application ID section contains unexpected data");
    report_debug(depth, offset, "ID: %08x expected, %08x found", expected_id, section->id);
    if (!is_report_shown(MESSAGE_DEBUG)) {
        return STATUS_BAD_DATA;  // the copy of the name is made for the report alone
    }
    char *printable = make_printable_copy(section->name != nullptr ? section->name : "");
    if (printable == nullptr) {
        return STATUS_NO_MEMORY;
    }
    report_debug(depth, offset, "Name: `%s' expected, `%s' found", expected_name, printable);
    free(printable);
    return STATUS_BAD_DATA;
}
