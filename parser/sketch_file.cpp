// The Sketch file reader: the section table, the Application ID checked
// against Paint's, and the Sketch Section: the form, the picture (a Paint
// Data Section), its magnifications and its four cuts.
#include "application_file.h"
#include "diagnostics.h"
#include "encodings.h"
#include "picture_files.h"
#include "reader_support.h"
#include "section_id.h"

namespace {

// Indexes into the known array of read_sketch_file_parts, so the order must match that array.
enum sketch_file_section { APPLICATION, SKETCH };

// A u16 of the section with its progress and debug lines.
status_code read_form_word(const buffer *b, int depth, uint32_t at, const char *progress,
                           const char *name, uint16_t *value) {
    status_code status;
    report_progress(depth, at, "%s", progress);
    *value = read_word(b, depth, at, &status);
    RETURN_IF_FAILED(status);
    report_debug(depth, at, "%s: %04x", name, *value);
    return STATUS_OK;
}

// A magnification: the stored u16 over 1000.
status_code read_magnification(const buffer *b, int depth, uint32_t at, const char *progress,
                               const char *direction, float *magnification) {
    status_code status;
    report_progress(depth, at, "%s", progress);
    // Example: a stored 1500 gives 1.5 and 1000 gives 1.0.
    uint16_t raw = read_word(b, depth, at, &status);
    RETURN_IF_FAILED(status);
    *magnification = static_cast<float>(raw / 1000.0);
    report_debug(depth, at, "Form %s. magnification: %f", direction, *magnification);
    return STATUS_OK;
}

// A cut: the stored u32 times 6 over a displayed size. A displayed size of
// 0 (a picture as wide or high as a multiple of 65536 pixels) has no
// quotient; the cut is then stored as 0.
status_code read_cut(const buffer *b, int depth, uint32_t at, const char *progress,
                     const char *side, uint16_t displayed, float *cut) {
    status_code status;
    report_progress(depth, at, "%s", progress);
    uint32_t raw = read_long(b, depth, at, &status);
    RETURN_IF_FAILED(status);
    *cut = displayed == 0 ? 0.0f : static_cast<float>(raw * 6.0 / displayed);
    report_debug(depth, at, "%s cut: raw %08x, real: %f", side, raw, *cut);
    return STATUS_OK;
}

// Layout: form width and height and picture offsets as u16 at +0, +2, +4 and +6, five zero words
// at +8 to +17, the paint data section of length p at +18, two magnifications at 18 + p and 20 +
// p, and four u32 cuts from 22 + p to 37 + p. Example: p = 100 gives consumed 138.
status_code read_sketch_parts(const buffer *b, int level, uint32_t offset,
                              sketch_section *sketch, uint32_t *consumed) {
    int depth = level + 2;
    RETURN_IF_FAILED(read_form_word(b, depth, offset, "Going to read the form hor. size",
                                    "Form hor. size", &sketch->form_hor_size));
    RETURN_IF_FAILED(read_form_word(b, depth, offset + 2, "Going to read the form ver. size",
                                    "Form ver. size", &sketch->form_ver_size));
    RETURN_IF_FAILED(read_form_word(b, depth, offset + 4, "Going to read the picture hor. offset",
                                    "Picture hor. offset", &sketch->picture_hor_offset));
    RETURN_IF_FAILED(read_form_word(b, depth, offset + 6, "Going to read the picture ver. offset",
                                    "Picture ver. offset", &sketch->picture_ver_offset));
    report_progress(depth, offset + 8, "Going to skip 5 words of zeros");
    for (int i = 0; i < 5; i++) {
        uint32_t at = offset + 8 + 2 * static_cast<uint32_t>(i);
        status_code status;
        uint16_t value = read_word(b, depth, at, &status);
        RETURN_IF_FAILED(status);
        if (value != 0) {
            // Nonzero words are only warned about and do not fail the read.
            report_warning(depth, at, "Unexpected value in sketch section preamble (ignored)");
            report_debug(depth, at, "Word %d: Read %04x, expected %04x", i, value, 0);
        }
    }
    report_progress(depth, offset + 18, "Going to read the picture data");
    uint32_t p = 0;
    RETURN_IF_FAILED(read_paint_data_section(b, depth, offset + 18, &p, 0, &sketch->picture));
    // The picture's sizes are narrowed to u16, keeping the low 16 bits; this is how the zero
    // displayed size handled by read_cut arises.
    sketch->displayed_hor_size = static_cast<uint16_t>(sketch->picture->x_size);
    sketch->displayed_ver_size = static_cast<uint16_t>(sketch->picture->y_size);

    uint32_t at = offset + 18 + p;
    RETURN_IF_FAILED(read_magnification(b, depth, at, "Going to read the hor. magnification",
                                        "hor",
                                        &sketch->hor_magnification));
    RETURN_IF_FAILED(read_magnification(b, depth, at + 2, "Going to read the ver. magnification",
                                        "ver",
                                        &sketch->ver_magnification));

    // The left and right cuts are divided by the displayed width, the top and bottom cuts by its
    // height.
    uint16_t hor = sketch->displayed_hor_size, ver = sketch->displayed_ver_size;
    RETURN_IF_FAILED(read_cut(b, depth, at + 4, "Going to read the left cut",
                              "Left", hor, &sketch->left_cut));
    RETURN_IF_FAILED(read_cut(b, depth, at + 8, "Going to read the right cut",
                              "Right", hor, &sketch->right_cut));
    RETURN_IF_FAILED(read_cut(b, depth, at + 12, "Going to read the top cut",
                              "Top", ver, &sketch->top_cut));
    RETURN_IF_FAILED(read_cut(b, depth, at + 16, "Going to read the bottom cut",
                              "Bottom", ver, &sketch->bottom_cut));
    *consumed = 38 + p;
    report_progress(level + 1, offset + *consumed - 1, "End of sketch section (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

// Holds the section table and Application ID outside the file, so that read_sketch_file can free
// them whichever way the read ends.
struct sketch_read {
    section_table_section *table;
    application_id_section *application;
};

status_code read_sketch_file_parts(const buffer *b, int level, uint32_t offset, sketch_file *file,
                                   sketch_read &r) {
    // read_file_section_table fills each entry's offset from the table; the entries are reached
    // through the sketch_file_section indices.
    known_section known[] = {
        {SECTION_ID_APPLICATION_ID, "Application ID", nullptr, 0},
        {SECTION_ID_SKETCH, "Sketch", nullptr, 0},
    };
    uint32_t table_offset = 0;
    RETURN_IF_FAILED(read_file_section_table(b, level, offset, known,
                                             static_cast<int>(sizeof known / sizeof known[0]),
                                             &r.table, &table_offset));
    // The Application ID at its table offset is checked against the expected ID and name given
    // here.
    RETURN_IF_FAILED(read_checked_application_id(b, level, table_offset, known[APPLICATION].offset,
                                                 0x1000007D, "Paint.app", &r.application));
    uint32_t at = known[SKETCH].offset;
    RETURN_IF_FAILED(require_section(level, table_offset, at, "Sketch", "Sketch"));
    // The section's length is not needed here, so nullptr is passed for it.
    return read_sketch_section(b, level + 2, at, nullptr, &file->sketch);
}

}  // namespace

status_code read_sketch_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sketch_section **result) {
    return read_new_record(b, level, offset, "Going to read the sketch section", read_sketch_parts,
                           free_sketch_section, "Reading of Sketch Section failed", length,
                           result);
}

status_code read_sketch_file(const buffer *b, int level, uint32_t offset, sketch_file **result) {
    return read_new_record(level, offset, "Going to read a sketch file", free_sketch_file,
                           "Reading of Scketch File failed",  // sic
                           nullptr, result, [&](sketch_file *file, uint32_t *) {
                               // Both pointers start as null so they can be freed even when
                               // reading stops before they are set.
                               sketch_read r{nullptr, nullptr};
                               status_code status =
                                   read_sketch_file_parts(b, level, offset, file, r);
                               // The table and Application ID are freed on success and failure
                               // alike; only the sketch section remains in the file.
                               free_application_id_section(r.application);
                               free_section_table_section(r.table);
                               return status;
                           });
}

// Gives a 320 by 200 form with magnifications of 1.0, zero offsets and cuts, and an empty picture.
// If the picture cannot be made, the partly built section is freed and null is returned.
sketch_section *new_empty_sketch_section() {
    sketch_section *sketch = new (std::nothrow) sketch_section{};
    if (sketch == nullptr) return nullptr;
    sketch->form_hor_size = 320;
    sketch->form_ver_size = 200;
    sketch->hor_magnification = 1.0f;
    sketch->ver_magnification = 1.0f;
    sketch->picture = new_empty_paint_data_section();
    if (sketch->picture == nullptr) {
        free_sketch_section(sketch);
        return nullptr;
    }
    return sketch;
}

// Null on any allocation failure, with anything already made freed.
sketch_file *new_empty_sketch_file() {
    sketch_file *file = new (std::nothrow) sketch_file{};
    if (file == nullptr) return nullptr;
    file->sketch = new_empty_sketch_section();
    if (file->sketch == nullptr) {
        free_sketch_file(file);
        return nullptr;
    }
    return file;
}

// Null-tolerant, so it can release a partly built section whose picture is still null.
void free_sketch_section(sketch_section *sketch) {
    if (sketch == nullptr) return;
    free_paint_data_section(sketch->picture);
    delete sketch;
}

void free_sketch_file(sketch_file *file) {
    if (file == nullptr) return;
    free_sketch_section(file->sketch);
    delete file;
}
