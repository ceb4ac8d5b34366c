// The Sketch file reader: the section table, the Application ID checked
// against Paint's, and the Sketch Section: the form, the picture (a Paint
// Data Section), its magnifications and its four cuts.
#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "picture/picture_files.h"
#include "common/reader_support.h"
#include "common/section_id.h"

namespace {

// Indices into the known array of read_sketch_file_parts, so the two must keep the same order.
enum sketch_file_section { APPLICATION, SKETCH };

// A u16 of the form with its progress and debug lines.
status_code read_form_word(reader_cursor &c, const char *progress, const char *name,
                           uint16_t *value) {
    cursor_progress(c, "%s", progress);
    RETURN_IF_FAILED(next_word(c, value));
    cursor_debug(c, "%s: %04x", name, *value);
    return STATUS_OK;
}

// A magnification: the stored u16 over 1000.
status_code read_magnification(reader_cursor &c, const char *direction, float *magnification) {
    cursor_progress(c, "Going to read the %s. magnification", direction);
    uint16_t raw = 0;
    // The quotient is taken in double and narrowed to float: a stored 1500 gives 1.5, a stored 0
    // gives 0.
    RETURN_IF_FAILED(next_word(c, &raw));
    *magnification = static_cast<float>(raw / 1000.0);
    cursor_debug(c, "Form %s. magnification: %f", direction, *magnification);
    return STATUS_OK;
}

// A cut: the stored u32 times 6 over a displayed size. A displayed size of
// 0 (a picture as wide or high as a multiple of 65536 pixels) has no
// quotient; the cut is then stored as 0.
status_code read_cut(reader_cursor &c, const char *side, uint16_t displayed, float *cut) {
    cursor_progress(c, "Going to read the %s cut", side);
    uint32_t raw = 0;
    // Multiplying by 6.0 works in double, so a large u32 cannot overflow: raw 100 over a displayed
    // size of 300 gives 100 * 6 / 300 = 2.0.
    RETURN_IF_FAILED(next_long(c, &raw));
    *cut = displayed == 0 ? 0.0f : static_cast<float>(raw * 6.0 / displayed);
    // The report names the side with a capital.
    cursor_debug(c, "%c%s cut: raw %08x, real: %f", side[0] - 'a' + 'A', side + 1, raw, *cut);
    return STATUS_OK;
}

// Fields are read in stored order from the one cursor, so this order is the file layout. The
// picture must come before the cuts, because the cuts divide by the displayed sizes taken from it.
status_code read_sketch_parts(sketch_section *sketch, reader_cursor &c) {
    RETURN_IF_FAILED(read_form_word(c, "Going to read the form hor. size", "Form hor. size",
                                    &sketch->form_hor_size));
    RETURN_IF_FAILED(read_form_word(c, "Going to read the form ver. size", "Form ver. size",
                                    &sketch->form_ver_size));
    RETURN_IF_FAILED(read_form_word(c, "Going to read the picture hor. offset",
                                    "Picture hor. offset", &sketch->picture_hor_offset));
    RETURN_IF_FAILED(read_form_word(c, "Going to read the picture ver. offset",
                                    "Picture ver. offset", &sketch->picture_ver_offset));
    // The five words are read and checked, but a nonzero word only draws a warning; reading goes
    // on.
    cursor_progress(c, "Going to skip 5 words of zeros");
    for (int i = 0; i < 5; i++) {
        uint16_t value = 0;
        RETURN_IF_FAILED(next_word(c, &value));
        if (value != 0) {
            cursor_warning(c, "Unexpected value in sketch section preamble (ignored)");
            cursor_debug(c, "Word %d: Read %04x, expected %04x", i, value, 0);
        }
    }
    cursor_progress(c, "Going to read the picture data");
    // 0 as the clipart argument: a Sketch picture has none of the two extra clipart header words.
    RETURN_IF_FAILED(next_part(c, read_paint_data_section, 0, &sketch->picture));
    // Cut to 16 bits, so a width of 65536 becomes 0 and 65537 becomes 1; read_cut turns the zero
    // case into a cut of 0.
    sketch->displayed_hor_size = static_cast<uint16_t>(sketch->picture->x_size);
    sketch->displayed_ver_size = static_cast<uint16_t>(sketch->picture->y_size);
    RETURN_IF_FAILED(read_magnification(c, "hor", &sketch->hor_magnification));
    RETURN_IF_FAILED(read_magnification(c, "ver", &sketch->ver_magnification));
    // Horizontal cuts divide by the displayed width and vertical cuts by the displayed height,
    // both as cut to 16 bits.
    uint16_t hor = sketch->displayed_hor_size, ver = sketch->displayed_ver_size;
    RETURN_IF_FAILED(read_cut(c, "left", hor, &sketch->left_cut));
    RETURN_IF_FAILED(read_cut(c, "right", hor, &sketch->right_cut));
    RETURN_IF_FAILED(read_cut(c, "top", ver, &sketch->top_cut));
    return read_cut(c, "bottom", ver, &sketch->bottom_cut);
}

// Sections needed only while reading the file; they do not enter the sketch_file model.
struct sketch_read {
    section_table_section *table;
    application_id_section *application;
};

status_code read_sketch_file_parts(const buffer *b, int level, uint32_t offset, sketch_file *file,
                                   sketch_read &r) {
    // read_file_section_table fills in the offset of each entry, and the enum indexes them
    // afterwards.
    known_section known[] = {
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_SKETCH, "Sketch", nullptr, 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));
    // The Application ID found through the table must be Paint's, as named by these two arguments.
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, known[APPLICATION].offset,
                                                 0x1000007D, "Paint.app", &r.application));
    // The offset the section table gave for the Sketch section.
    uint32_t at = known[SKETCH].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Sketch", "Sketch"));
    // Read two levels deeper than the file, with no length wanted; the section becomes
    // file->sketch.
    return read_sketch_section(b, level + 2, at, nullptr, &file->sketch);
}

}  // namespace

