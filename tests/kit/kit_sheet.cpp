// Sheet files from plans: formulas, cell layouts, cells, lines, grids,
// worksheets, variables and the workbook, laid out behind the sections
// that point at them.
#include "kit_sheet.h"

#include <cstring>

namespace kit {

// Joins the parts end to end in the order given; an empty list gives empty bytes.
bytes cat(const std::vector<bytes> &parts) {
    bytes all;
    for (const bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The magnitude goes in the low 14 bits, bit 15 marks a negative offset and bit 14 an absolute
// one. For example, ref_word(-1, false) gives 0x8001 and ref_word(0, true) gives 0x4000.
// Magnitudes are masked, so 0x4000 stores as 0.
uint16_t ref_word(int offset, bool absolute) {
    uint16_t word = static_cast<uint16_t>((offset < 0 ? -offset : offset) & 0x3FFF);
    if (offset < 0) word |= 0x8000;
    if (absolute) word |= 0x4000;
    return word;
}

// Each operand element is one marker byte followed by its payload; the f_ makers below follow the
// same pattern.
bytes f_integer(int32_t value) {
    return writer{}.u8(0x20).i32(value).data;
}

bytes f_float(double value) {
    return writer{}.u8(0x1F).float64(value).data;
}

bytes f_variable(uint32_t number) {
    return writer{}.u8(0x25).u32(number).data;
}

bytes f_string(const std::string &text) {
    return writer{}.u8(0x26).short_string(text).data;
}

// The row and column words are stored as given, so callers pass ref_word values, as full_sheet
// does.
bytes f_cell(uint16_t row, uint16_t column, uint8_t trailing) {
    return writer{}.u8(0x27).u16(row).u16(column).u8(trailing).data;
}

namespace {

// A block is the marker, then the first corner (row, column, a zero byte), then the last corner in
// the same form. Only the marker differs between a plain block (0x28) and a varargs block (0x29).
bytes block_with(uint8_t marker, uint16_t first_row, uint16_t first_column, uint16_t last_row,
                 uint16_t last_column) {
    return writer{}
        .u8(marker)
        .u16(first_row).u16(first_column).u8(0)
        .u16(last_row).u16(last_column).u8(0)
        .data;
}

}  // namespace

bytes f_block(uint16_t first_row, uint16_t first_column, uint16_t last_row, uint16_t last_column) {
    return block_with(0x28, first_row, first_column, last_row, last_column);
}

bytes f_block_varargs(uint16_t first_row, uint16_t first_column, uint16_t last_row,
                      uint16_t last_column) {
    return block_with(0x29, first_row, first_column, last_row, last_column);
}

// Operators and fixed-argument functions are stored after their operands. For example, A1+2*Count
// in full_sheet is cell, 2, Count, 0x09, 0x07.
bytes f_op(uint8_t marker) {
    return {marker};
}

// The layout is the marker, the arguments separated by 0x2A, an optional closing 0x2A, then 0x2B,
// the marker again and the argument count. A negative stated_count stores args.size(); any other
// value is stored as it stands, so a wrong count can be tested.
bytes f_vararg(uint8_t marker, const std::vector<bytes> &args, bool close_with_separator,
               int stated_count) {
    writer w;
    w.u8(marker);
    for (size_t i = 0; i < args.size(); i++) {
        if (i > 0) w.u8(0x2A);
        w.raw(args[i]);
    }
    if (close_with_separator) w.u8(0x2A);
    w.u8(0x2B).u8(marker);
    w.u16(stated_count < 0 ? static_cast<uint32_t>(args.size()) : static_cast<uint32_t>(stated_count));
    return w.data;
}

// The default length counts the closing 0x15 as well. For example, f_integer(7) alone is 5 bytes,
// so the stored length is 6.
bytes stored_formula(const bytes &elements, int stated_length) {
    writer w;
    w.s_indicator(stated_length < 0 ? static_cast<uint32_t>(elements.size() + 1)
                                    : static_cast<uint32_t>(stated_length));
    return w.raw(elements).u8(0x15).data;
}

// The code is stored doubled and the decimals shifted left by one. For example, numberformat(3, 1)
// gives {2, 6, 2}.
bytes numberformat(uint8_t code, uint8_t decimals, uint8_t initial) {
    return {initial, static_cast<uint8_t>(code * 2), static_cast<uint8_t>(decimals << 1)};
}

// Flag bits 0 to 2 record which parts are present, and the parts are written in that same order:
// paragraph, character, number format. The extra flags can only set bits 3 to 7, so they never
// claim a part that is absent.
bytes cell_layout(const cell_layout_plan &plan) {
    uint8_t flags = plan.extra_flags & 0xF8;
    if (plan.paragraph) flags |= 0x01;
    if (plan.character) flags |= 0x02;
    if (plan.numberformat) flags |= 0x04;
    writer w;
    w.u8(plan.initial).u8(flags);
    if (plan.paragraph) w.raw(plan.paragraph->list());
    if (plan.character) w.raw(plan.character->list());
    if (plan.numberformat) w.raw(*plan.numberformat);
    return w.data;
}

// Type 0 with an empty value; the makers below set types 1 to 5 (integer, bool, error, float,
// string) and the value bytes.
cell_plan blank_cell(uint16_t column, uint16_t row) {
    cell_plan plan;
    plan.column = column;
    plan.row = row;
    return plan;
}

cell_plan integer_cell(uint16_t column, uint16_t row, int32_t value) {
    cell_plan plan = blank_cell(column, row);
    plan.type = 1;
    plan.value = writer{}.i32(value).data;
    return plan;
}

cell_plan bool_cell(uint16_t column, uint16_t row, uint8_t stored) {
    cell_plan plan = blank_cell(column, row);
    plan.type = 2;
    plan.value = {stored};
    return plan;
}

cell_plan error_cell(uint16_t column, uint16_t row, uint16_t code) {
    cell_plan plan = blank_cell(column, row);
    plan.type = 3;
    plan.value = writer{}.u16(code).data;
    return plan;
}

cell_plan float_cell(uint16_t column, uint16_t row, double value) {
    cell_plan plan = blank_cell(column, row);
    plan.type = 4;
    plan.value = writer{}.float64(value).data;
    return plan;
}

cell_plan string_cell(uint16_t column, uint16_t row, const std::string &text) {
    cell_plan plan = blank_cell(column, row);
    plan.type = 5;
    plan.value = writer{}.string(text).data;
    return plan;
}

// Writes the same bytes as cell_bytes for a blank cell, or a type-1 cell with an integer value,
// without building a cell_plan. For example, column 1, row 2 gives position 0x804, stored as 04 08
// 00. The type byte is 0x20, which is type 1 shifted by 5. The count is raised so that the cells
// section's count includes this cell.
void store_cell(worksheet_plan &worksheet, uint16_t column, uint16_t row,
                std::optional<int32_t> integer) {
    const uint32_t position = ((column & 0xFFu) << 2) | ((row & 0x3FFFu) << 10);
    bytes &b = worksheet.stored_cells;
    b.push_back(static_cast<uint8_t>(position & 0xFF));
    b.push_back(static_cast<uint8_t>((position >> 8) & 0xFF));
    b.push_back(static_cast<uint8_t>((position >> 16) & 0xFF));
    b.push_back(integer ? 0x20 : 0x00);
    if (integer) {
        const uint32_t value = static_cast<uint32_t>(*integer);
        for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(value >> shift));
    }
    worksheet.stored_cell_count++;
}

// The position packs the flags into bits 0 to 1, the column (8 bits) from bit 2 and the row (14
// bits) from bit 10, in three bytes with the low byte first. The type byte holds the type in bits
// 5 to 7, 0x10 for a layout and 0x08 for a formula. For example, a float cell with a formula gives
// 0x88. The layout and formula are then appended in that flag order.
bytes cell_bytes(const cell_plan &plan) {
    uint32_t position = (plan.position_flags & 0x03u) | ((plan.column & 0xFFu) << 2) |
                        ((plan.row & 0x3FFFu) << 10);
    uint8_t type = static_cast<uint8_t>((plan.type << 5) | (plan.low_type_bits & 0x07));
    if (plan.layout) type |= 0x10;
    if (plan.formula) type |= 0x08;
    writer w;
    w.u8(position & 0xFF).u8((position >> 8) & 0xFF).u8((position >> 16) & 0xFF).u8(type);
    w.raw(plan.value);
    if (plan.layout) w.raw(cell_layout(*plan.layout));
    if (plan.formula) w.x_indicator(*plan.formula);
    return w.data;
}

namespace {

// A count, then a line number and a length for each entry.
void write_sizes(writer &w, const std::vector<std::pair<uint32_t, double>> &sizes) {
    w.x_indicator(static_cast<uint32_t>(sizes.size()));
    for (const auto &[line, size] : sizes) w.u32(line).length(size);
}

void write_breaks(writer &w, const std::vector<uint32_t> &breaks) {
    w.x_indicator(static_cast<uint32_t>(breaks.size()));
    for (uint32_t line : breaks) w.u32(line);
}

// Each line is its number as an X indicator, followed by its full cell layout.
void write_lines(writer &w, const std::vector<line_plan> &lines) {
    w.u8(2).x_indicator(static_cast<uint32_t>(lines.size()));
    for (const line_plan &line : lines) w.x_indicator(line.line).raw(cell_layout(line.layout));
}

// Labels of one file's parts, each unique.
struct labels {
    int next = 0;
    std::string make(const std::string &what) { return what + "#" + std::to_string(next++); }
};

struct worksheet_labels {
    std::string section, rows, columns, cells, grid, fifth;
};

// The five offsets refer to labels, so write_worksheet_parts can lay the parts out in a different
// order from the one they are listed in here.
void write_worksheet_section(writer &w, const worksheet_plan &plan, const worksheet_labels &l) {
    w.label(l.section).u8(plan.initial).u8(plan.flags).raw(cell_layout(plan.default_layout));
    w.offset_of(l.rows).offset_of(l.columns).offset_of(l.cells).offset_of(l.grid).offset_of(l.fifth);
}

void write_worksheet_parts(writer &w, const worksheet_plan &plan, const worksheet_labels &l) {
    w.label(l.fifth).u32(plan.fifth);
    w.label(l.rows);
    write_lines(w, plan.rows);
    w.label(l.columns);
    write_lines(w, plan.columns);
    // The count covers both the planned cells and the already-stored ones. It is only right if
    // stored_cells holds exactly stored_cell_count cells, which store_cell keeps in step.
    w.label(l.cells).u8(2).u8(0).x_indicator(
        static_cast<uint32_t>(plan.cells.size()) + plan.stored_cell_count);
    for (const cell_plan &cell : plan.cells) w.raw(cell_bytes(cell));
    w.raw(plan.stored_cells);
    w.label(l.grid).raw(grid_section(plan.grid));
}

}  // namespace

// Frozen words are written only when first_flags bit 7 or second_flags bit 0 is set. The defaults
// (0x3F, 0x80) leave them out; sheet_seed_files sets 0xBF to bring them in.
bytes grid_section(const grid_plan &plan) {
    writer w;
    w.u8(plan.first_flags).u8(plan.second_flags).u8(plan.third).u8(plan.fourth_flags);
    for (uint32_t v : plan.visible) w.u32(v);
    w.length(plan.default_row_height);
    write_sizes(w, plan.row_heights);
    w.length(plan.default_column_width);
    write_sizes(w, plan.column_widths);
    w.u16(plan.unknown_word);
    write_breaks(w, plan.row_breaks);
    write_breaks(w, plan.column_breaks);
    w.raw(plan.zeros);
    if ((plan.first_flags & 0x80) || (plan.second_flags & 0x01))
        for (uint32_t v : plan.frozen) w.u32(v);
    w.raw(plan.trailer);
    return w.data;
}

// Variable markers are 0 integer, 1 float, 2 string, 3 reference and 4 block; reference and block
// values start with a zero byte.
variable_plan integer_variable(const std::string &name, int32_t value, uint32_t number) {
    return {name, 0, writer{}.s32(value).data, number};
}

variable_plan float_variable(const std::string &name, double value, uint32_t number) {
    return {name, 1, writer{}.float64(value).data, number};
}

variable_plan string_variable(const std::string &name, const std::string &text, uint32_t number) {
    return {name, 2, writer{}.string(text).data, number};
}

variable_plan reference_variable(const std::string &name, uint32_t row, uint32_t column,
                                 uint32_t number) {
    return {name, 3, writer{}.u8(0).u32(row).u32(column).data, number};
}

variable_plan block_variable(const std::string &name, uint32_t first_row, uint32_t first_column,
                             uint32_t last_row, uint32_t last_column, uint32_t number) {
    return {name, 4,
            writer{}.u8(0).u32(first_row).u32(first_column).u32(last_row).u32(last_column).data,
            number};
}

// Stored as name, marker, value bytes, then number.
bytes variable_bytes(const variable_plan &plan) {
    return writer{}.string(plan.name).u8(plan.marker).raw(plan.value).u32(plan.number).data;
}

bytes sheet_status_section(const sheet_status_plan &plan) {
    return writer{}
        .u8(plan.initial)
        .u32(plan.cursor_row)
        .u32(plan.cursor_column)
        .u8(plan.show_graph)
        .u8(plan.toolbars)
        .u8(plan.scrollbars)
        .u8(plan.unknown)
        .u32(plan.sheet_display_size)
        .u32(plan.graph_display_size)
        .data;
}

// Sections go in a fixed order: status, application id, page layout, workbook. Each one is skipped
// if its id is in omit. The extra table entries follow, and the page layout's deferred data are
// written after every section, just before finish.
bytes sheet_file(const sheet_plan &plan) {
    document d(uid_sheet);
    deferred_sections deferred;
    auto wanted = [&](uint32_t id) { return plan.omit.count(id) == 0; };
    if (wanted(section_sheet_status))
        d.section(section_sheet_status).raw(sheet_status_section(plan.status));
    if (wanted(section_application_id))
        d.section(section_application_id)
            .raw(application_id(plan.application, plan.application_name));
    if (wanted(section_page_layout))
        write_page_layout_section(d.section(section_page_layout), plan.page, deferred);
    if (wanted(section_sheet_workbook)) {
        const workbook_plan &wb = plan.workbook;
        labels names;
        std::string info = names.make("info"), formulas = names.make("formulas"),
                    worksheets = names.make("worksheets"), variables = names.make("variables"),
                    name = names.make("name");
        writer &w = d.section(section_sheet_workbook);
        // The header lists info, formulas, worksheets and variables, plus the name offset only
        // when initial is 4. The parts are then laid out in a different order, which the labels
        // allow.
        w.u8(wb.initial).offset_of(info).offset_of(formulas).offset_of(worksheets).offset_of(
            variables);
        if (wb.initial == 4) w.offset_of(name);
        w.label(info).u8(2).x_indicator(wb.info_value).u8(wb.info_flags);
        w.label(variables).u8(2).x_indicator(static_cast<uint32_t>(wb.variables.size()));
        for (const variable_plan &v : wb.variables) w.raw(variable_bytes(v));
        w.label(formulas).u8(2).x_indicator(static_cast<uint32_t>(wb.formulas.size()));
        for (const bytes &f : wb.formulas) w.raw(f);
        // Labels are made up front so the worksheet table can point at sections that are written
        // later.
        std::vector<worksheet_labels> sheets;
        for (size_t i = 0; i < wb.worksheets.size(); i++)
            sheets.push_back({names.make("worksheet"), names.make("rows"), names.make("columns"),
                              names.make("cells"), names.make("grid"), names.make("fifth")});
        w.label(worksheets).u8(2).x_indicator(static_cast<uint32_t>(sheets.size()));
        // Each table entry is a zero byte followed by the offset of that worksheet's section.
        for (const worksheet_labels &l : sheets) w.u8(0).offset_of(l.section);
        if (wb.initial == 4) w.label(name).u8(2).string(wb.name);
        // Every worksheet section is written before any worksheet's parts, so the section headers
        // sit together and their parts follow.
        for (size_t i = 0; i < sheets.size(); i++) write_worksheet_section(w, wb.worksheets[i], sheets[i]);
        for (size_t i = 0; i < sheets.size(); i++) write_worksheet_parts(w, wb.worksheets[i], sheets[i]);
    }
    for (const auto &[id, offset] : plan.entries) d.list(id, offset);
    deferred.write(d.w);
    return d.finish();
}

// Looks up the count character by marker offset and returns it minus '0'; 'v' gives -1. Markers
// outside 0x01–0x12 and 0x33–0x9B, such as the operands, give 0.
int marker_arguments(uint8_t marker) {
    // Operators 0x01 to 0x12, then the functions from 0x33 in marker order
    // ('v': a variable number).
    static const char operators[] = "222222222221112221";
    static const char functions[] = "0302011111111112113313311311232113142221111311111010311111121011111201021112113432233334322vvvvvvvvvvvvvv";
    if (marker >= 0x01 && marker <= 0x12) return operators[marker - 0x01] - '0';
    if (marker >= 0x33 && marker <= 0x9B) {
        char count = functions[marker - 0x33];
        return count == 'v' ? -1 : count - '0';
    }
    return 0;
}

// A variable-argument marker gets an integer and a varargs block. A fixed one gets k integer
// operands, then the marker. For example, k = 2 gives 5 + 5 + 1 = 11 bytes, stored with length 12.
// Zero-argument markers stand alone.
std::vector<std::pair<uint8_t, bytes>> every_marker_formulas() {
    std::vector<std::pair<uint8_t, bytes>> formulas;
    std::vector<uint8_t> markers;
    for (int m = 0x01; m <= 0x12; m++) markers.push_back(static_cast<uint8_t>(m));
    for (int m = 0x33; m <= 0x9B; m++) markers.push_back(static_cast<uint8_t>(m));
    for (uint8_t marker : markers) {
        int k = marker_arguments(marker);
        bytes elements;
        if (k < 0) {
            elements = f_vararg(marker, {f_integer(1), f_block_varargs(0, 0, 1, 1)});
        } else {
            for (int i = 0; i < k; i++) elements = cat({elements, f_integer(i + 1)});
            elements = cat({elements, f_op(marker)});
        }
        formulas.push_back({marker, stored_formula(elements)});
    }
    return formulas;
}

sheet_plan full_sheet() {
    sheet_plan plan;
    workbook_plan &wb = plan.workbook;
    // Setting initial to 4 makes the workbook write its name section, so "Budget" is stored.
    wb.initial = 4;
    wb.name = "Budget";
    wb.variables = {
        integer_variable("Count", -5, 1),
        float_variable("Rate", 0.25, 2),
        string_variable("Title", "Costs", 3),
        reference_variable("Corner", 2, 3, 4),
        block_variable("Table", 0, 0, 9, 4, 5),
    };
    wb.formulas = {
        // A1+2*Count
        stored_formula(cat({f_cell(ref_word(0, true), ref_word(0, true)), f_integer(2),
                            f_variable(1), f_op(0x09), f_op(0x07)})),
        // SUM(A1:E10, 1.5)
        stored_formula(cat({f_vararg(0x98, {f_block(0, 0, 9, 4), f_float(1.5)})})),
        // IF(B2>0, "yes", "no")
        stored_formula(cat({f_cell(ref_word(-1, false), ref_word(1, false)), f_integer(0),
                            f_op(0x03), f_string("yes"), f_string("no"), f_op(0x34)})),
    };
    // The default plan holds one worksheet, so index 0 exists.
    worksheet_plan &sheet = wb.worksheets[0];
    sheet.default_layout.character = codes{}.font_size(12);
    sheet.default_layout.numberformat = numberformat(3, 1);
    // Row 2 gets a default layout whose only part is a bold character code; the fields follow
    // cell_layout_plan's order.
    sheet.rows = {{2, {2, 0, std::nullopt, codes{}.bold(), std::nullopt}}};
    sheet.columns = {{1, {2, 0, codes{}.horizontal_justify(2), std::nullopt, numberformat(5, 4)}}};
    cell_plan own = string_cell(3, 4, "Total");
    own.layout = cell_layout_plan{2, 0, std::nullopt, codes{}.italic(), numberformat(1, 2)};
    cell_plan sum = float_cell(1, 5, 16.5);
    sum.formula = 1;
    sheet.cells = {blank_cell(0, 0),        integer_cell(0, 1, -7), bool_cell(1, 1, 1),
                   error_cell(2, 1, 3),     float_cell(0, 2, 2.5),  string_cell(1, 2, "Rent"),
                   own,                     sum};
    sheet.grid.row_heights = {{3, 1.27}};
    sheet.grid.column_widths = {{1, 3.0}};
    sheet.grid.row_breaks = {10};
    sheet.grid.column_breaks = {4};
    return plan;
}

std::vector<std::pair<std::string, bytes>> sheet_seed_files() {
    sheet_plan frozen = full_sheet();
    // Bit 7 makes grid_section write the frozen words, so frozen[0] and frozen[2] are stored.
    frozen.workbook.worksheets[0].grid.first_flags = 0xBF;
    frozen.workbook.worksheets[0].grid.frozen[0] = 2;
    frozen.workbook.worksheets[0].grid.frozen[2] = 2;
    // Every marker's formula is added to an otherwise default plan, so only the formulas differ
    // from sheet-small.
    sheet_plan every_marker;
    for (const auto &[marker, formula] : every_marker_formulas())
        every_marker.workbook.formulas.push_back(formula);
    return {
        {"sheet-every-marker.shd", sheet_file(every_marker)},
        {"sheet-small.shd", sheet_file(sheet_plan{})},
        {"sheet-full.shd", sheet_file(full_sheet())},
        {"sheet-frozen.shd", sheet_file(frozen)},
    };
}

}  // namespace kit
