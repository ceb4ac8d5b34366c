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
                        document_routine word_routine, document_routine texted_routine) {
    document_routine routine = nullptr;
    if (file->type == FILE_TYPE_WORD) {
        routine = word_routine;
    } else if (file->type == FILE_TYPE_TEXTED) {
        routine = texted_routine;
    }
    if (routine == nullptr) {
        return -1;
    }
    FILE *out = open_output_stream(output_name);
    if (out == nullptr) {
        return -1;
    }
    routine(out, file->file);
    return close_output_stream(out);
}
