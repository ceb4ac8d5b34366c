// The text writers' frame and the output stream they write to.
#include "text_writer_frame.h"

#include <cerrno>
#include <cstring>

FILE *open_output_stream(const char *output_name) {
    if (strcmp(output_name, STANDARD_OUTPUT_NAME) == 0) {
        return stdout;
    }
    return fopen(output_name, "w");
}

int close_output_stream(FILE *out) {
    // A write that failed earlier left its bytes in the buffer, so the flush
    // fails again and gives the reason.
    errno = 0;
    bool failed = fflush(out) != 0 || ferror(out) != 0;
    int error = errno;
    if (out != stdout && fclose(out) != 0) {
        failed = true;
        if (error == 0) error = errno;
    }
    if (!failed) return 0;
    errno = error != 0 ? error : EIO;
    return -1;
}

void report_output_failure(const char *output_name) {
    fprintf(stderr, "%s: %s\n", output_name, strerror(errno));
}

int write_text_document(const char *output_name, const psion_file *file,
                        const text_document_routines &routines) {
    const bool word = file->type == FILE_TYPE_WORD && routines.word != nullptr;
    const bool texted = file->type == FILE_TYPE_TEXTED && routines.texted != nullptr;
    if (!word && !texted) return -1;
    FILE *out = open_output_stream(output_name);
    if (out == nullptr) {
        report_output_failure(output_name);
        return -1;
    }
    // The parser gives each type its own document record.
    if (word) {
        routines.word(out, static_cast<const word_file *>(file->file));
    } else {
        routines.texted(out, static_cast<const texted_file *>(file->file));
    }
    if (close_output_stream(out) != 0) {
        report_output_failure(output_name);
        return -1;
    }
    return 0;
}
