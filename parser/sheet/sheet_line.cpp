// The line list reader: an initial byte, a count, and lines of a number and
// a stored cell layout applied to the worksheet's default.
#include "sheet/sheet_line.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

// A line is an X length indicator for its number, followed by a cell layout.
// read_derived_sheet_cell_layout is given base, so the stored codes are applied on top of the
// worksheet's default layout rather than on an empty one.
status_code read_line_parts(int level, sheet_cell_layout *base, sheet_line *line,
                            reader_cursor &c) {
    cursor_progress(c, "Going to read the line number");
    RETURN_IF_FAILED(next_x_length_indicator(c, &line->line));
    cursor_debug(c, "Line number: %d\n", static_cast<int>(line->line));
    // next_part passes base on to the sub-reader. The layout it yields becomes owned by the line
    // and is released by free_sheet_line_contents.
    RETURN_IF_FAILED(next_part(c, read_derived_sheet_cell_layout, base, &line->layout));
    report_sheet_end(level, c, "the sheet line");
    return STATUS_OK;
}

}  // namespace

status_code read_sheet_line(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            sheet_line **result, sheet_cell_layout *base) {
    return read_sheet_record(b, level, offset, "Going to read a sheet line", free_sheet_line,
                             "Reading of the sheet line failed", length, result,
                             [&](sheet_line *line, reader_cursor &c) {
                                 return read_line_parts(level, base, line, c);
                             });
}

status_code read_sheet_line_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 list **result, sheet_cell_layout *base) {
    // The list's element size is sizeof(sheet_line), so each line read on its own is copied into
    // the list by value, not stored as a pointer.
    return read_new_list(
        b, level, offset, "Going to read the sheet line list", sizeof(sheet_line),
        free_sheet_line_list, "Reading of Sheet Line List failed", length, result,
        [&](list *lines, reader_cursor &c) -> status_code {
            RETURN_IF_FAILED(read_expected_byte(c, 2, "byte",
                                                "Sheet line list initial byte unknown value (ignored)"));
            uint32_t count = 0;
            RETURN_IF_FAILED(read_list_count(c, "Going to read the number of defined lines",
                                             "Number of defined lines", &count));
            cursor_progress(c, "Going to read all lines");
            // From here on, progress for each line is reported three levels below the list's
            // level. report_sheet_end below still uses the list's own level.
            c.level = level + 3;  // the lines, one level deeper
            for (uint32_t i = 0; i < count; i++) {
                cursor_progress(c, "Going to read line %d", static_cast<int>(i));
                sheet_line *line = nullptr;
                RETURN_IF_FAILED(next_part(c, read_sheet_line, &line, base));
                // On success the list's copy takes over the layout pointer and only the heap line
                // is deleted. If the append fails, the line and its layout are both freed here.
                RETURN_IF_FAILED(move_record_into_list(lines, line, free_sheet_line));
            }
            report_sheet_end(level, c, "sheet line list");
            return STATUS_OK;
        });
}

// Frees only what the line owns and nulls the pointer. List elements need exactly this, because
// the list holds the structs themselves.
void free_sheet_line_contents(sheet_line *line) {
    if (!line) return;
    free_sheet_cell_layout(line->layout);
    line->layout = nullptr;
}

void free_sheet_line(sheet_line *line) {
    free_sheet_line_contents(line);
    delete line;
}

void free_sheet_line_list(list *lines) {
    // Each element lives in the list's own storage, so only its layout is freed per element, never
    // the element.
    free_list_and_elements(
        lines, [](void *line) { free_sheet_line_contents(static_cast<sheet_line *>(line)); });
}
