// The Clipart file reader: the jumptable right behind the 4-byte header,
// then one clipart section per entry: a preamble of five words, checked but
// not kept, and a Paint Data Section with the two clipart words.
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "picture/jumptable_pictures.h"
#include "picture/picture_files.h"
#include "common/reader_support.h"
#include "common/section_id.h"

namespace {

// One preamble word: its progress line, and a warning when it holds none of
// the expected values (second is 0 when only one value is expected).
struct preamble_word {
    const char *progress;
    const char *name;  // in the debug report of an expected value
    uint32_t expected;
    uint32_t second;
};

// Five words in file order. The first must be SECTION_ID_CLIPART and the last accepts 12 or 8.
// Since a second of 0 means that no alternative exists, no word can accept 0 as its second value.
const preamble_word preamble[] = {
    {"Going to read the section ID", "Clipart ID", SECTION_ID_CLIPART, 0},
    {"Going to read an unknown long", "First unknown long", 2, 0},
    {"Going to read a second unknown long", "Second unknown long", 0, 0},
    {"Going to read a third unknown long", "Third unknown long", 0, 0},
    {"Going to read a fourth unknown long", "Fourth unknown long", 12, 8},
};

// Reads all five words through the cursor, which moves on 4 bytes each time. A value outside the
// expected ones only warns and reading goes on, so only a failed read ends the preamble early.
status_code read_preamble(reader_cursor &c) {
    for (const preamble_word &word : preamble) {
        cursor_progress(c, "%s", word.progress);
        uint32_t value = 0;
        RETURN_IF_FAILED(next_long(c, &value));
        if (value == word.expected || (word.second != 0 && value == word.second)) {
            cursor_debug(c, "%s: %08x", word.name, value);
            continue;
        }
        cursor_warning(c, "Unexpected value in clipart section preamble (ignored)");
        if (word.second != 0) {
            cursor_debug(c, "Read %08x, expected %08x or %08x", value, word.expected, word.second);
        } else {
            cursor_debug(c, "Read %08x, expected %08x", value, word.expected);
        }
    }
    return STATUS_OK;
}

// One clipart section of the jumptable walk, its picture charged to the costs.
status_code read_clipart_element(const buffer *b, int level, uint32_t offset,
                                 picture_costs *costs, clipart_section **result) {
    report_progress(level + 1, offset, "Going to read the clipart section");
    reader_cursor c = open_cursor(b, level, offset);
    clipart_section *section = new (std::nothrow) clipart_section{};
    // A failed allocation gives STATUS_NO_MEMORY without touching the cursor, and
    // free_clipart_section then returns at once on the null section.
    status_code status = section == nullptr ? STATUS_NO_MEMORY : read_preamble(c);
    if (status == STATUS_OK) {
        cursor_progress(c, "Going to read the Paint Data Section");
        // The Paint Data Section begins right after the 20-byte preamble, at the cursor's current
        // position.
        status = next_part(c, read_paint_data_within, 1, costs, &section->picture);
    }
    if (status != STATUS_OK) {
        // A failing clipart section adds no warning of its own.
        free_clipart_section(section);
        *result = nullptr;
        return status;
    }
    uint32_t consumed = cursor_consumed(c);
    // c.position - 1 is the section's last byte, as in the end reports of the other readers.
    report_progress(level + 1, c.position - 1, "End of clipart section (total length: %08x)",
                    consumed);
    *result = section;
    return STATUS_OK;
}

// section_picture and share_picture let the jumptable walk reuse a picture. A section marked by
// share_picture keeps the pointer, but free_clipart_section_contents leaves that picture
// unreleased, so releasing a sharing section never releases the picture it shares.
const paint_data_section *section_picture(const clipart_section *section) {
    return section->picture;
}

void share_picture(clipart_section *copy) {
    copy->shares_picture = true;
}

// The jumptable is read at the given offset and its entries give the offset of each clipart
// section. The section list is created only after the table has been read.
status_code read_clipart_parts(const buffer *b, int level, uint32_t offset, clipart_file *file,
                               jumptable_section **table) {
    int depth = level + 2;
    report_progress(depth, offset, "Going to read the MBM jumptable");
    RETURN_IF_FAILED(read_jumptable_section(b, depth, offset, nullptr, table));
    report_progress(depth, offset, "Going to read the clipart sections");
    file->sections = new_list(sizeof(clipart_section));
    if (file->sections == nullptr) return STATUS_NO_MEMORY;
    return read_jumptable_elements<clipart_section>(b, level, *table, file->sections,
                                                    "clipart section", read_clipart_element,
                                                    free_clipart_section, section_picture,
                                                    share_picture);
}

}  // namespace

status_code read_clipart_file(const buffer *b, int level, uint32_t offset,
                              clipart_file **result) {
    // The end report of a file names the file kind alone, at its offset.
    static constexpr reader_texts texts = {"Going to read a clipart file", nullptr,
                                           "Reading of Clipart File failed"};
    // The lambda reads from the file's own offset rather than through the cursor. It releases the
    // jumptable once the walk is over, whether the walk succeeded or not, because the table is
    // kept only in a local pointer.
    return read_record(b, level, offset, texts, new (std::nothrow) clipart_file{},
                       free_clipart_file, nullptr, result,
                       [&](clipart_file *file, reader_cursor &) {
                           jumptable_section *table = nullptr;
                           status_code status = read_clipart_parts(b, level, offset, file, &table);
                           free_jumptable_section(table);
                           if (status == STATUS_OK)
                               report_progress(level + 1, offset, "End of clipart file");
                           return status;
                       });
}

list *new_empty_clipart_section_list() {
    return new_list(sizeof(clipart_section));
}

// Gives a file with an empty section list. If the list can't be made, the file is released and
// nullptr is returned.
clipart_file *new_empty_clipart_file() {
    clipart_file *file = new (std::nothrow) clipart_file{};
    if (file == nullptr) return nullptr;
    file->sections = new_empty_clipart_section_list();
    if (file->sections == nullptr) {
        free_clipart_file(file);
        return nullptr;
    }
    return file;
}

// picture is cleared in both cases, so the section no longer points at a picture that was released
// or is shared.
void free_clipart_section_contents(clipart_section *section) {
    if (!section->shares_picture) free_paint_data_section(section->picture);
    section->picture = nullptr;
}

void free_clipart_section(clipart_section *section) {
    if (section == nullptr) return;
    free_clipart_section_contents(section);
    delete section;
}

// The list holds sections by value, since it is made with sizeof(clipart_section). The callback
// therefore releases only each section's picture and never deletes the element.
void free_clipart_section_list(list *sections) {
    free_list_and_elements(sections, [](void *section) {
        free_clipart_section_contents(static_cast<clipart_section *>(section));
    });
}

// The file owns its section list and every picture not marked as shared.
void free_clipart_file(clipart_file *file) {
    if (file == nullptr) return;
    free_clipart_section_list(file->sections);
    delete file;
}
