// Reader of the header section: UID1, and for documents and pictures UID2,
// UID3 and the UID4 checksum, from which the file type is decided.
#include "header_section.h"

#include "diagnostics.h"
#include "encodings.h"
#include "file_identification.h"
#include "reader_support.h"

namespace {

// Each row pairs a UID3 value with the file type it selects and the debug text reported on a
// match. The table is consulted only when UID2 marks an application document.
struct application_kind {
    uint32_t uid3;
    uint8_t type;
    const char *report;
};

// Scanned in order and the first matching UID3 wins. A UID3 absent from the table falls through to
// the unknown-type warning in document_type.
const application_kind application_kinds[] = {
    {UID3_WORD, FILE_TYPE_WORD, "File is a Word file"},
    {UID3_TEXTED, FILE_TYPE_TEXTED, "File is a TextEd file"},
    {UID3_SKETCH, FILE_TYPE_SKETCH, "File is a Sketch file"},
    {UID3_SHEET, FILE_TYPE_SHEET, "File is a Sheet file"},
};

// Decides the type of a document or picture file from UID2 and UID3.
uint8_t document_type(int level, uint32_t at, uint32_t uid2, uint32_t uid3) {
    // An application document whose UID3 matches no row leaves the loop and is reported as unknown
    // rather than rejected.
    if (uid2 == UID2_APPLICATION_DOCUMENT) {
        for (const application_kind &kind : application_kinds) {
            if (kind.uid3 == uid3) {
                report_debug(level, at, "%s", kind.report);
                return kind.type;
            }
        }
    } else if (uid2 == UID2_MBM) {
        // An MBM file is accepted whatever its UID3. A nonzero UID3 only draws a warning.
        if (uid3 != 0) {
            report_warning(level, at, "UID3 set in MBM file?!?");
        }
        report_debug(level, at, "File is a MBM file");
        return FILE_TYPE_MBM;
    }
    report_warning(level, at, "Unknown file type");
    return FILE_TYPE_UNKNOWN;
}

// Reads the fields of the header into h; the consumed length on success.
status_code read_fields(const buffer *b, int level, uint32_t offset, header_section *h,
                        uint32_t *consumed) {
    status_code status = STATUS_OK;
    report_progress(level + 2, offset, "Going to read UID1 to UID3");
    h->uid1 = read_long(b, level + 2, offset, &status);
    if (status != STATUS_OK) {
        return status;
    }
    report_debug(level + 2, offset, "UID1: %08x", h->uid1);
    // A clipart file carries only UID1, so it stops after 4 bytes and leaves uid2 and uid3 unread.
    // It also skips the UID4 check.
    if (h->uid1 == UID1_CLIPART) {
        h->file_type = FILE_TYPE_CLIPART;
        report_debug(level + 2, offset + 4, "File is a Clipart file");
        *consumed = 4;
        return STATUS_OK;
    }
    if (h->uid1 != UID1_DOCUMENT) {
        report_warning(level + 2, offset,
                       "UID1 has unknown value. This is probably not a (parsable) Psion 5 file");
        return STATUS_BAD_DATA;
    }
    h->uid2 = read_long(b, level + 2, offset + 4, &status);
    if (status != STATUS_OK) {
        return status;
    }
    report_debug(level + 2, offset + 4, "UID2: %08x", h->uid2);
    h->uid3 = read_long(b, level + 2, offset + 8, &status);
    if (status != STATUS_OK) {
        return status;
    }
    report_debug(level + 2, offset + 8, "UID3: %08x", h->uid3);
    // The type is settled before UID4 is checked. An unknown type is only a warning and reading
    // goes on, while a failed checksum returns an error with file_type already set in h.
    h->file_type = document_type(level + 2, offset + 12, h->uid2, h->uid3);

    report_progress(level + 2, offset + 12, "Checking UID4");
    uint32_t stored = read_long(b, level + 2, offset + 12, &status);
    if (status != STATUS_OK) {
        return status;
    }
    // The checksum is derived from the three UIDs just read, so any change to one of them makes
    // the stored UID4 disagree.
    uint32_t expected = compute_uid4_checksum(h->uid1, h->uid2, h->uid3);
    if (stored != expected) {
        report_warning(level + 2, offset + 12, "Checksum failed, file corrupted!");
        report_debug(level + 2, offset + 12, "Expected checksum %08x, found %08x", expected,
                     stored);
        return STATUS_BAD_DATA;
    }
    // The four 4-byte fields UID1 to UID4 make the 16 bytes consumed by a document or picture
    // header.
    report_debug(level + 2, offset + 12, "Checksum %08x is correct", stored);
    *consumed = 16;
    return STATUS_OK;
}

}  // namespace

status_code read_header_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                header_section **result) {
    return read_new_record(
        level, offset, "Going to read the header section", free_header_section,
        "Reading of Header Section failed", length, result,
        [&](header_section *h, uint32_t *consumed) -> status_code {
            // The lambda captures b, level and offset by reference and fills the record that
            // read_new_record supplies.
            RETURN_IF_FAILED(read_fields(b, level, offset, h, consumed));
            // This reports the last byte of the section. With offset 0 and a 16-byte header it is
            // byte 15, and with a 4-byte clipart header it is byte 3.
            report_progress(level + 1, offset + *consumed - 1,
                            "End of Header Section (total length: %08x)", *consumed);
            return STATUS_OK;
        });
}

void free_header_section(header_section *header) {
    delete header;
}
