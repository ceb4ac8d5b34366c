// The text writers' frame and the output stream they write to.
#include "text_writer_frame.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Text output goes out in blocks of this size: with the stream's own block
// (the file system's, often 4 KB) a document of tens of megabytes would cost
// a write call for every 4 KB.
constexpr size_t OUTPUT_BLOCK = 1 << 16;

char standard_output_block[OUTPUT_BLOCK];
bool standard_output_buffered = false;
// The block of a named output, lent to one stream at a time.
char file_block[OUTPUT_BLOCK];
FILE *file_block_holder = nullptr;

}  // namespace

FILE *open_output_stream(const char *output_name) {
    if (strcmp(output_name, STANDARD_OUTPUT_NAME) == 0) {
        // Set before anything is written to it; a terminal keeps its lines.
        if (!standard_output_buffered && !isatty(STDOUT_FILENO))
            setvbuf(stdout, standard_output_block, _IOFBF, sizeof standard_output_block);
        standard_output_buffered = true;
        return stdout;
    }
    FILE *out = fopen(output_name, "w");
    if (out != nullptr && file_block_holder == nullptr &&
        setvbuf(out, file_block, _IOFBF, sizeof file_block) == 0)
        file_block_holder = out;
    return out;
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
    if (out == file_block_holder) file_block_holder = nullptr;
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
    const bool sheet = file->type == FILE_TYPE_SHEET && routines.sheet != nullptr;
    if (!word && !texted && !sheet) return -1;
    FILE *out = open_output_stream(output_name);
    if (out == nullptr) {
        report_output_failure(output_name);
        return -1;
    }
    // The parser gives each type its own document record.
    if (word) {
        routines.word(out, static_cast<const word_file *>(file->file));
    } else if (texted) {
        routines.texted(out, static_cast<const texted_file *>(file->file));
    } else {
        routines.sheet(out, static_cast<const sheet_file *>(file->file));
    }
    if (close_output_stream(out) != 0) {
        report_output_failure(output_name);
        return -1;
    }
    return 0;
}
