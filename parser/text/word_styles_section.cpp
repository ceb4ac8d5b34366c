// The Word styles section reader: the normal style's codes and hotkey, the
// hotkey list, the named style records (built on the normal style) and one
// trailing byte per style entry. Also the numbering rule and the releases.
#include "text/word_styles_section.h"

#include <cstdlib>
#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "text/layout_codes.h"
#include "common/reader_support.h"

namespace {

// Values above 255 are not hotkeys; the caller has warned about them.
uint8_t hotkey_value(uint32_t value) {
    // For example, 0x4E becomes 'N' and 0x141 becomes 0, the same as no hotkey.
    return value > 255 ? 0 : static_cast<uint8_t>(value);
}

// The debug line of a hotkey: the letter when printable, <none> for 0, hex
// otherwise. number is the hotkey's place in the list, -1 for the normal style.
void report_hotkey(int level, uint32_t offset, int number, uint8_t hotkey) {
    // Printable means the ASCII range from space through tilde.
    bool printable = hotkey >= 32 && hotkey <= 126;
    if (number < 0) {
        if (printable) report_debug(level, offset, "Hotkey: %c", hotkey);
        else if (!hotkey) report_debug(level, offset, "Hotkey: <none>");
        else report_debug(level, offset, "Hotkey: %02x", hotkey);
    } else {
        if (printable) report_debug(level, offset, "Hotkey %d: %c", number, hotkey);
        else if (!hotkey) report_debug(level, offset, "Hotkey %d: <none>", number);
        else report_debug(level, offset, "Hotkey %d: %02x", number, hotkey);
    }
}

// The normal style's codes and hotkey, reported one level deeper.
status_code read_normal_style(reader_cursor &c, word_style *normal) {
    cursor_progress(c, "Going to read style normal");
    // The normal style is always built-in. Both of its layouts start as defaults, and the codes
    // read next are applied to them.
    normal->built_in = 1;
    if (!(normal->paragraph = new_default_paragraph_layout()) ||
        !(normal->character = new_default_character_layout()))
        return STATUS_NO_MEMORY;
    reader_cursor style = c;
    style.level = c.level + 1;
    cursor_progress(style, "Going to read the paragraph codes");
    // The normal style stores its paragraph codes before its character codes, the reverse of the
    // order in a named style record.
    RETURN_IF_FAILED(next_part(style, read_paragraph_layout_list, normal->paragraph));
    cursor_progress(style, "Going to read the character codes");
    RETURN_IF_FAILED(next_part(style, read_character_layout_list, normal->character));
    cursor_progress(style, "Going to read the hotkey");
    uint32_t hotkey = 0;
    RETURN_IF_FAILED(next_long(style, &hotkey));
    if (hotkey > 255) {
        cursor_warning(style, "Normal style hotkey has unknown value (ignored)");
        cursor_debug(style, "Hotkey value %08x", hotkey);
    }
    normal->hotkey = hotkey_value(hotkey);
    report_hotkey(style.level, style.field, -1, normal->hotkey);
    // Only the deeper cursor's position is copied back, so the caller keeps its own level.
    c.position = style.position;
    return STATUS_OK;
}

// The entry at index, warning when a sound list would have yielded one.
word_style *style_entry(const word_styles_section *sheet, uint32_t index, int level,
                        uint32_t offset) {
    word_style *style = list_at<word_style>(sheet->styles, index);
    if (!style) report_warning(level, offset, "Massive memory corruption");
    return style;
}

// One named style record; its fields are reported one level deeper than c's.
status_code read_named_style(reader_cursor &c, const word_style *normal, word_style *style) {
    reader_cursor r = c;
    r.level = c.level + 1;
    cursor_progress(r, "Going to read the style name");
    RETURN_IF_FAILED(next_string(r, &style->name));
    cursor_progress(r, "Going to read whether this style is built-in");
    uint32_t id = 0;
    RETURN_IF_FAILED(next_long(r, &id));
    // Only the two known ids set built_in explicitly; any other value is kept as built-in after a
    // warning.
    if (id == STYLE_ID_BUILT_IN) {
        style->built_in = 1;
        cursor_debug(r, "Built-in style");
    } else if (id == STYLE_ID_REMOVABLE) {
        style->built_in = 0;
        cursor_debug(r, "Removable style");
    } else {
        cursor_warning(r, "Word styles section unknown style id (treated as built-in)");
        cursor_debug(r, "Unknown id: %08x", id);
        style->built_in = 1;
    }
    cursor_progress(r, "Going to read outline level");
    RETURN_IF_FAILED(next_long(r, &style->outline_level));
    cursor_debug(r, "Outline Level: %08x", static_cast<uint32_t>(style->outline_level));
    cursor_progress(r, "Going to read the character codes");
    // A style takes a share of the normal style's layouts, copied only for a
    // code that changes them.
    style->character = share_character_layout(normal->character);
    // The address of the shared pointer is passed, so applying the codes can replace the share
    // with a changed layout.
    RETURN_IF_FAILED(next_part(r, apply_character_layout_list, &style->character));
    cursor_progress(r, "Going to read the paragraph codes");
    style->paragraph = share_paragraph_layout(normal->paragraph);
    RETURN_IF_FAILED(next_part(r, apply_paragraph_layout_list, &style->paragraph));
    c.position = r.position;
    return STATUS_OK;
}

// A hotkey without a style record still becomes a complete style: an empty
// name and the normal style's layouts, so that every user can rely on it.
status_code complete_hotkey_only_style(const word_style *normal, word_style *style) {
    style->built_in = 1;
    // calloc(1, 1) yields an empty C string that free releases, the same way as a name read from
    // the file.
    if (!(style->name = static_cast<char *>(calloc(1, 1)))) return STATUS_NO_MEMORY;
    style->character = share_character_layout(normal->character);
    style->paragraph = share_paragraph_layout(normal->paragraph);
    return STATUS_OK;
}

status_code read_hotkeys(reader_cursor &c, word_styles_section *sheet) {
    cursor_progress(c, "Going to read hotkeys list");
    // The list is created here, so the hotkey count fixes its first entries, in file order.
    if (!(sheet->styles = new_list(sizeof(word_style)))) return STATUS_NO_MEMORY;
    reader_cursor count = c;
    count.level = c.level + 1;
    cursor_progress(count, "Going to read the number of entries");
    uint8_t hotkeys = 0;
    // The count is one byte, so there are at most 255 hotkeys. It is followed by that many longs;
    // for example, a count of 2 occupies 1 + 2 × 4 bytes.
    RETURN_IF_FAILED(next_byte(count, &hotkeys));
    cursor_debug(count, "Nummer of hotkeys: %02x", hotkeys);  // sic
    c.position = count.position;
    for (int i = 0; i < hotkeys; i++) {
        uint32_t value = 0;
        RETURN_IF_FAILED(next_long(c, &value));
        if (value > 255) {
            cursor_warning(c, "Style hotkey has unknown value (ignored)");
            cursor_debug(c, "Hotkey %d value %08x", i, value);
        }
        // Each hotkey starts a zero-initialised style with no name or layouts. These are filled
        // later by a named style record or by complete_hotkey_only_style.
        word_style entry{};
        entry.hotkey = hotkey_value(value);
        report_hotkey(c.level, c.field, i, entry.hotkey);
        RETURN_IF_FAILED(add_list_element(sheet->styles, &entry));
    }
    return STATUS_OK;
}

status_code read_named_styles(reader_cursor &c, word_styles_section *sheet) {
    cursor_progress(c, "Going to read all other styles");
    cursor_progress(c, "Going to read the number of styles");
    uint8_t styles = 0;
    RETURN_IF_FAILED(next_byte(c, &styles));
    // A mismatch is tolerated. Extra named styles get new entries with hotkey 0, and extra hotkeys
    // become styles built from the normal style.
    if (styles != get_list_length(sheet->styles)) {
        cursor_warning(c, "Number of styles and hotkeys do not match");
        cursor_debug(c, "%d hotkeys, %d styles", static_cast<int>(get_list_length(sheet->styles)),
                     styles);
    }
    // For example, with 3 hotkeys and 5 styles, entries 3 and 4 are appended here. With 3 hotkeys
    // and 1 style, entries 1 and 2 are completed by the loop below.
    for (uint32_t i = 0; i < styles; i++) {
        cursor_progress(c, "Next style: %d", static_cast<int>(i));
        // Entries are appended one at a time, so i never exceeds the list length by more than the
        // one entry added here.
        if (i >= get_list_length(sheet->styles)) {
            word_style entry{};
            RETURN_IF_FAILED(add_list_element(sheet->styles, &entry));
            report_debug(c.level, c.position, "New entry added in list");
        }
        // Taken after the list has grown: an earlier pointer may be stale.
        word_style *style = style_entry(sheet, i, c.level, c.start);
        if (!style) return STATUS_NO_MEMORY;
        RETURN_IF_FAILED(read_named_style(c, sheet->normal, style));
    }
    // This starts at the named-style count. When that count reaches the list length, the loop does
    // nothing.
    for (uint32_t i = styles; i < get_list_length(sheet->styles); i++) {
        word_style *style = style_entry(sheet, i, c.level, c.start);
        if (!style) return STATUS_NO_MEMORY;
        RETURN_IF_FAILED(complete_hotkey_only_style(sheet->normal, style));
    }
    return STATUS_OK;
}

status_code read_trailing_bytes(reader_cursor &c, const word_styles_section *sheet) {
    cursor_progress(c, "Reading trailing bytes");
    reader_cursor bytes = c;
    bytes.level = c.level + 1;
    // One byte is read per list entry, including appended ones, not per the named-style count
    // byte. A value other than 0xff draws a warning, and reading continues.
    for (uint32_t i = 0; i < get_list_length(sheet->styles); i++) {
        uint8_t byte = 0;
        RETURN_IF_FAILED(next_byte(bytes, &byte));
        if (byte == 0xff) {
            cursor_debug(bytes, "Read trailing byte 0xff");
        } else {
            cursor_warning(bytes, "Unknown trailing style byte");
            cursor_debug(bytes, "Trailing byte: %02x expected, read %02x", 0xff, byte);
        }
    }
    c.position = bytes.position;
    return STATUS_OK;
}

status_code read_styles_parts(word_styles_section *sheet, reader_cursor &c) {
    // The order matters: named styles share the normal style's layouts, named records fill the
    // entries the hotkey list created, and the trailing bytes are counted from the final list
    // length.
    if (!(sheet->normal = new (std::nothrow) word_style{})) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_normal_style(c, sheet->normal));
    RETURN_IF_FAILED(read_hotkeys(c, sheet));
    RETURN_IF_FAILED(read_named_styles(c, sheet));
    RETURN_IF_FAILED(read_trailing_bytes(c, sheet));
    // This reader's end report stands at its own level, not one deeper.
    report_progress(c.level - 2, c.position - 1, "End of word styles section (total length: %08x)",
                    cursor_consumed(c));
    return STATUS_OK;
}

}  // namespace

