// The one ending of the section readers.
#include "common/reader_support.h"

status_code end_reader(status_code status, int level, const reader_cursor &c,
                       const reader_texts &texts, uint32_t *length) {
    uint32_t consumed = cursor_consumed(c);
    if (status == STATUS_OK) {
        // Each reader's ending is a constant text with one %08x conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (texts.ending && is_report_shown(MESSAGE_PROGRESS))
            report_progress(level + 1, c.position - 1, texts.ending, consumed);
#pragma GCC diagnostic pop
    } else {
        report_warning(level + 1, c.start, "%s", texts.failure);
        consumed = 0;
    }
    if (length) *length = consumed;
    return status;
}
