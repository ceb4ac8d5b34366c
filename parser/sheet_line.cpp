// The line list reader: an initial byte, a count, and lines of a number and
// a stored cell layout applied to the worksheet's default.
#include "sheet_line.h"

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"
#include "sheet_reading.h"

namespace {

// Reads the line number as an X length indicator at offset, then the stored cell layout right
// after it, derived from base. consumed is the indicator's byte count plus the layout's length.
// Example: a 1-byte indicator and a 5-byte layout give consumed 6, and the end is reported at
// offset + 5.
status_code read_line_parts(const buffer *b, int level, uint32_t offset, sheet_cell_layout *base,
                            sheet_line *line, uint32_t *consumed) {
    status_code status;
    uint32_t indicator = 0, layout_length = 0;
    report_progress(level + 2, offset, "Going to read the line number");
    // indicator receives the indicator's own byte count, which places the layout and sizes the
    // line.
    line->line = read_x_length_indicator(b, level + 2, offset, &indicator, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Line number: %d\n", static_cast<int>(line->line));
    // The layout begins right after the indicator; base is handed through unchanged, so every line
    // of a list is derived from the same default.
    RETURN_IF_FAILED(read_derived_sheet_cell_layout(b, level + 2, offset + indicator,
                                                    &layout_length, base, &line->layout));
    *consumed = indicator + layout_length;
    report_progress(level, offset + *consumed - 1, "End of the sheet line (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

// Runs read_line_parts inside the record frame, which allocates a zeroed sheet_line, skips the
// consumed bytes and releases the line with free_sheet_line if the body fails.
status_code read_sheet_line(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_line **result, sheet_cell_layout *base) {
    return read_sheet_record(b, level, offset, "Going to read a sheet line", free_sheet_line,
                           "Reading of the sheet line failed", length, result,
                           [&](sheet_line *line, uint32_t *consumed) -> status_code {
                               return read_line_parts(b, level, offset, base, line, consumed);
                           });
}

// Layout: an initial byte expected to be 0x02 at offset, a count as an X length indicator at
// offset + 1, then count lines back to back. The list holds sheet_line values, hence
// sizeof(sheet_line) as the element size.
status_code read_sheet_line_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *base) {
    return read_new_list(
        b, level, offset, "Going to read the sheet line list", sizeof(sheet_line),
        free_sheet_line_list, "Reading of Sheet Line List failed", length, result,
        [&](list *lines, uint32_t *consumed) -> status_code {
            // A different initial byte only gives a warning and debug line; reading goes on.
            RETURN_IF_FAILED(read_expected_byte(b, level + 2, offset, 2,
                                                "byte",
                                                "Sheet line list initial byte unknown value (ignored)"));
            uint32_t count = 0, indicator = 0;
            RETURN_IF_FAILED(read_list_count(b, level + 2, offset + 1,
                                             "Going to read the number of defined lines",
                                             "Number of defined lines", &count, &indicator));
            // Example: a 1-byte count indicator puts the first line at offset + 2.
            uint32_t at = offset + 1 + indicator;
            report_progress(level + 2, at, "Going to read all lines");
            for (uint32_t i = 0; i < count; i++) {
                report_progress(level + 3, at, "Going to read line %d", static_cast<int>(i));
                sheet_line *line = nullptr;
                uint32_t line_length = 0;
                RETURN_IF_FAILED(read_sheet_line(b, level + 3, at, &line_length, &line, base));
                // The line is copied into the list and its heap shell deleted, so its layout is
                // then owned by the list's copy. If the append fails, the line is released with
                // its layout and the loop stops with STATUS_NO_MEMORY.
                RETURN_IF_FAILED(move_record_into_list(lines, line, free_sheet_line));
                at += line_length;
            }
            *consumed = at - offset;
            report_progress(level, at - 1, "End of sheet line list (total length: %08x)",
                            *consumed);
            return STATUS_OK;
        });
}

// Frees only what the line owns, not the line itself, so it serves both heap lines and lines held
// by value in a list. Setting layout to null makes a second call harmless.
void free_sheet_line_contents(sheet_line *line) {
    if (!line) return;
    free_sheet_cell_layout(line->layout);
    line->layout = nullptr;
}

void free_sheet_line(sheet_line *line) {
    free_sheet_line_contents(line);
    delete line;
}

// List elements are sheet_line values, so the callback frees only each element's contents and
// never deletes an element.
void free_sheet_line_list(list *lines) {
    free_list_and_elements(
        lines, [](void *line) { free_sheet_line_contents(static_cast<sheet_line *>(line)); });
}
