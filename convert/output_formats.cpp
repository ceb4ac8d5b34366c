// The registry's fill order, look-up by name without regard to case, and the
// upper-casing of type names. A writer joins the registry by one row in the
// table of registration routines below.
#include "output_formats.h"

#include <cctype>

#include "ascii_writer.h"
#include "html3_writer.h"
#include "latex_writer.h"
#include "rtf_writer.h"

list *output_formats = nullptr;

namespace {

// Registration routines in the order -h lists their types. Each writer adds
// its row, as "register_ascii_format," with the header that declares it:
// ASCII, HTML3, HTML4, LaTeX, (RTF adds nothing), then the image formats.
const format_registration registrations[] = {
    register_ascii_format,
    register_html3_format,
    register_latex_format,
    register_rtf_format,
    nullptr,  // end of the table
};

char upper(char c) {
    return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

bool same_name(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        if (upper(*a) != upper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

}  // namespace

status_code register_output_formats(list *formats) {
    for (format_registration registration : registrations) {
        if (registration == nullptr) {
            break;
        }
        status_code status = registration(formats);
        if (status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

const output_format *find_output_format(const list *formats, const char *type_name) {
    for (uint32_t i = 0; i < get_list_length(formats); i++) {
        const output_format *format = list_at<output_format>(formats, i);
        if (same_name(format->name, type_name)) {
            return format;
        }
    }
    return nullptr;
}

void uppercase_string(char *text) {
    for (; *text != '\0'; text++) {
        *text = upper(*text);
    }
}
