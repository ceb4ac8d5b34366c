// Release and empty construction of a psion_file, by the file type's row of
// the file-reader table.
#include "psion_file.h"

#include "common/record_arena.h"
#include "file_readers.h"

void free_psion_file(psion_file *f) {
    if (f == nullptr) {
        return;
    }
    const file_reader *reader = find_file_reader(f->type);
    if (reader != nullptr && f->file != nullptr) {
        // The walk releases what lies outside the arena; what lies in it
        // goes with it at once.
        seal_record_arena(f->arena);
        record_arena *before = use_record_arena(f->arena);
        reader->release(f->file);
        use_record_arena(before);
    }
    free_record_arena(f->arena);
    delete f;
}

psion_file *new_empty_psion_file(uint8_t type) {
    const file_reader *reader = find_file_reader(type);
    if (reader == nullptr || reader->make_empty == nullptr) {
        return nullptr;
    }
    psion_file *f = new (std::nothrow) psion_file{};
    if (f == nullptr) {
        return nullptr;
    }
    f->type = type;
    f->file = reader->make_empty();
    if (f->file == nullptr) {
        delete f;
        return nullptr;
    }
    return f;
}
