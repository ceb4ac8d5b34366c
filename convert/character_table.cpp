// Writing text through a writer's character table, in chunks.
#include "character_table.h"

#include <cstring>

void write_table_text(FILE *out, const character_table &table, const char *bytes, size_t count) {
    char chunk[4096];
    size_t used = 0;
    for (size_t i = 0; i < count; i++) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        size_t n = table.lengths[byte];
        if (used + n > sizeof chunk) {
            fwrite(chunk, 1, used, out);
            used = 0;
        }
        memcpy(chunk + used, table.texts[byte], n);
        used += n;
    }
    if (used > 0) fwrite(chunk, 1, used, out);
}
