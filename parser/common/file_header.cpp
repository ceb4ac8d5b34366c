// Reader of the file header: UID1, and for documents and pictures UID2,
// UID3 and the UID4 checksum, from which the file type is decided.
#include "common/file_header.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/file_identification.h"
#include "common/reader_support.h"

namespace {

// One row of the UID3 lookup for application documents: the UID3 to match, the file_type it gives,
// and the debug report made on a match.
struct application_kind {
    uint32_t uid3;
    uint8_t type;
    const char *report;
};

const application_kind application_kinds[] = {
    {UID3_WORD, FILE_TYPE_WORD, "File is a Word file"},
    {UID3_TEXTED, FILE_TYPE_TEXTED, "File is a TextEd file"},
    {UID3_SKETCH, FILE_TYPE_SKETCH, "File is a Sketch file"},
    {UID3_SHEET, FILE_TYPE_SHEET, "File is a Sheet file"},
};

// Decides the type of a document or picture file from UID2 and UID3.
uint8_t document_type(int level, uint32_t at, uint32_t uid2, uint32_t uid3) {
    // An application document whose UID3 is not in the table falls through to the unknown-type
    // warning below rather than failing the read.
    if (uid2 == UID2_APPLICATION_DOCUMENT) {
        for (const application_kind &kind : application_kinds) {
            if (kind.uid3 == uid3) {
                report_debug(level, at, "%s", kind.report);
                return kind.type;
            }
        }
    } else if (uid2 == UID2_MBM) {
        // A non-zero UID3 in an MBM file is only warned about; the type is still MBM.
        if (uid3 != 0) {
            report_warning(level, at, "UID3 set in MBM file?!?");
        }
        report_debug(level, at, "File is a MBM file");
        return FILE_TYPE_MBM;
    }
    report_warning(level, at, "Unknown file type");
    return FILE_TYPE_UNKNOWN;
}

// Reads the fields of the header into h.
status_code read_fields(header_section *h, reader_cursor &c) {
    cursor_progress(c, "Going to read UID1 to UID3");
    RETURN_IF_FAILED(next_long(c, &h->uid1));
    cursor_debug(c, "UID1: %08x", h->uid1);
    // Clipart stops after UID1, so no UID2, UID3 or checksum is read and uid2 and uid3 keep the
    // zeroes of the value-initialised record.
    if (h->uid1 == UID1_CLIPART) {
        h->file_type = FILE_TYPE_CLIPART;
        report_debug(c.level, c.position, "File is a Clipart file");
        return STATUS_OK;
    }
    if (h->uid1 != UID1_DOCUMENT) {
        cursor_warning(c, "UID1 has unknown value. This is probably not a (parsable) Psion 5 file");
        return STATUS_BAD_DATA;
    }
    RETURN_IF_FAILED(next_long(c, &h->uid2));
    cursor_debug(c, "UID2: %08x", h->uid2);
    RETURN_IF_FAILED(next_long(c, &h->uid3));
    cursor_debug(c, "UID3: %08x", h->uid3);
    // The type is decided before the checksum is checked, so a failed checksum still leaves
    // file_type set on the record even though the read fails.
    h->file_type = document_type(c.level, c.position, h->uid2, h->uid3);

    cursor_progress(c, "Checking UID4");
    uint32_t stored = 0;
    RETURN_IF_FAILED(next_long(c, &stored));
    uint32_t expected = compute_uid4_checksum(h->uid1, h->uid2, h->uid3);
    if (stored != expected) {
        cursor_warning(c, "Checksum failed, file corrupted!");
        cursor_debug(c, "Expected checksum %08x, found %08x", expected, stored);
        return STATUS_BAD_DATA;
    }
    cursor_debug(c, "Checksum %08x is correct", stored);
    return STATUS_OK;
}

}  // namespace

status_code read_header_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                header_section **result) {
    static constexpr reader_texts texts = {"Going to read the header section",
                                           "End of Header Section (total length: %08x)",
                                           "Reading of Header Section failed"};
    // The record is value-initialised, so every field that read_fields never reaches stays 0;
    // free_header_section is passed along with it as its releaser.
    return read_record(b, level, offset, texts, new (std::nothrow) header_section{},
                       free_header_section, length, result, read_fields);
}

void free_header_section(header_section *header) {
    delete header;
}
