// The decoder of layout codes lists. Each list kind has a table with one row
// per code: the id, the progress line traced before its data, the kind of
// data and the layout member it sets. One generic routine applies a row.
#include "layout_codes.h"

#include <cstddef>
#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "layout_part_readers.h"
#include "reader_support.h"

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

// One row of a decoding table. The fields beyond data are used only by the data kinds that need
// them.
struct layout_code {
    uint8_t id;
    const char *trace;
    code_data data;
    // The offset only makes sense for the layout type whose table holds the row. Character rows
    // must be applied to a character_layout and paragraph rows to a paragraph_layout.
    size_t member;  // offsetof the member in the layout
    // CODE_CHOICE only: the highest valid value, the value an invalid byte
    // gives (-1: the member keeps its value), the warning and the debug label.
    uint8_t highest;
    // With -1 the member keeps its old value. For example, super_sub ignores a byte above 2, while
    // vertical justify stores 2 in place of any byte above 2.
    int fallback;
    const char *range_warning;
    const char *label;
};

// Shared by the codes whose single data byte is read and dropped.
constexpr const char *skip_trace = "Going to skip an unknown setting";

// find_code searches these tables linearly, so the order of rows does not matter, but an id should
// appear only once because the first match wins.
const layout_code character_codes[] = {
    {0x18, skip_trace, CODE_SKIP_BYTE, 0, 0, 0, nullptr, nullptr},
    {0x19, "Going to read text color", CODE_COLOR, offsetof(character_layout, color), 0, 0,
     nullptr, nullptr},
    {0x1A, "Going to read background color (?)", CODE_COLOR,
     offsetof(character_layout, background_color), 0, 0, nullptr, nullptr},
    {0x1B, skip_trace, CODE_SKIP_BYTE, 0, 0, 0, nullptr, nullptr},
    {0x1C, "Going to read font size", CODE_SIZE, offsetof(character_layout, font_size), 0, 0,
     nullptr, nullptr},
    {0x1D, "Going to read italic", CODE_BOOL, offsetof(character_layout, italic), 0, 0, nullptr,
     nullptr},
    {0x1E, "Going to read bold", CODE_BOOL, offsetof(character_layout, bold), 0, 0, nullptr,
     nullptr},
    {0x1F, "Going to read super_sub", CODE_CHOICE, offsetof(character_layout, super_sub), 2, -1,
     "Unknown super_sub argument in character layout codes list", "Super_sub"},
    {0x20, "Going to read underline", CODE_BOOL, offsetof(character_layout, underline), 0, 0,
     nullptr, nullptr},
    {0x21, "Going to read strikethrough", CODE_BOOL, offsetof(character_layout, strikethrough), 0,
     0, nullptr, nullptr},
    {0x22, "Going to read font", CODE_FONT, offsetof(character_layout, font), 0, 0, nullptr,
     nullptr},
    {0x23, skip_trace, CODE_SKIP_BYTE, 0, 0, 0, nullptr, nullptr},
    {0x24, "Going to read unknown code 0x24 (00 expected)", CODE_ZERO_BYTE, 0, 0, 0, nullptr,
     nullptr},
};

