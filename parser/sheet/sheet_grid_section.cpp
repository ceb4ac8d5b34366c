// The Sheet Grid Section reader: four flag bytes, the visible area, default
// sizes with their lists of differing rows and columns, the break lists,
// unknown bytes that are only checked, and the frozen rows and columns.
#include "sheet/sheet_grid_section.h"

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "sheet/sheet_reading.h"

namespace {

const char *truth(uint8_t value) {
    return value ? "true" : "false";
}

struct grid_bit {
    uint8_t mask;
    uint8_t sheet_grid_section::*field;
    const char *label;
};

const grid_bit first_flag_bits[] = {
    {0x01, &sheet_grid_section::show_column_titles, "Show column titles"},
    {0x02, &sheet_grid_section::show_row_titles, "Show row titles"},
    {0x04, &sheet_grid_section::show_vertical_grid, "Show vertical grid"},
    {0x08, &sheet_grid_section::show_horizontal_grid, "Show horizontal grid"},
    {0x80, &sheet_grid_section::freeze_rows, "Freeze rows"},
};
const grid_bit second_flag_bits[] = {
    {0x01, &sheet_grid_section::freeze_columns, "Freeze columns"},
};
const grid_bit fourth_flag_bits[] = {
    {0x04, &sheet_grid_section::show_page_breaks, "Show page breaks"},
};

// One flags byte: its fields, then a warning when the bits under check_mask
// are not the expected ones.
template <size_t N>
status_code read_grid_flags(reader_cursor &c, const char *progress, const grid_bit (&bits)[N],
                            uint8_t check_mask, uint8_t expected, const char *warning,
                            sheet_grid_section *grid) {
    cursor_progress(c, "%s", progress);
    uint8_t byte = 0;
    RETURN_IF_FAILED(next_byte(c, &byte));
    for (const grid_bit &bit : bits) {
        grid->*bit.field = (byte & bit.mask) ? 1 : 0;
        cursor_debug(c, "%s: %s", bit.label, truth(grid->*bit.field));
    }
    if ((byte & check_mask) != expected) {
        cursor_warning(c, "%s", warning);
        cursor_debug(c, "Bits: %02x (%02x expected)", byte & check_mask, expected);
    }
    return STATUS_OK;
}

struct grid_long {
    uint32_t sheet_grid_section::*field;
    const char *progress;
    const char *label;
};

const grid_long visible_area[] = {
    {&sheet_grid_section::first_visible_row, "Going to read the first visible row", "First row"},
    {&sheet_grid_section::first_visible_column, "Going to read the first visible column",
     "First column"},
    {&sheet_grid_section::last_visible_row, "Going to read the last visible row", "Last row"},
    {&sheet_grid_section::last_visible_column, "Going to read the last visible column",
     "Last column"},
};
const grid_long frozen_area[] = {
    {&sheet_grid_section::frozen_rows, "Going to read number of frozen rows",
     "Number of frozen rows"},
    {&sheet_grid_section::frozen_columns, "Going to read number of frozen columns",
     "Number of frozen columns"},
    {&sheet_grid_section::first_unfrozen_row, "Going to read first unfrozen row", "First row"},
    {&sheet_grid_section::first_unfrozen_column, "Going to read first unfrozen column",
     "First column"},
};

status_code read_grid_longs(reader_cursor &c, const grid_long (&fields)[4],
                            sheet_grid_section *grid) {
    for (const grid_long &field : fields) {
        cursor_progress(c, "%s", field.progress);
        RETURN_IF_FAILED(next_long(c, &(grid->*field.field)));
        cursor_debug(c, "%s: %d", field.label, static_cast<int>(grid->*field.field));
    }
    return STATUS_OK;
}

// count bytes that should each be expected; each other one warns.
status_code check_unknown_bytes(reader_cursor &c, uint32_t count, uint8_t expected) {
    cursor_progress(c, "Going to read %d unknown bytes (%02x expected)", static_cast<int>(count),
                    expected);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t byte = 0;
        RETURN_IF_FAILED(next_byte(c, &byte));
        if (byte != expected) {
            cursor_warning(c, "Grid section unknown byte %d has unknown value (ignored)",
                           static_cast<int>(i));
            cursor_debug(c, "Value: %02x", byte);
        }
    }
    return STATUS_OK;
}

