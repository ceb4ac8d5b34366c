// Fuzz target of the parse entry: any byte sequence is parsed and the result
// released. Reports go to a handler that drops them, at the highest
// verbosity, so that every report's formatting is exercised without the cost
// of writing it out. Then the same bytes are parsed twice more at the
// verbosity of warnings, where the quick readers work: once for the whole
// model and once for the plain-text writer (no runs, no more of a
// paragraph's layout than its bullet), which must warn and end alike.
#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "psion_file.h"

namespace {

void drop_message(int, uint32_t, const char *) {}

// A digest of the reports of one parse: their levels, offsets and lines.
uint64_t reports_digest = 0;
void digest_message(int level, uint32_t offset, const char *line) {
    uint64_t h = reports_digest ^ (static_cast<uint64_t>(level) << 32 | offset);
    for (const char *c = line; *c; c++) h = (h ^ static_cast<uint8_t>(*c)) * 0x100000001B3ull;
    reports_digest = h * 0x9E3779B97F4A7C15ull;
}

// The status and report digest of a parse for needs at the warnings' verbosity.
uint64_t parse_outcome(const buffer *b, const parse_needs &needs) {
    verbosity = MESSAGE_WARNING;
    message_handler = digest_message;
    reports_digest = 0;
    psion_file *parsed = nullptr;
    const status_code status = parse_psion_file_for(b, needs, &parsed);
    const int type = parsed ? parsed->type : -1;
    free_psion_file(parsed);
    return reports_digest ^ (static_cast<uint64_t>(status) << 8) ^ static_cast<uint64_t>(type + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    verbosity = MESSAGE_DEBUG;
    message_handler = drop_message;
    buffer *b = new_buffer();
    if (b == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < size; i++) {
        if (add_buffer_byte(b, data[i]) != STATUS_OK) {
            free_buffer(b);
            return 0;
        }
    }
    psion_file *parsed = nullptr;
    if (parse_psion_file(b, &parsed) == STATUS_OK) {
        free_psion_file(parsed);
    }
    parse_needs plain_text;
    plain_text.character_runs = false;
    plain_text.whole_paragraph_layouts = false;
    plain_text.paragraph_alignment = false;
    // Parses that read some fields of the layouts (the LaTeX writer's and
    // the HTML 3.2 writer's) warn and end alike too.
    parse_needs attributes;
    attributes.whole_paragraph_layouts = false;
    attributes.paragraph_alignment = false;
    attributes.character_fields = CHARACTER_FIELD_ITALIC | CHARACTER_FIELD_BOLD | CHARACTER_FIELD_UNDERLINE;
    parse_needs aligned;
    aligned.whole_paragraph_layouts = false;
    aligned.character_fields = CHARACTER_FIELDS_ALL & ~CHARACTER_FIELD_BACKGROUND_COLOR;
    const auto whole = parse_outcome(b, parse_needs{});
    if (whole != parse_outcome(b, plain_text) || whole != parse_outcome(b, attributes) ||
        whole != parse_outcome(b, aligned))
        __builtin_trap();
    free_buffer(b);
    return 0;
}