const layout_code paragraph_codes[] = {
    {0x01, "Going to read background color", CODE_COLOR,
     offsetof(paragraph_layout, background_color), 0, 0, nullptr, nullptr},
    {0x02, "Going to read indent left", CODE_LENGTH, offsetof(paragraph_layout, indent_left), 0, 0,
     nullptr, nullptr},
    {0x03, "Going to read indent right", CODE_LENGTH, offsetof(paragraph_layout, indent_right), 0,
     0, nullptr, nullptr},
    {0x04, "Going to read indent left first line", CODE_LENGTH,
     offsetof(paragraph_layout, indent_first_line), 0, 0, nullptr, nullptr},
    {0x05, "Going to read horizontal justify", CODE_CHOICE,
     offsetof(paragraph_layout, horizontal_justify), 3, 0,
     "Unknown horizontal justify argument in paragraph layout codes list", "Justify"},
    {0x06, "Going to read vertical justify", CODE_CHOICE,
     offsetof(paragraph_layout, vertical_justify), 2, 2,
     "Unknown vertical justify argument in paragraph layout codes list", "Justify"},
    {0x07, "Going to read linespacing distance", CODE_SIZE, offsetof(paragraph_layout, linespacing),
     0, 0, nullptr, nullptr},
    {0x08, "Going to read linespacing exact", CODE_BOOL,
     offsetof(paragraph_layout, linespacing_exact), 0, 0, nullptr, nullptr},
    {0x09, "Going to read top space", CODE_SIZE, offsetof(paragraph_layout, top_space), 0, 0,
     nullptr, nullptr},
    {0x0A, "Going to read bottom space", CODE_SIZE, offsetof(paragraph_layout, bottom_space), 0, 0,
     nullptr, nullptr},
    {0x0B, "Going to read on one page", CODE_BOOL, offsetof(paragraph_layout, on_one_page), 0, 0,
     nullptr, nullptr},
    {0x0C, "Going to read together with", CODE_BOOL, offsetof(paragraph_layout, together_with), 0,
     0, nullptr, nullptr},
    {0x0D, "Going to read on next page", CODE_BOOL, offsetof(paragraph_layout, on_next_page), 0, 0,
     nullptr, nullptr},
    {0x0E, "Going to read no widow protection", CODE_BOOL,
     offsetof(paragraph_layout, no_widow_protection), 0, 0, nullptr, nullptr},
    {0x0F, "Going to read wrap to fit cell limits", CODE_BOOL,
     offsetof(paragraph_layout, wrap_to_fit_cell_limits), 0, 0, nullptr, nullptr},
    {0x10, "Going to read border distance to text", CODE_LENGTH,
     offsetof(paragraph_layout, border_distance), 0, 0, nullptr, nullptr},
    {0x11, "Going to read top border", CODE_BORDER, offsetof(paragraph_layout, top_border), 0, 0,
     nullptr, nullptr},
    {0x12, "Going to read bottom border", CODE_BORDER, offsetof(paragraph_layout, bottom_border),
     0, 0, nullptr, nullptr},
    {0x13, "Going to read left border", CODE_BORDER, offsetof(paragraph_layout, left_border), 0, 0,
     nullptr, nullptr},
    {0x14, "Going to read right border", CODE_BORDER, offsetof(paragraph_layout, right_border), 0,
     0, nullptr, nullptr},
    {0x15, "Going to read bullet", CODE_BULLET, offsetof(paragraph_layout, bullet), 0, 0, nullptr,
     nullptr},
    {0x16, "Going to read standard tabs", CODE_STANDARD_TAB, offsetof(paragraph_layout, tabs), 0,
     0, nullptr, nullptr},
    {0x17, "Going to read extra tab", CODE_EXTRA_TAB, offsetof(paragraph_layout, tabs), 0, 0,
     nullptr, nullptr},
};

// The texts that tell the two list kinds apart.
struct codes_list_kind {
    // Points into one of the two code tables, paired with its row count so the generic reader can
    // search it.
    const layout_code *codes;
    size_t code_count;
    const char *opening;
    const char *name;  // "character" or "paragraph"
    const char *unknown_code_warning;
};

// The count is taken with sizeof, so adding a row to character_codes needs no other change here.
// The same holds for paragraph_list.
const codes_list_kind character_list = {
    character_codes, sizeof character_codes / sizeof character_codes[0],
    "Going to read character layout codes", "character", "Unknown code in character layout list"};
const codes_list_kind paragraph_list = {
    paragraph_codes, sizeof paragraph_codes / sizeof paragraph_codes[0],
    "Going to read paragraph layout list", "paragraph",
    "Unknown code in paragraph layout codes list"};

// Reaches a member by byte offset through an untyped pointer. T must be the member's real type, or
// the write corrupts the layout.
template <typename T>
T &member_of(void *layout, size_t member) {
    return *reinterpret_cast<T *>(static_cast<char *>(layout) + member);
}

