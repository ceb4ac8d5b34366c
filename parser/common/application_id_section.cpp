// Reader of the Application ID Section (a u32 id, then a string) and the
// check that the file was written by the application its type requires.
#include "common/application_id_section.h"

#include <cstdlib>
#include <cstring>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

namespace {

status_code read_fields(application_id_section *section, reader_cursor &c) {
    cursor_progress(c, "Going to read the type identifier");
    RETURN_IF_FAILED(next_long(c, &section->id));
    cursor_debug(c, "Identifier: %08x", section->id);
    cursor_progress(c, "Going to read the application id string");
    return next_string(c, &section->name, &section->name_length);
}

// An ASCII capital as its small letter; every other byte (the code page's
// letters above 0x7F among them) as it is.
char fold_ascii_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The stored name against the expected one: the same length, nothing behind
// it, every byte equal once ASCII letters are folded.
bool names_match(const application_id_section *section, const char *expected) {
    size_t length = strlen(expected);
    if (section->name == nullptr || section->name_length != length) return false;
    for (size_t i = 0; i < length; i++) {
        if (fold_ascii_case(section->name[i]) != fold_ascii_case(expected[i])) return false;
    }
    return true;
}

}  // namespace

status_code read_application_id_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, application_id_section **result) {
    static constexpr reader_texts texts = {
        "Going to read the application id section",
        "End of application id section (total length: %08x",  // sic: no closing parenthesis
        "Reading of Application ID Section failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) application_id_section{},
                       free_application_id_section, length, result, read_fields);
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
    if (section->id == expected_id && names_match(section, expected_name)) {
        return STATUS_OK;
    }
    report_warning(depth, offset, "Application ID section contains unexpected data");
    report_debug(depth, offset, "ID: %08x expected, %08x found", expected_id, section->id);
    RETURN_IF_FAILED(report_printable(section->name ? section->name : "", [&](const char *shown) {
        report_debug(depth, offset, "Name: `%s' expected, `%s' found", expected_name, shown);
    }));
    return STATUS_BAD_DATA;
}
