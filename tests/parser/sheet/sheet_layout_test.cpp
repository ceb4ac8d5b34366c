// Sheet cell layouts: number format decoding, stored cell layouts applied
// part by part, the default layout, the starting layout of a cell, and the
// sharing of unchanged parts between a layout and the layout it comes from.
#include <gtest/gtest.h>

#include "kit_sheet.h"
#include "parser_support.h"
#include "sheet/sheet_cell_layout.h"
#include "sheet/sheet_line.h"
#include "trace_support.h"

namespace {

// Deleter that gives a layout back through free_sheet_cell_layout, so each test holds its layouts
// through layout_ptr.
struct layout_release {
    void operator()(sheet_cell_layout *l) const { free_sheet_cell_layout(l); }
};
using layout_ptr = std::unique_ptr<sheet_cell_layout, layout_release>;

// A fresh default layout for each test or case, so no case sees changes made by another.
layout_ptr default_layout() {
    return layout_ptr(new_default_sheet_cell_layout());
}

}  // namespace

TEST(SheetNumberformat, CodeAndDecimalBytesDecode) {
    // Bytes: a lead byte, then a code byte and a decimals byte, each halved: code 0x3C gives 30,
    // decimals 0xFF give 127.
    struct numberformat_case {
        kit::bytes stored;
        uint8_t code;
        uint8_t decimals;
        std::vector<std::string> warnings;
    };
    const std::string unknown = "Unknown number format (assumed general)";
    // Odd code bytes (0x01, 0x03, 0x3D) and codes above 30 (0x3E gives 31) fall back to general
    // with one warning, while the decimals still decode; a lead byte other than 0x02 only warns.
    const numberformat_case cases[] = {
        {{0x02, 0x00, 0x00}, 0, 0, {}},
        {{0x02, 0x02, 0x05}, 1, 2, {}},
        {{0x02, 0x3C, 0xFF}, 30, 127, {}},
        {{0x02, 0x01, 0x04}, 0, 2, {unknown}},
        {{0x02, 0x03, 0x04}, 0, 2, {unknown}},
        {{0x02, 0x3D, 0x04}, 0, 2, {unknown}},
        {{0x02, 0x3E, 0x04}, 0, 2, {unknown}},
        {{0x00, 0x04, 0x06}, 2, 3, {"Sheet numberformat initial byte unknown value (ignored)"}},
    };
    for (const numberformat_case &c : cases) {
        buffer_ptr b = make_buffer(c.stored);
        diagnostics_capture capture;
        // Both fields start at 9, so each case proves the reader wrote code and decimals, zero
        // included.
        sheet_numberformat format{9, 9};
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_numberformat(b.get(), 0, 0, &length, &format), STATUS_OK);
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(format.code, c.code);
        EXPECT_EQ(format.decimals, c.decimals);
        EXPECT_EQ(warning_texts(capture), c.warnings);
    }
}

TEST(SheetCellLayout, TheDefaultIsGeneralWithTwoDecimals) {
    layout_ptr layout = default_layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->numberformat->code, NUMBERFORMAT_GENERAL);
    EXPECT_EQ(layout->numberformat->decimals, 2);
    EXPECT_EQ(layout->character->font_size, 10.0f);
    // The clone owns a new character part (a different pointer) whose contents compare equal to
    // the original's.
    layout_ptr copy(clone_sheet_cell_layout(layout.get()));
    EXPECT_NE(copy->character, layout->character);
    EXPECT_EQ(compare_character_layout(copy->character, layout->character), 0);
    EXPECT_EQ(compare_paragraph_layout(copy->paragraph, layout->paragraph), 0);
}