// A default size (a length) and the list of differing sizes behind it.
status_code read_default_and_sizes(reader_cursor &c, const char *size_progress,
                                   const char *size_label, const char *list_progress, float *size,
                                   list **sizes) {
    cursor_progress(c, "%s", size_progress);
    RETURN_IF_FAILED(next_length(c, size));
    cursor_debug(c, "%s: %f", size_label, *size);
    cursor_progress(c, "%s", list_progress);
    return next_part(c, read_sheet_grid_size_list, sizes);
}

status_code read_grid_parts(sheet_grid_section *grid, reader_cursor &c) {
    RETURN_IF_FAILED(read_grid_flags(c, "Going to read the first flags byte", first_flag_bits,
                                     0x70, 0x30,
                                     "Grid section first flag byte has unknown bits (ignored)", grid));
    RETURN_IF_FAILED(read_grid_flags(c, "Going to read the second flags byte", second_flag_bits,
                                     0xFE, 0x80,
                                     "Grid section second flag byte has unknown bits (ignored)",
                                     grid));
    cursor_progress(c, "Going to an unknown byte (%02x expected)", 0x90);  // sic
    uint8_t third = 0;
    RETURN_IF_FAILED(next_byte(c, &third));
    if (third != 0x90) {
        cursor_warning(c, "Grid section third byte unknown value (ignored)");
        cursor_debug(c, "Value: %02x", third);
    }
    RETURN_IF_FAILED(read_grid_flags(c, "Going to read the fourth flags byte", fourth_flag_bits,
                                     0xF8, 0x00,
                                     "Grid section fourth flag byte has unknown bits (ignored)",
                                     grid));
    RETURN_IF_FAILED(read_grid_longs(c, visible_area, grid));
    RETURN_IF_FAILED(read_default_and_sizes(c, "Going to read the default row height",
                                            "Default row height",
                                            "Going to read the row heights list",
                                            &grid->default_row_height, &grid->row_heights));
    RETURN_IF_FAILED(read_default_and_sizes(c, "Going to read the default column height",  // sic
                                            "Default column width",
                                            "Going to read the column heights list",
                                            &grid->default_column_width, &grid->column_widths));
    cursor_progress(c, "Going to read an unknown word (%04x expected)", 0);
    uint16_t word = 0;
    RETURN_IF_FAILED(next_word(c, &word));
    if (word != 0) {
        cursor_warning(c, "Grid section unknown word has unknown value (ignored)");
        cursor_debug(c, "Value: %04x", word);
    }
    cursor_progress(c, "Going to read the row breaks list");
    RETURN_IF_FAILED(next_part(c, read_sheet_grid_break_list, &grid->row_breaks));
    cursor_progress(c, "Going to read the column breaks list");
    RETURN_IF_FAILED(next_part(c, read_sheet_grid_break_list, &grid->column_breaks));
    RETURN_IF_FAILED(check_unknown_bytes(c, 22, 0x00));
    if (grid->freeze_rows || grid->freeze_columns)
        RETURN_IF_FAILED(read_grid_longs(c, frozen_area, grid));
    return check_unknown_bytes(c, 3, 0xFF);
}

status_code read_grid_size_parts(sheet_grid_size *size, reader_cursor &c) {
    cursor_progress(c, "Going to read the row or column number");
    RETURN_IF_FAILED(next_long(c, &size->line));
    cursor_debug(c, "Line number: %d\n", static_cast<int>(size->line));
    cursor_progress(c, "Going to read the row or column height");
    RETURN_IF_FAILED(next_length(c, &size->size));
    cursor_debug(c, "Size: %f\n", size->size);
    return STATUS_OK;
}