// Reads a new part and only then releases the old one in its place.
template <typename Part>
status_code replace_part(status_code (*reader)(const buffer *, int, uint32_t, uint32_t *, Part **),
                         void (*release)(Part *), const buffer *b, int level, uint32_t offset,
                         uint32_t *data_length, Part *&slot) {
    // If the reader fails, the slot and its old part are left untouched. Only after a successful
    // read is the old part released and the new one stored.
    Part *part = nullptr;
    RETURN_IF_FAILED(reader(b, level, offset, data_length, &part));
    release(slot);
    slot = part;
    return STATUS_OK;
}

// Applies the data of one code at offset to the layout; data_length gets the
// number of data bytes read.
status_code apply_code(const buffer *b, int level, uint32_t offset, const layout_code &code,
                       void *layout, uint32_t *data_length) {
    // The data length starts at 1 for the single-byte cases. The part, size, length, bool and tab
    // readers receive the pointer and set their own length.
    status_code status = STATUS_OK;
    *data_length = 1;
    switch (code.data) {
    case CODE_SKIP_BYTE:
        read_byte(b, level, offset, &status);
        return status;
    case CODE_ZERO_BYTE: {
        // The byte is read and checked but never stored. A nonzero value only warns.
        uint8_t value = read_byte(b, level, offset, &status);
        if (status == STATUS_OK && value != 0)
            report_warning(level, offset, "Unknown code 0x24 value != 0x0 (0x%02x)", value);
        return status;
    }
    case CODE_COLOR:
        return replace_part(read_color, free_color, b, level, offset, data_length,
                            member_of<color *>(layout, code.member));
    case CODE_FONT:
        return replace_part(read_font, free_font, b, level, offset, data_length,
                            member_of<font *>(layout, code.member));
    case CODE_BORDER:
        return replace_part(read_border, free_border, b, level, offset, data_length,
                            member_of<border *>(layout, code.member));
    case CODE_BULLET:
        return replace_part(read_bullet, free_bullet, b, level, offset, data_length,
                            member_of<bullet *>(layout, code.member));
    case CODE_SIZE:
        member_of<float>(layout, code.member) = read_size(b, level, offset, data_length, &status);
        return status;
    case CODE_LENGTH:
        member_of<float>(layout, code.member) =
            read_length(b, level, offset, data_length, &status);
        return status;
    case CODE_BOOL:
        // read_bool writes straight into the flag member and returns its own status.
        return read_bool(b, level, offset, data_length, &member_of<uint8_t>(layout, code.member));
    case CODE_CHOICE: {
        // The data length stays 1 here because a choice is always one byte.
        uint8_t value = read_byte(b, level, offset, &status);
        RETURN_IF_FAILED(status);
        uint8_t &slot = member_of<uint8_t>(layout, code.member);
        // For horizontal justify the highest valid value is 3, so a byte of 4 warns and the
        // fallback stores 0.
        if (value <= code.highest) {
            slot = value;
        } else {
            report_warning(level, offset, "%s", code.range_warning);
            if (code.fallback >= 0) slot = static_cast<uint8_t>(code.fallback);
        }
        // This shows the raw byte as read, even when the stored value is a fallback or was left
        // unchanged.
        report_debug(level, offset, "%s: %02x", code.label, value);
        return STATUS_OK;
    }
    case CODE_STANDARD_TAB:
        // This sets the standard field of the tab settings the member points to. The member must
        // already point to a tab_settings.
        member_of<tab_settings *>(layout, code.member)->standard =
            read_length(b, level, offset, data_length, &status);
        return status;
    case CODE_EXTRA_TAB: {
        tab *t = nullptr;
        RETURN_IF_FAILED(read_tab(b, level, offset, data_length, &t));
        // The tab just read is released after the add, whether or not the add succeeded.
        status = add_list_element(member_of<tab_settings *>(layout, code.member)->extras, t);
        free_tab(t);
        return status;
    }
    }
    // Reached only when a row's data kind is none of the enumerated cases.
    return STATUS_FAILED;
}

