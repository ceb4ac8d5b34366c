// The registry's fill order, look-up by name without regard to case, and the
// upper-casing of type names. A writer joins the registry by one row in the
// table of registration routines below.
#include "output_formats.h"

#include <cctype>

#include "ascii_writer.h"
#include "csv_writer.h"
#include "html3_writer.h"
#include "html4_writer.h"
#include "image_writer.h"
#include "latex_writer.h"
#include "rtf_writer.h"

list *output_formats = nullptr;

namespace {

// Registration routines in the order -h lists their types. Each writer adds
// its row, as "register_ascii_format," with the header that declares it:
// ASCII, HTML3, HTML4, LaTeX, RTF, CSV, then the image formats.
const format_registration registrations[] = {
    register_ascii_format,
    register_html3_format,
    register_html4_format,
    register_latex_format,
    register_rtf_format,
    register_csv_format,
    nullptr,  // end of the table
};

// Registrations run only on demand (complete_output_formats), after all of
// the table above.
const format_registration deferred_registrations[] = {
    register_image_formats,
    nullptr,  // end of the table
};

// The registry that the deferred registrations have been run for (the
// program fills one).
const list *completed_registry = nullptr;

status_code run_registrations(const format_registration *table, list *formats) {
    for (; *table != nullptr; table++) {
        status_code status = (*table)(formats);
        if (status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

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
    return run_registrations(registrations, formats);
}

status_code complete_output_formats(list *formats) {
    if (completed_registry == formats) {
        return STATUS_OK;
    }
    completed_registry = formats;
    return run_registrations(deferred_registrations, formats);
}

const output_format *look_up_output_format(list *formats, const char *type_name) {
    const output_format *format = find_output_format(formats, type_name);
    if (format == nullptr && complete_output_formats(formats) == STATUS_OK) {
        format = find_output_format(formats, type_name);
    }
    return format;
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
