// The MBM file reader: the offset of the jumptable behind the header, the
// jumptable, then one Paint Data Section per entry, in jumptable order.
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "picture/jumptable_pictures.h"
#include "picture/picture_files.h"
#include "common/reader_support.h"

namespace {

// Reads an MBM picture section without the two Clipart header words and without reporting its
// length, charging its pixels and decoded units to the costs shared by every entry of the file.
status_code read_mbm_picture(const buffer *b, int level, uint32_t offset, picture_costs *costs,
                             paint_data_section **result) {
    return read_paint_data_within(b, level, offset, nullptr, 0, costs, result);
}

// An MBM element is itself the picture, so the budget charge for a reused entry is taken from the
// element unchanged.
const paint_data_section *the_picture(const paint_data_section *picture) {
    return picture;
}

// A reused entry is a shallow copy whose plane pointers belong to the first element read at that
// offset; the flag makes free_paint_data_contents skip them, so each plane array is deleted once.
void share_planes(paint_data_section *copy) {
    copy->shares_planes = true;
}

status_code read_mbm_parts(const buffer *b, int level, mbm_file *file, reader_cursor &c,
                           jumptable_section **table) {
    cursor_progress(c, "Going to read the offset of the MBM jumptable");
    uint32_t at = 0;
    // The jumptable offset is an absolute file offset, not relative to the MBM header.
    RETURN_IF_FAILED(next_long(c, &at));
    cursor_debug(c, "Offset: %08x", at);
    report_progress(c.level, at, "Going to read the MBM jumptable");
    RETURN_IF_FAILED(read_jumptable_section(b, c.level, at, nullptr, table));
    report_progress(c.level, at, "Going to read the picture sections");
    // Elements are stored by value, so the list's element size must be that of a whole
    // paint_data_section.
    file->pictures = new_list(sizeof(paint_data_section));
    if (file->pictures == nullptr) return STATUS_NO_MEMORY;
    return read_jumptable_elements<paint_data_section>(b, level, *table, file->pictures,
                                                       "picture section", read_mbm_picture,
                                                       free_paint_data_section, the_picture,
                                                       share_planes);
}

}  // namespace

status_code read_mbm_file(const buffer *b, int level, uint32_t offset, mbm_file **result) {
    // The end report of a file names the file kind alone, at its offset.
    static constexpr reader_texts texts = {"Going to read a mbm file", nullptr,
                                           "Reading of MBM File failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) mbm_file{}, free_mbm_file,
                       nullptr, result, [&](mbm_file *file, reader_cursor &c) {
                           jumptable_section *table = nullptr;
                           status_code status = read_mbm_parts(b, level, file, c, &table);
                           // The jumptable is needed only to walk its offsets, so it is freed on
                           // success and on failure alike.
                           free_jumptable_section(table);
                           if (status == STATUS_OK)
                               report_progress(level + 1, offset, "End of mbm file");
                           return status;
                       });
}

list *new_empty_mbm_picture_list() {
    list *pictures = new_list(sizeof(paint_data_section));
    // Its planes are allocated with zero pixels, giving a picture with non-null but empty planes.
    paint_data_section *empty = new_empty_paint_data_section();
    if (pictures == nullptr || empty == nullptr || add_list_element(pictures, empty) != STATUS_OK) {
        free_paint_data_section(empty);
        free_list(pictures);
        return nullptr;
    }
    // Only the shell is deleted; calling free_paint_data_section here would free the planes the
    // list element now points to.
    delete empty;  // its planes now belong to the list element
    return pictures;
}

mbm_file *new_empty_mbm_file() {
    mbm_file *file = new (std::nothrow) mbm_file{};
    if (file == nullptr) return nullptr;
    file->pictures = new_empty_mbm_picture_list();
    if (file->pictures == nullptr) {
        free_mbm_file(file);
        return nullptr;
    }
    return file;
}

void free_mbm_picture_list(list *pictures) {
    // Each element's planes are freed in place, except those of copies marked as sharing planes.
    free_list_and_elements(pictures, free_paint_data_element);
}

void free_mbm_file(mbm_file *file) {
    if (file == nullptr) return;
    free_mbm_picture_list(file->pictures);
    delete file;
}