word_style *find_word_style(const word_styles_section *sheet, int number) {
    if (!sheet) return nullptr;
    // Number 0 is the normal style. Numbers 1 to 255 index the list from the end, so 255 is entry
    // 0 and 250 is entry 5; any other number gives null.
    if (number == 0) return sheet->normal;
    if (number < 1 || number > 255 || !sheet->styles) return nullptr;
    return list_at<word_style>(sheet->styles, static_cast<uint32_t>(255 - number));
}

status_code read_word_styles_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_styles_section **result) {
    static constexpr reader_texts texts = {"Going to read the word styles section", nullptr,
                                           "Reading of Word Styles Section failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) word_styles_section{},
                       free_word_styles_section, length, result, read_styles_parts);
}

word_styles_section *new_empty_word_styles_section() {
    word_styles_section *sheet = new (std::nothrow) word_styles_section{};
    if (!sheet) return nullptr;
    // The empty sheet has an empty style list and a normal style with hotkey 'N' and default
    // layouts. If any allocation fails, the partial sheet is released; its free function checks
    // normal and styles for null.
    sheet->styles = new_list(sizeof(word_style));
    sheet->normal = new (std::nothrow) word_style{};
    if (sheet->normal) {
        sheet->normal->hotkey = 'N';
        sheet->normal->built_in = 1;
        sheet->normal->character = new_default_character_layout();
        sheet->normal->paragraph = new_default_paragraph_layout();
    }
    if (!sheet->styles || !sheet->normal || !sheet->normal->character ||
        !sheet->normal->paragraph) {
        free_word_styles_section(sheet);
        return nullptr;
    }
    return sheet;
}

// This releases only what an element owns, not the element's storage. It serves as the callback
// for list elements and, through free_word_style, for the separately allocated normal style.
void free_word_style_contents(void *element) {
    word_style *style = static_cast<word_style *>(element);
    free(style->name);
    free_character_layout(style->character);
    free_paragraph_layout(style->paragraph);
}

void free_word_style(word_style *style) {
    if (!style) return;
    free_word_style_contents(style);
    delete style;
}

void free_word_styles_section(word_styles_section *sheet) {
    if (!sheet) return;
    free_word_style(sheet->normal);
    // The normal style is freed on its own, since it is held outside the list.
    if (sheet->styles) free_list_and_elements(sheet->styles, free_word_style_contents);
    delete sheet;
}