status_code read_sketch_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sketch_section **result) {
    static constexpr reader_texts texts = {"Going to read the sketch section",
                                           "End of sketch section (total length: %08x)",
                                           "Reading of Sketch Section failed"};
    // read_sketch_parts fills the new record, and free_sketch_section is given as the routine that
    // releases it.
    return read_record(b, level, offset, texts, new (std::nothrow) sketch_section{},
                       free_sketch_section, length, result, read_sketch_parts);
}

status_code read_sketch_file(const buffer *b, int level, uint32_t offset, sketch_file **result) {
    // A Sketch file has no end report of its own.
    static constexpr reader_texts texts = {"Going to read a sketch file", nullptr,
                                           "Reading of Scketch File failed"};  // sic
    return read_record(b, level, offset, texts, new (std::nothrow) sketch_file{},
                       free_sketch_file, nullptr, result, [&](sketch_file *file, reader_cursor &) {
                           sketch_read r{nullptr, nullptr};
                           status_code status = read_sketch_file_parts(b, level, offset, file, r);
                           free_application_id_section(r.application);
                           free_section_table_section(r.table);
                           return status;
                       });
}

// Defaults of an empty sketch: a 320 by 200 form and magnifications of 1. Value-initialisation
// leaves the offsets, displayed sizes and cuts at 0.
sketch_section *new_empty_sketch_section() {
    sketch_section *sketch = new (std::nothrow) sketch_section{};
    if (sketch == nullptr) return nullptr;
    sketch->form_hor_size = 320;
    sketch->form_ver_size = 200;
    sketch->hor_magnification = 1.0f;
    sketch->ver_magnification = 1.0f;
    sketch->picture = new_empty_paint_data_section();
    // When no picture can be had, the partly built section is released and no section is returned.
    if (sketch->picture == nullptr) {
        free_sketch_section(sketch);
        return nullptr;
    }
    return sketch;
}

sketch_file *new_empty_sketch_file() {
    sketch_file *file = new (std::nothrow) sketch_file{};
    if (file == nullptr) return nullptr;
    file->sketch = new_empty_sketch_section();
    // The same on the file level: without a section, the file record is released and none is
    // returned.
    if (file->sketch == nullptr) {
        free_sketch_file(file);
        return nullptr;
    }
    return file;
}

// A null section is ignored; otherwise the section's picture is released with it, as the section
// owns it.
void free_sketch_section(sketch_section *sketch) {
    if (sketch == nullptr) return;
    free_paint_data_section(sketch->picture);
    delete sketch;
}

// A null file is ignored; otherwise the file's one sketch section goes with it.
void free_sketch_file(sketch_file *file) {
    if (file == nullptr) return;
    free_sketch_section(file->sketch);
    delete file;
}