TEST(SheetCellLayout, StoredPartsApplyInOrderAndOnlyWhatTheyName) {
    using namespace kit;
    struct layout_case {
        const char *what;
        bytes stored;
        uint32_t length;
        float font_size;
        uint8_t justify;
        uint8_t code;
    };
    bytes character = codes{}.font_size(14).list();
    bytes paragraph = codes{}.horizontal_justify(1).list();
    // Flag bits 0x01, 0x02 and 0x04 announce paragraph, character and number format parts, which
    // follow in that order; other bits such as 0xF8 are passed over without a warning.
    const layout_case cases[] = {
        {"nothing", {0x02, 0x00}, 2, 10, 0, 0},
        {"unexamined flags", {0x02, 0xF8}, 2, 10, 0, 0},
        {"a number format", cat({{0x02, 0x04}, numberformat(4, 1)}), 5, 10, 0, 4},
        {"all three", cat({{0x02, 0x07}, paragraph, character, numberformat(2, 0)}),
         static_cast<uint32_t>(2 + paragraph.size() + character.size() + 3), 14, 1, 2},
    };
    for (const layout_case &c : cases) {
        SCOPED_TRACE(c.what);
        layout_ptr layout = default_layout();
        buffer_ptr b = make_buffer(c.stored);
        diagnostics_capture capture(MESSAGE_WARNING);
        uint32_t length = 0;
        ASSERT_EQ(read_sheet_cell_layout(b.get(), 0, 0, &length, layout.get()), STATUS_OK);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(layout->character->font_size, c.font_size);
        EXPECT_EQ(layout->paragraph->horizontal_justify, c.justify);
        EXPECT_EQ(layout->numberformat->code, c.code);
        EXPECT_TRUE(capture.warnings().empty());
    }
}

TEST(SheetCellLayout, ANumberFormatCutShortFailsTheLayout) {
    layout_ptr layout = default_layout();
    buffer_ptr b = make_buffer({0x02, 0x04, 0x02, 0x02});
    diagnostics_capture capture;
    // Flag 0x04 promises a three-byte number format but only two bytes follow, so the read fails
    // and the length, preset to 7, is reset to 0.
    uint32_t length = 7;
    EXPECT_EQ(read_sheet_cell_layout(b.get(), 0, 0, &length, layout.get()), STATUS_BAD_DATA);
    EXPECT_EQ(length, 0u);
    std::vector<std::string> warnings = warning_texts(capture);
    ASSERT_GE(warnings.size(), 2u);
    // The inner number format failure is reported first, then the layout's own failure as the last
    // warning.
    EXPECT_EQ(warnings[warnings.size() - 2], "Reading of Sheet Number Format failed");
    EXPECT_EQ(warnings.back(), "Reading of sheet cell layout failed");
}

TEST(SheetCellLayout, ADerivedLayoutBorrowsWhatItsCodesLeaveAlone) {
    using namespace kit;
    layout_ptr base = default_layout();
    struct derived_case {
        const char *what;
        bytes stored;
        bool same_record, same_character, same_paragraph;
        uint8_t code, decimals;  // of the derived layout's number format
    };
    // A number format equal to the base's (0, 2) still returns the base record itself; changing
    // code or decimals gives a new record that keeps sharing the untouched character and paragraph
    // parts.
    const derived_case cases[] = {
        {"no codes", {0x02, 0x00}, true, true, true, 0, 2},
        {"the same number format", cat({{0x02, 0x04}, numberformat(0, 2)}), true, true, true, 0, 2},
        {"another number format", cat({{0x02, 0x04}, numberformat(7, 2)}), false, true, true, 7, 2},
        {"only the decimals", cat({{0x02, 0x04}, numberformat(0, 5)}), false, true, true, 0, 5},
        {"character codes", cat({{0x02, 0x02}, codes{}.bold().list()}), false, false, true, 0, 2},
        {"paragraph codes", cat({{0x02, 0x01}, codes{}.indent_left(1).list()}), false, true, false,
         0, 2},
    };
    for (const derived_case &c : cases) {
        SCOPED_TRACE(c.what);
        buffer_ptr b = make_buffer(c.stored);
        diagnostics_capture capture(MESSAGE_WARNING);
        // The length pointer may be null here, as each call in this test passes nullptr for it.
        sheet_cell_layout *derived = nullptr;
        ASSERT_EQ(read_derived_sheet_cell_layout(b.get(), 0, 0, nullptr, base.get(), &derived),
                  STATUS_OK);
        EXPECT_EQ(derived == base.get(), c.same_record);
        EXPECT_EQ(derived->character == base->character, c.same_character);
        EXPECT_EQ(derived->paragraph == base->paragraph, c.same_paragraph);
        EXPECT_EQ(derived->numberformat->code, c.code);
        EXPECT_EQ(derived->numberformat->decimals, c.decimals);
        // The base itself never changes.
        EXPECT_EQ(base->character->bold, 0);
        EXPECT_EQ(base->paragraph->indent_left, 0.0f);
        EXPECT_EQ(base->numberformat->code, 0);
        EXPECT_EQ(base->numberformat->decimals, 2);
        // When the derived layout is the base itself, freeing it drops only one holder; after
        // every case further_holders is back to 0.
        free_sheet_cell_layout(derived);
    }
    // Released once per holder: the base is whole again and is released last.
    EXPECT_EQ(base->further_holders, 0u);
}