// A grid list: its count, then each element (progress "Going to read
// element %d") read by element (list, cursor).
template <typename Element>
status_code read_grid_list(const buffer *b, int level, uint32_t offset, const reader_texts &texts,
                           uint32_t element_size, void (*release)(list *), uint32_t *length,
                           list **result, Element &&element) {
    return read_record(b, level, offset, texts, new_list(element_size), release, length, result,
                       [&](list *l, reader_cursor &c) -> status_code {
                           uint32_t count = 0;
                           RETURN_IF_FAILED(read_list_count(c, "Going to read the number of elements",
                                                            "Number of elements", &count));
                           cursor_progress(c, "Going to read all elements");
                           for (uint32_t i = 0; i < count; i++) {
                               cursor_progress(c, "Going to read element %d", static_cast<int>(i));
                               RETURN_IF_FAILED(element(l, c));
                           }
                           return STATUS_OK;
                       });
}

}  // namespace

status_code read_sheet_grid_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                    sheet_grid_section **result) {
    static constexpr reader_texts texts = {"Going to read the sheet grid section",
                                           "End of sheet grid section (total length: %08x)",
                                           "Reading of Sheet Grid Section failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) sheet_grid_section{},
                       free_sheet_grid_section, length, result, read_grid_parts);
}

status_code read_sheet_grid_size(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 sheet_grid_size **result) {
    static constexpr reader_texts texts = {"Going to read a sheet grid size",
                                           "End of sheet grid size(total length: %08x)",  // sic
                                           "Reading of Sheet Grid Size failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) sheet_grid_size{},
                       free_sheet_grid_size, length, result, read_grid_size_parts);
}

status_code read_sheet_grid_size_list(const buffer *b, int level, uint32_t offset,
                                      uint32_t *length, list **result) {
    static constexpr reader_texts texts = {"Going to read a sheet grid size list",
                                           "End of sheet grid size list (total length: %08x)",
                                           "Reading of Sheet Grid Size List failed"};
    return read_grid_list(b, level, offset, texts, sizeof(sheet_grid_size),
                          free_sheet_grid_size_list, length, result,
                          [](list *sizes, reader_cursor &c) -> status_code {
                              sheet_grid_size *size = nullptr;
                              RETURN_IF_FAILED(next_part(c, read_sheet_grid_size, &size));
                              return move_record_into_list(sizes, size, free_sheet_grid_size);
                          });
}

status_code read_sheet_grid_break_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, list **result) {
    static constexpr reader_texts texts = {"Going to read a sheet grid break list",
                                           "End of sheet grid break list (total length: %08x)",
                                           "Reading of Sheet Grid break List failed"};
    return read_grid_list(b, level, offset, texts, sizeof(uint32_t), free_sheet_grid_break_list,
                          length, result, [](list *breaks, reader_cursor &c) -> status_code {
                              uint32_t line = 0;
                              RETURN_IF_FAILED(next_long(c, &line));
                              return add_list_element(breaks, &line) == STATUS_OK
                                         ? STATUS_OK
                                         : STATUS_NO_MEMORY;
                          });
}

void free_sheet_grid_section(sheet_grid_section *grid) {
    if (!grid) return;
    free_sheet_grid_break_list(grid->column_breaks);
    free_sheet_grid_break_list(grid->row_breaks);
    free_sheet_grid_size_list(grid->column_widths);
    free_sheet_grid_size_list(grid->row_heights);
    delete grid;
}

void free_sheet_grid_size(sheet_grid_size *size) {
    delete size;
}

void free_sheet_grid_size_list(list *sizes) {
    free_list(sizes);
}

void free_sheet_grid_break_list(list *breaks) {
    free_list(breaks);
}
