// The frame of every section reader: the opening report, the body that reads
// the fields through a reading cursor (reader_cursor.h), and the one ending
// of a reader: on success the end report with the consumed length, the
// length and the record handed over; on failure the record released, the
// failure warning, a length of 0 and no record. Also the one helper for the
// debug lines that show a printable copy of a file text.
//
// A reader that allocates its record, written with the frame:
//
//     status_code read_tab(const buffer *b, int level, uint32_t offset, uint32_t *length,
//                          tab **result) {
//         static constexpr reader_texts texts = {"Going to parse tab",
//                                                "End of tab (total length: %08x)",
//                                                "Reading of Tab failed"};
//         return read_record(b, level, offset, texts, new (std::nothrow) tab{}, free_tab, length,
//                            result, [](tab *t, reader_cursor &c) -> status_code {
//                                cursor_progress(c, "Going to read tab location");
//                                RETURN_IF_FAILED(next_length(c, &t->location));
//                                uint8_t kind = 0;
//                                RETURN_IF_FAILED(next_byte(c, &kind));
//                                cursor_debug(c, "Kind: %02x", kind);
//                                t->kind = kind;
//                                return STATUS_OK;
//                            });
//     }
//
// The body fills the record and leaves the cursor behind the last byte it
// read; the frame reports "End of tab (total length: 00000005)" at level + 1
// and the last byte. A failed step returns its status at once (the cursor
// keeps it too); the frame then releases the record and warns "Reading of
// Tab failed" at level + 1 and the offset. A reader that updates a record
// of its caller's (a layout codes list) uses read_into the same way.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_cursor.h"
#include "common/status.h"

// The texts of a reader's own reports.
struct reader_texts {
    const char *opening;  // progress at level + 1 and the offset
    // Progress at level + 1 and the last byte read, given the consumed length
    // for its one conversion; none for a reader whose end report differs
    // (another depth or offset, or no length): its body reports it.
    const char *ending;
    const char *failure;  // warning at level + 1 and the offset
};

// The ending of every reader (see above) for a body that ended with status.
status_code end_reader(status_code status, int level, const reader_cursor &c,
                       const reader_texts &texts, uint32_t *length);

// A reader of a new record: record is the empty record (none when it could
// not be had: STATUS_NO_MEMORY); body (record, cursor) reads its fields.
template <typename T, typename Body>
status_code read_record(const buffer *b, int level, uint32_t offset, const reader_texts &texts,
                        T *record, void (*release)(T *), uint32_t *length, T **result,
                        Body &&body) {
    if (is_report_shown(MESSAGE_PROGRESS)) report_progress(level + 1, offset, "%s", texts.opening);
    reader_cursor c = open_cursor(b, level, offset);
    status_code status = record ? body(record, c) : STATUS_NO_MEMORY;
    status = end_reader(status, level, c, texts, length);
    if (status != STATUS_OK) {
        release(record);
        record = nullptr;
    }
    *result = record;
    return status;
}

// A reader that changes what its caller owns: body (cursor) reads the fields.
template <typename Body>
status_code read_into(const buffer *b, int level, uint32_t offset, const reader_texts &texts,
                      uint32_t *length, Body &&body) {
    if (is_report_shown(MESSAGE_PROGRESS)) report_progress(level + 1, offset, "%s", texts.opening);
    reader_cursor c = open_cursor(b, level, offset);
    return end_reader(body(c), level, c, texts, length);
}

// A debug line that shows a file text: report (a printable copy of text,
// see make_printable_copy) is called only when debug lines are shown, so the
// copy costs nothing otherwise. STATUS_NO_MEMORY when the copy cannot be had.
template <typename Report>
status_code report_printable(const char *text, Report &&report) {
    if (!is_report_shown(MESSAGE_DEBUG)) return STATUS_OK;
    char *printable = make_printable_copy(text);
    if (!printable) return STATUS_NO_MEMORY;
    report(static_cast<const char *>(printable));
    free(printable);
    return STATUS_OK;
}
