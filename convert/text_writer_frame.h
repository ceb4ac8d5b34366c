// The frame that the text writers share: the file-type check before anything
// is opened, the output stream (standard output itself for the standard
// output name, so that appending redirections and pipes work), the document
// routine of the type, and the result of closing.
#pragma once

#include <cstdio>

#include "psion_file.h"

// The output name that stands for standard output.
constexpr const char *STANDARD_OUTPUT_NAME = "/dev/stdout";

// Writes one document kind (the document record of a psion_file) to a stream.
using document_routine = void (*)(FILE *out, const void *document);

// Opens the output for writing as a text stream: standard output itself for
// the standard output name, else the named file, created or truncated.
FILE *open_output_stream(const char *output_name);

// Closes an output from open_output_stream (standard output is flushed, not
// closed); 0, or -1 when closing or an earlier write failed.
int close_output_stream(FILE *out);

// The text writers' frame: Word files through word_routine, TextEd files
// through texted_routine, any other type -1 without opening anything.
int write_text_document(const char *output_name, const psion_file *file,
                        document_routine word_routine, document_routine texted_routine);
