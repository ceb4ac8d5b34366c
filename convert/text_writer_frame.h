// The frame that the text writers share: the file-type check before anything
// is opened, the output stream (standard output itself for the standard
// output name, so that appending redirections and pipes work), the document
// routine of the type, and the result of closing.
//
// A text writer is its character table, its layout-change routine (for the
// character-run walk) and its document routines, one per document kind:
//     constexpr text_document_routines my_documents = {write_my_word, write_my_texted};
//     int write_my(const char *name, const psion_file *file, const char *) {
//         return write_text_document(name, file, my_documents);
//     }
#pragma once

#include <cstdio>

#include "psion_file.h"
#include "sheet/sheet_file.h"
#include "text/texted_file.h"
#include "text/word_file.h"

// The output name that stands for standard output.
constexpr const char *STANDARD_OUTPUT_NAME = "/dev/stdout";

// The document routines of a text writer; none for a kind it does not take.
struct text_document_routines {
    void (*word)(FILE *out, const word_file *file);
    void (*texted)(FILE *out, const texted_file *file);
    void (*sheet)(FILE *out, const sheet_file *file) = nullptr;
};

// Opens the output for writing as a text stream: standard output itself for
// the standard output name, else the named file, created or truncated.
FILE *open_output_stream(const char *output_name);

// Closes an output from open_output_stream (standard output is flushed, not
// closed); 0, or -1 with errno set to the reason when closing or an earlier
// write failed.
int close_output_stream(FILE *out);

// Shows why an output could not be opened or written, from errno, as the
// output name, a colon, a blank and the system's message, on standard error.
// The writer's nonzero result then makes tavdoc add its refusal message.
void report_output_failure(const char *output_name);

// The text writers' frame: Word, TextEd and Sheet files through their routine, any
// other type (or a kind without a routine) -1 without opening anything. An
// output that fails to open or to be written is reported, and gives -1.
int write_text_document(const char *output_name, const psion_file *file,
                        const text_document_routines &routines);