const layout_code *find_code(const codes_list_kind &kind, uint8_t id) {
    for (size_t i = 0; i < kind.code_count; i++) {
        if (kind.codes[i].id == id) return &kind.codes[i];
    }
    return nullptr;
}

status_code read_elements(const buffer *b, int level, uint32_t offset, const codes_list_kind &kind,
                          void *layout, uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read the list length");
    // The 4-byte length is read as signed. A negative count skips the loop and then fails the
    // final comparison, because read stays 0.
    int32_t count = static_cast<int32_t>(read_long(b, level + 2, offset, &status));
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Length in bytes: %08x", static_cast<uint32_t>(count));
    // The count is checked only between elements: an element is read whole
    // even where it runs past the stated end.
    int64_t read = 0;
    // Each element is one id byte plus its data, so read grows by 1 plus data_length per element.
    for (int element = 0; read < count; element++) {
        // Elements start after the 4-byte length field.
        uint32_t position = offset + 4 + static_cast<uint32_t>(read);
        report_progress(level + 2, position, "Going to read element %d", element);
        report_progress(level + 3, position, "Going to read the element id");
        uint8_t id = read_byte(b, level + 3, position, &status);
        RETURN_IF_FAILED(status);
        report_debug(level + 3, position, "Id: %02x", id);
        uint32_t data_length = 0;
        const layout_code *code = find_code(kind, id);
        if (code) {
            report_progress(level + 3, position + 1, "%s", code->trace);
            // Elements already applied stay in the layout if a later element fails, so a failed
            // list can leave the layout partly updated.
            RETURN_IF_FAILED(apply_code(b, level + 3, position + 1, *code, layout, &data_length));
        } else {
            report_warning(level + 3, position, "%s", kind.unknown_code_warning);
            report_debug(level + 3, position, "Code: %02x", id);
            // An unknown code is assumed to carry exactly one data byte, which is read and dropped
            // so the scan can continue.
            read_byte(b, level + 3, position + 1, &status);
            RETURN_IF_FAILED(status);
            data_length = 1;
        }
        read += 1 + data_length;
    }
    // Reaching here with read above count means the last element ran past the stated end. For
    // example, with count 5, two 2-byte elements bring read to 4, and a following color of 3 data
    // bytes brings it to 8.
    if (read != count) {
        report_warning(level + 2, offset + 4 + static_cast<uint32_t>(read),
                       "Read past end of %s layout codes list. I probably lost tracksomewhere!",
                       kind.name);
        report_debug(level + 2, offset + 4 + static_cast<uint32_t>(read),
                     "Read %d characters instead of %d", static_cast<int>(read), count);
        return STATUS_BAD_DATA;
    }
    // On success the consumed size is the element bytes plus the length field. For example, a
    // count of 4 gives 8.
    report_progress(level + 1, offset + 4 + static_cast<uint32_t>(count),
                    "End of %s layout list (total length: %08x)", kind.name,
                    static_cast<uint32_t>(count) + 4);
    *consumed = static_cast<uint32_t>(count) + 4;
    return STATUS_OK;
}

status_code read_codes_list(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            const codes_list_kind &kind, void *layout) {
    report_progress(level + 1, offset, "%s", kind.opening);
    uint32_t consumed = 0;
    status_code status = read_elements(b, level, offset, kind, layout, &consumed);
    if (status != STATUS_OK) {
        // Any failure, including a mismatched length, reports the list as failed and reports a
        // length of 0 to the caller.
        report_warning(level + 1, offset, "Reading of %s_layout_list failed", kind.name);
        consumed = 0;
    }
    // The caller may pass a null length when it does not need the size.
    if (length) *length = consumed;
    return status;
}

}  // namespace

status_code read_character_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, character_layout *layout) {
    // This pairs the character table with a character_layout, as member_of requires.
    return read_codes_list(b, level, offset, length, character_list, layout);
}

status_code read_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                       uint32_t *length, paragraph_layout *layout) {
    // This pairs the paragraph table with a paragraph_layout, as member_of requires.
    return read_codes_list(b, level, offset, length, paragraph_list, layout);
}
