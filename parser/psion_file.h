// The root of the document model: a parsed file's type and its document
// record, the parser's only entry, and the release of a whole parsed file.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/file_type.h"
#include "common/parse_needs.h"
#include "common/status.h"

struct psion_file {
    uint8_t type;  // a file_type
    void *file;    // the document record of that type (word_file, ...); none for unknown
    // The bytes of the file it was read from: what converting it may cost
    // is bounded by them.
    uint32_t file_length = 0;
    // Where the document's small records lie (common/record_arena.h),
    // released with it; none for a document made without a parse.
    struct record_arena *arena = nullptr;
};

// Identifies the file in the buffer and reads it with the reader of its type.
// An unrecognised file, or one of a type that has no reader, is no failure:
// it gives a psion_file of type 0 without a document and STATUS_OK. On
// failure the result is none.
status_code parse_psion_file(const buffer *b, psion_file **result);
// The same, building only what needs asks for (common/parse_needs.h). A
// model without its texts reads them from the buffer, which must then live
// as long as the model.
status_code parse_psion_file_for(const buffer *b, const parse_needs &needs, psion_file **result);

// Releases the document by its type, with everything below it, then its
// records' arena whole and the record.
void free_psion_file(psion_file *f);

// A psion_file with the empty document of the type; none for a type without one.
psion_file *new_empty_psion_file(uint8_t type);
