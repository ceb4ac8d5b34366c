// The decoder of layout codes lists. Each list kind has a table with one row
// per code: the id, the progress line traced before its data, the kind of
// data and the layout member it sets, named by a pointer of the member's
// type. One generic routine applies a row.
#include "text/layout_codes.h"

#include <cstddef>
#include <new>
#include <type_traits>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/copy_budget.h"
#include "text/layout_part_readers.h"
#include "common/reader_support.h"

namespace {

enum code_data : uint8_t {
    CODE_SKIP_BYTE,     // one byte without effect
    CODE_ZERO_BYTE,     // one byte expected to be 0, without effect
    CODE_COLOR,         // replaces a colour member
    CODE_FONT,          // replaces a font member
    CODE_BORDER,        // replaces a border member
    CODE_BULLET,        // replaces the bullet member
    CODE_SIZE,          // a float member in points
    CODE_LENGTH,        // a float member in centimetres
    CODE_BOOL,          // a flag member
    CODE_CHOICE,        // a byte member with a range of valid values
    CODE_STANDARD_TAB,  // the standard tab distance of the tabs member
    CODE_EXTRA_TAB,     // a tab appended to the extras of the tabs member
};

// One code of a layout kind L. The row names the member it sets, through the
// pointer of the member's own type; the row makers below set the kind of
// data and its member together, so that they always agree.
template <typename L>
struct layout_code {
    uint8_t id = 0;
    const char *trace = nullptr;
    code_data data = CODE_SKIP_BYTE;
    color *L::*color_member = nullptr;
    font *L::*font_member = nullptr;
    border *L::*border_member = nullptr;
    bullet *L::*bullet_member = nullptr;
    float L::*float_member = nullptr;         // CODE_SIZE, CODE_LENGTH
    uint8_t L::*byte_member = nullptr;        // CODE_BOOL, CODE_CHOICE
    tab_settings *L::*tabs_member = nullptr;  // CODE_STANDARD_TAB, CODE_EXTRA_TAB
    // CODE_CHOICE only: the highest valid value, the value an invalid byte
    // gives (-1: the member keeps its value), the warning and the debug label.
    uint8_t highest = 0;
    int fallback = 0;
    const char *range_warning = nullptr;
    const char *label = nullptr;
};

constexpr const char *skip_trace = "Going to skip an unknown setting";

template <typename L>
constexpr layout_code<L> skipped(uint8_t id) {
    return {id, skip_trace, CODE_SKIP_BYTE};
}
template <typename L>
constexpr layout_code<L> zero_byte(uint8_t id, const char *trace) {
    return {id, trace, CODE_ZERO_BYTE};
}
// A colour, font, border or bullet member, replaced by the part read.
template <typename L, typename Part>
constexpr layout_code<L> part(uint8_t id, const char *trace, Part *L::*member) {
    layout_code<L> row{id, trace};
    if constexpr (std::is_same_v<Part, color>) {
        row.data = CODE_COLOR;
        row.color_member = member;
    } else if constexpr (std::is_same_v<Part, font>) {
        row.data = CODE_FONT;
        row.font_member = member;
    } else if constexpr (std::is_same_v<Part, border>) {
        row.data = CODE_BORDER;
        row.border_member = member;
    } else {
        static_assert(std::is_same_v<Part, bullet>, "a layout part member");
        row.data = CODE_BULLET;
        row.bullet_member = member;
    }
    return row;
}
template <typename L>
constexpr layout_code<L> size(uint8_t id, const char *trace, float L::*member) {
    layout_code<L> row{id, trace, CODE_SIZE};
    row.float_member = member;
    return row;
}
template <typename L>
constexpr layout_code<L> length(uint8_t id, const char *trace, float L::*member) {
    layout_code<L> row{id, trace, CODE_LENGTH};
    row.float_member = member;
    return row;
}
template <typename L>
constexpr layout_code<L> flag(uint8_t id, const char *trace, uint8_t L::*member) {
    layout_code<L> row{id, trace, CODE_BOOL};
    row.byte_member = member;
    return row;
}
template <typename L>
constexpr layout_code<L> choice(uint8_t id, const char *trace, uint8_t L::*member,
                                uint8_t highest, int fallback, const char *range_warning,
                                const char *label) {
    layout_code<L> row{id, trace, CODE_CHOICE};
    row.byte_member = member;
    row.highest = highest;
    row.fallback = fallback;
    row.range_warning = range_warning;
    row.label = label;
    return row;
}
template <typename L>
constexpr layout_code<L> tabs(uint8_t id, const char *trace, code_data data,
                              tab_settings *L::*member) {
    layout_code<L> row{id, trace, data};
    row.tabs_member = member;
    return row;
}

using character_code = layout_code<character_layout>;
using paragraph_code = layout_code<paragraph_layout>;
using C = character_layout;
using P = paragraph_layout;

const character_code character_codes[] = {
    skipped<C>(0x18),
    part<C>(0x19, "Going to read text color", &C::color),
    part<C>(0x1A, "Going to read background color (?)", &C::background_color),
    skipped<C>(0x1B),
    size<C>(0x1C, "Going to read font size", &C::font_size),
    flag<C>(0x1D, "Going to read italic", &C::italic),
    flag<C>(0x1E, "Going to read bold", &C::bold),
    choice<C>(0x1F, "Going to read super_sub", &C::super_sub, 2, -1,
              "Unknown super_sub argument in character layout codes list", "Super_sub"),
    flag<C>(0x20, "Going to read underline", &C::underline),
    flag<C>(0x21, "Going to read strikethrough", &C::strikethrough),
    part<C>(0x22, "Going to read font", &C::font),
    skipped<C>(0x23),
    zero_byte<C>(0x24, "Going to read unknown code 0x24 (00 expected)"),
};

const paragraph_code paragraph_codes[] = {
    part<P>(0x01, "Going to read background color", &P::background_color),
    length<P>(0x02, "Going to read indent left", &P::indent_left),
    length<P>(0x03, "Going to read indent right", &P::indent_right),
    length<P>(0x04, "Going to read indent left first line", &P::indent_first_line),
    choice<P>(0x05, "Going to read horizontal justify", &P::horizontal_justify, 3, 0,
              "Unknown horizontal justify argument in paragraph layout codes list", "Justify"),
    choice<P>(0x06, "Going to read vertical justify", &P::vertical_justify, 2, 2,
              "Unknown vertical justify argument in paragraph layout codes list", "Justify"),
    size<P>(0x07, "Going to read linespacing distance", &P::linespacing),
    flag<P>(0x08, "Going to read linespacing exact", &P::linespacing_exact),
    size<P>(0x09, "Going to read top space", &P::top_space),
    size<P>(0x0A, "Going to read bottom space", &P::bottom_space),
    flag<P>(0x0B, "Going to read on one page", &P::on_one_page),
    flag<P>(0x0C, "Going to read together with", &P::together_with),
    flag<P>(0x0D, "Going to read on next page", &P::on_next_page),
    flag<P>(0x0E, "Going to read no widow protection", &P::no_widow_protection),
    flag<P>(0x0F, "Going to read wrap to fit cell limits", &P::wrap_to_fit_cell_limits),
    length<P>(0x10, "Going to read border distance to text", &P::border_distance),
    part<P>(0x11, "Going to read top border", &P::top_border),
    part<P>(0x12, "Going to read bottom border", &P::bottom_border),
    part<P>(0x13, "Going to read left border", &P::left_border),
    part<P>(0x14, "Going to read right border", &P::right_border),
    part<P>(0x15, "Going to read bullet", &P::bullet),
    tabs<P>(0x16, "Going to read standard tabs", CODE_STANDARD_TAB, &P::tabs),
    tabs<P>(0x17, "Going to read extra tab", CODE_EXTRA_TAB, &P::tabs),
};

// The texts that tell the two list kinds apart.
template <typename L>
struct codes_list_kind {
    const layout_code<L> *codes;
    size_t code_count;
    const char *opening;
    const char *name;  // "character" or "paragraph"
    const char *unknown_code_warning;
    const char *failure;  // the warning of a list that fails
};

const codes_list_kind<C> character_list = {
    character_codes, sizeof character_codes / sizeof character_codes[0],
    "Going to read character layout codes", "character", "Unknown code in character layout list",
    "Reading of character_layout_list failed"};
const codes_list_kind<P> paragraph_list = {
    paragraph_codes, sizeof paragraph_codes / sizeof paragraph_codes[0],
    "Going to read paragraph layout list", "paragraph",
    "Unknown code in paragraph layout codes list", "Reading of paragraph_layout_list failed"};

// What a part read does to the layout, which is the reader's own: a colour,
// border or bullet is read into a record of the reader's and written over
// the layout's own (which no other record holds, once own_border or
// own_bullet has made it the layout's own), so that a layout keeps its parts
// in its blocks and a code costs no new record; a font takes the place of
// the old one, which is released.
template <typename L>
status_code replace_part(reader_cursor &c, L *, color *slot) {
    color read{};
    RETURN_IF_FAILED(next_part(c, read_color_into, &read));
    *slot = read;
    return STATUS_OK;
}
status_code replace_part(reader_cursor &c, character_layout *layout, font *) {
    font *read = nullptr;
    RETURN_IF_FAILED(next_part(c, read_font, &read));
    set_layout_font(layout, keep_font(read));
    return STATUS_OK;
}
status_code replace_part(reader_cursor &c, paragraph_layout *, border *&slot) {
    color read_color{};
    border read{0, 0, &read_color};
    RETURN_IF_FAILED(next_part(c, read_border_into, &read));
    RETURN_IF_FAILED(c.status = own_border(slot));
    slot->kind = read.kind;
    slot->thickness = read.thickness;
    *slot->color = read_color;
    return STATUS_OK;
}
status_code replace_part(reader_cursor &c, paragraph_layout *layout, bullet *&slot) {
    color read_color{};
    bullet read{};
    read.color = &read_color;
    status_code status = next_part(c, read_bullet_into, &read);
    if (status == STATUS_OK) status = c.status = own_bullet(layout);
    if (status != STATUS_OK) {
        free_font(read.font);
        return status;
    }
    slot->on = read.on;
    slot->font_size = read.font_size;
    slot->character = read.character;
    slot->indent = read.indent;
    *slot->color = read_color;
    set_bullet_font(layout, keep_font(read.font));
    return STATUS_OK;
}
// The part kinds that a layout kind has not: no row names them.
template <typename L, typename Part>
status_code replace_part(reader_cursor &, L *, Part *) {
    return STATUS_FAILED;
}

// The layout in the slot made the reader's own before a code changes it: a
// shared layout is replaced by a copy (its share released), in copy-on-write
// mode only; a layout changed in place must be the caller's own.
struct layout_slot_mode {
    bool copy_on_write;
};

character_layout *copy_for_change(const character_layout *layout) {
    return copy_character_layout_for_change(layout);
}
paragraph_layout *copy_for_change(const paragraph_layout *layout) {
    return copy_paragraph_layout_for_change(layout);
}
void release(character_layout *layout) {
    free_character_layout(layout);
}
void release(paragraph_layout *layout) {
    free_paragraph_layout(layout);
}

template <typename L>
status_code own_layout(L **slot, layout_slot_mode mode) {
    if (!mode.copy_on_write || (*slot)->shares == 0) return STATUS_OK;
    L *copy = copy_for_change(*slot);
    if (!copy) return STATUS_NO_MEMORY;
    release(*slot);
    *slot = copy;
    return STATUS_OK;
}

// Tab settings of the layout's own, copied from shared ones within the copy
// budget of the parse.
status_code own_tabs(tab_settings **slot) {
    if ((*slot)->shares == 0) return STATUS_OK;
    if (!take_copy_budget(sizeof(tab_settings) +
                          static_cast<uint64_t>(get_list_length((*slot)->extras)) * sizeof(tab)))
        return STATUS_NO_MEMORY;
    tab_settings *copy = clone_tab_settings(*slot);
    if (!copy) return STATUS_NO_MEMORY;
    free_tab_settings(*slot);
    *slot = copy;
    return STATUS_OK;
}

// Applies the data of one code at the cursor to the layout in the slot.
template <typename L>
status_code apply_code(reader_cursor &c, const layout_code<L> &code, L **slot,
                       layout_slot_mode mode) {
    uint8_t value = 0;
    if (code.data == CODE_SKIP_BYTE) return next_byte(c, &value);
    if (code.data == CODE_ZERO_BYTE) {
        RETURN_IF_FAILED(next_byte(c, &value));
        if (value != 0) cursor_warning(c, "Unknown code 0x24 value != 0x0 (0x%02x)", value);
        return STATUS_OK;
    }
    RETURN_IF_FAILED(own_layout(slot, mode));
    L *layout = *slot;
    switch (code.data) {
    case CODE_SKIP_BYTE:
    case CODE_ZERO_BYTE:
        break;
    case CODE_COLOR:
        return replace_part(c, layout, layout->*code.color_member);
    case CODE_FONT:
        return replace_part(c, layout, layout->*code.font_member);
    case CODE_BORDER:
        return replace_part(c, layout, layout->*code.border_member);
    case CODE_BULLET:
        return replace_part(c, layout, layout->*code.bullet_member);
    case CODE_SIZE:
        return next_size(c, &(layout->*code.float_member));
    case CODE_LENGTH:
        return next_length(c, &(layout->*code.float_member));
    case CODE_BOOL:
        return next_bool(c, &(layout->*code.byte_member));
    case CODE_CHOICE: {
        RETURN_IF_FAILED(next_byte(c, &value));
        uint8_t &member = layout->*code.byte_member;
        if (value <= code.highest) {
            member = value;
        } else {
            cursor_warning(c, "%s", code.range_warning);
            if (code.fallback >= 0) member = static_cast<uint8_t>(code.fallback);
        }
        cursor_debug(c, "%s: %02x", code.label, value);
        return STATUS_OK;
    }
    case CODE_STANDARD_TAB: {
        float standard = 0;
        RETURN_IF_FAILED(next_length(c, &standard));
        RETURN_IF_FAILED(own_tabs(&(layout->*code.tabs_member)));
        (layout->*code.tabs_member)->standard = standard;
        return STATUS_OK;
    }
    case CODE_EXTRA_TAB: {
        tab t{};
        RETURN_IF_FAILED(next_part(c, read_tab_into, &t));
        RETURN_IF_FAILED(own_tabs(&(layout->*code.tabs_member)));
        return add_list_element((layout->*code.tabs_member)->extras, &t);
    }
    }
    return STATUS_FAILED;
}

template <typename L>
const layout_code<L> *find_code(const codes_list_kind<L> &kind, uint8_t id) {
    for (size_t i = 0; i < kind.code_count; i++) {
        if (kind.codes[i].id == id) return &kind.codes[i];
    }
    return nullptr;
}

template <typename L>
status_code read_elements(reader_cursor &c, const codes_list_kind<L> &kind, L **slot,
                          layout_slot_mode mode) {
    cursor_progress(c, "Going to read the list length");
    int32_t count = 0;
    RETURN_IF_FAILED(next_long(c, &count));
    cursor_debug(c, "Length in bytes: %08x", static_cast<uint32_t>(count));
    // The elements are reported one level deeper than the list.
    reader_cursor element = c;
    element.level = c.level + 1;
    uint32_t elements_start = c.position;
    // The count is checked only between elements: an element is read whole
    // even where it runs past the stated end.
    int64_t read = 0;
    for (int number = 0; read < count; number++) {
        cursor_progress(c, "Going to read element %d", number);
        cursor_progress(element, "Going to read the element id");
        uint8_t id = 0;
        RETURN_IF_FAILED(next_byte(element, &id));
        cursor_debug(element, "Id: %02x", id);
        const layout_code<L> *code = find_code(kind, id);
        if (code) {
            cursor_progress(element, "%s", code->trace);
            RETURN_IF_FAILED(apply_code(element, *code, slot, mode));
        } else {
            cursor_warning(element, "%s", kind.unknown_code_warning);
            cursor_debug(element, "Code: %02x", id);
            uint8_t skipped_byte = 0;
            RETURN_IF_FAILED(next_byte(element, &skipped_byte));
        }
        read = element.position - elements_start;
        c.position = element.position;
    }
    if (read != count) {
        report_warning(
            c.level, c.position,
            "Read past end of %s layout codes list. I probably lost tracksomewhere!",  // sic
            kind.name);
        report_debug(c.level, c.position, "Read %d characters instead of %d",
                     static_cast<int>(read), count);
        return STATUS_BAD_DATA;
    }
    // This end report stands at the byte behind the list, not its last.
    report_progress(c.level - 1, c.position, "End of %s layout list (total length: %08x)",
                    kind.name, cursor_consumed(c));
    return STATUS_OK;
}

template <typename L>
status_code read_codes_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            const codes_list_kind<L> &kind, L **slot, layout_slot_mode mode) {
    const reader_texts texts = {kind.opening, nullptr, kind.failure};
    return read_into(b, level, offset, texts, length,
                     [&](reader_cursor &c) { return read_elements(c, kind, slot, mode); });
}

// The extra tabs of a layout's own tab settings, done growing once its
// codes list is read, in a block of exactly their number: a list grows by
// sixteen at a time, and a document of tabs of its own in many paragraphs
// would hold room for sixteen in each.
void fit_tabs(paragraph_layout *layout) {
    if (layout->tabs && layout->tabs->shares == 0) fit_list(layout->tabs->extras);
}

}  // namespace

status_code read_character_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, character_layout *layout) {
    return read_codes_list(b, level, offset, length, character_list, &layout, {false});
}

status_code read_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, paragraph_layout *layout) {
    RETURN_IF_FAILED(read_codes_list(b, level, offset, length, paragraph_list, &layout, {false}));
    fit_tabs(layout);
    return STATUS_OK;
}

status_code apply_character_layout_list(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, character_layout **slot) {
    return read_codes_list(b, level, offset, length, character_list, slot, {true});
}

status_code apply_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, paragraph_layout **slot) {
    RETURN_IF_FAILED(read_codes_list(b, level, offset, length, paragraph_list, slot, {true}));
    fit_tabs(*slot);
    return STATUS_OK;
}