TEST(SheetCellLayout, ABorrowingLayoutOutlivesNothingItBorrowsFrom) {
    using namespace kit;
    layout_ptr base = default_layout();
    buffer_ptr b = make_buffer(cat({{0x02, 0x04}, numberformat(3, 0)}));
    // A chain: line derives from the base with a new number format, and cell derives from line
    // with italic, so cell reaches the base's paragraph through line.
    sheet_cell_layout *line = nullptr;
    ASSERT_EQ(read_derived_sheet_cell_layout(b.get(), 0, 0, nullptr, base.get(), &line), STATUS_OK);
    buffer_ptr codes_buffer = make_buffer(cat({{0x02, 0x02}, codes{}.italic().list()}));
    sheet_cell_layout *cell = nullptr;
    ASSERT_EQ(read_derived_sheet_cell_layout(codes_buffer.get(), 0, 0, nullptr, line, &cell),
              STATUS_OK);
    EXPECT_EQ(cell->paragraph, base->paragraph);
    EXPECT_EQ(cell->character->italic, 1);
    EXPECT_EQ(cell->numberformat->code, 3);
    // Released in the order of the worksheet's release: the base first.
    base.reset();
    free_sheet_cell_layout(line);
    EXPECT_EQ(cell->paragraph->horizontal_justify, JUSTIFY_LEFT);  // still alive
    free_sheet_cell_layout(cell);
}

TEST(SheetCellLayout, ACellStartsFromItsRowThenItsColumnThenTheWorksheet) {
    layout_ptr worksheet = default_layout();
    // The rows hold two entries for row 3, so the first assertion also shows the first match is
    // the one returned.
    layout_ptr row3 = default_layout(), row3_later = default_layout(), column2 = default_layout();
    list *rows = new_list(sizeof(sheet_line));
    list *columns = new_list(sizeof(sheet_line));
    sheet_line lines[] = {{3, row3.get()}, {3, row3_later.get()}};
    for (const sheet_line &line : lines) add_list_element(rows, &line);
    sheet_line column_line{2, column2.get()};
    add_list_element(columns, &column_line);
    list *no_lines = new_list(sizeof(sheet_line));
    // Lookup order: a row entry matching the row, then a column entry matching the column, then
    // the worksheet layout when neither matches.
    EXPECT_EQ(find_default_cell_layout(rows, columns, worksheet.get(), 3, 2), row3.get());
    EXPECT_EQ(find_default_cell_layout(no_lines, columns, worksheet.get(), 3, 2), column2.get());
    EXPECT_EQ(find_default_cell_layout(rows, columns, worksheet.get(), 4, 1), worksheet.get());
    EXPECT_EQ(find_default_cell_layout(no_lines, no_lines, worksheet.get(), 3, 2), worksheet.get());
    // Only the lists are freed here; the layouts they point to are owned by the layout_ptrs and
    // released at the end of the test.
    free_list(rows);
    free_list(columns);
    free_list(no_lines);
}
