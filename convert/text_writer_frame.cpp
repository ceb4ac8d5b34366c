// The text writers' frame and the output stream they write to.
#include "text_writer_frame.h"

#include <cstring>

FILE *open_output_stream(const char *output_name) {
    if (strcmp(output_name, STANDARD_OUTPUT_NAME) == 0) {
        return stdout;
    }
    return fopen(output_name, "w");
}

int close_output_stream(FILE *out) {
    if (out == stdout) {
        return fflush(out) == 0 && ferror(out) == 0 ? 0 : -1;
    }
    bool failed = ferror(out) != 0;
    return fclose(out) == 0 && !failed ? 0 : -1;
}

int write_text_document(const char *output_name, const psion_file *file,
                        const text_document_routines &routines) {
    const bool word = file->type == FILE_TYPE_WORD && routines.word != nullptr;
    const bool texted = file->type == FILE_TYPE_TEXTED && routines.texted != nullptr;
    if (!word && !texted) return -1;
    FILE *out = open_output_stream(output_name);
    if (out == nullptr) return -1;
    // The parser gives each type its own document record.
    if (word) {
        routines.word(out, static_cast<const word_file *>(file->file));
    } else {
        routines.texted(out, static_cast<const texted_file *>(file->file));
    }
    return close_output_stream(out);
}
