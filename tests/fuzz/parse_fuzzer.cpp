// Fuzz target of the parse entry: any byte sequence is parsed and the result
// released. Reports go to a handler that drops them, at the highest
// verbosity, so that every report's formatting is exercised without the cost
// of writing it out.
#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "psion_file.h"

namespace {

void drop_message(int, uint32_t, const char *) {}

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
    free_buffer(b);
    return 0;
}
