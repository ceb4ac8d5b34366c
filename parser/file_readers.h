// The file kinds the parser reads: one row per file type with its file
// reader, the release routine of its document and the constructor of an
// empty document. The parse entry, free_psion_file and new_empty_psion_file
// look types up here only; a type without a row is not read yet.
//
// A new reader adds one row to the table in file_readers.cpp:
//     file_reader_row<word_file, read_word_file, free_word_file,
//                     new_empty_word_file>(FILE_TYPE_WORD),
// for a reader  status_code read_word_file(const buffer *, int level,
// uint32_t offset, word_file **result), a release  void free_word_file(word_file *)
// and (optional, may be left out) a constructor  word_file *new_empty_word_file().
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct file_reader {
    uint8_t type;  // a file_type
    status_code (*read)(const buffer *b, int level, uint32_t offset, void **result);
    void (*release)(void *document);
    void *(*make_empty)();  // gives none when the type has no empty document
};

// The constructor of a row whose type has no empty document.
template <typename T>
T *no_empty_document() {
    return nullptr;
}

// A row from the typed routines. (The constructor is always called through
// the row rather than tested against none at compile time: an external
// function's address is no constant under every compiler option.)
template <typename T, status_code (*Read)(const buffer *, int, uint32_t, T **),
          void (*Release)(T *), T *(*MakeEmpty)() = no_empty_document<T>>
constexpr file_reader file_reader_row(uint8_t type) {
    file_reader row{};
    row.type = type;
    row.read = [](const buffer *b, int level, uint32_t offset, void **result) {
        T *document = nullptr;
        status_code status = Read(b, level, offset, &document);
        *result = document;
        return status;
    };
    row.release = [](void *document) { Release(static_cast<T *>(document)); };
    row.make_empty = []() -> void * { return MakeEmpty(); };
    return row;
}

// The row of the type; none when the type has no reader.
const file_reader *find_file_reader(uint8_t type);
