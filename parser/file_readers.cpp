// The table of file readers, one row per file type that the parser reads.
#include "file_readers.h"

#include "common/file_type.h"
#include "picture/picture_files.h"
#include "sheet/sheet_file.h"
#include "text/texted_file.h"
#include "text/word_file.h"

namespace {

const file_reader file_readers[] = {
    // One row per file type (see file_readers.h), then the end of the table.
    file_reader_row<word_file, read_word_file, free_word_file, new_empty_word_file>(FILE_TYPE_WORD),
    file_reader_row<texted_file, read_texted_file, free_texted_file, new_empty_texted_file>(
        FILE_TYPE_TEXTED),
    file_reader_row<mbm_file, read_mbm_file, free_mbm_file, new_empty_mbm_file>(FILE_TYPE_MBM),
    file_reader_row<sketch_file, read_sketch_file, free_sketch_file, new_empty_sketch_file>(
        FILE_TYPE_SKETCH),
    file_reader_row<clipart_file, read_clipart_file, free_clipart_file, new_empty_clipart_file>(
        FILE_TYPE_CLIPART),
    file_reader_row<sheet_file, read_sheet_file, free_sheet_file, new_empty_sheet_file>(
        FILE_TYPE_SHEET),
    {FILE_TYPE_UNKNOWN, nullptr, nullptr, nullptr},
};

}  // namespace

const file_reader *find_file_reader(uint8_t type) {
    for (const file_reader &row : file_readers) {
        if (row.type != FILE_TYPE_UNKNOWN && row.type == type) {
            return &row;
        }
    }
    return nullptr;
}
