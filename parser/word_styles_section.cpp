// The Word styles section reader: the normal style's codes and hotkey, the
// hotkey list, the named style records (built on the normal style) and one
// trailing byte per style entry. Also the numbering rule and the releases.
#include "word_styles_section.h"

#include <cstdlib>
#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "layout_codes.h"
#include "reader_support.h"

namespace {

// Values above 255 are not hotkeys; the caller has warned about them.
uint8_t hotkey_value(uint32_t value) {
    // 0x41 gives 'A'; 0x100 gives 0, the same as no hotkey.
    return value > 255 ? 0 : static_cast<uint8_t>(value);
}

// The debug line of a hotkey: the letter when printable, <none> for 0, hex
// otherwise. number is the hotkey's place in the list, -1 for the normal style.
void report_hotkey(int level, uint32_t offset, int number, uint8_t hotkey) {
    // Printable means the ASCII range from space (32) to tilde (126).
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

status_code read_normal_style(const buffer *b, int level, uint32_t offset, word_style *normal,
                              uint32_t *consumed) {
    status_code status;
    uint32_t length = 0;
    uint32_t position = offset;
    report_progress(level + 2, position, "Going to read style normal");
    normal->built_in = 1;
    // The layouts start from the defaults, so the code lists read next only change what they name.
    // When the first creation fails, the second is not tried.
    if (!(normal->paragraph = new_default_paragraph_layout()) ||
        !(normal->character = new_default_character_layout()))
        return STATUS_NO_MEMORY;
    report_progress(level + 3, position, "Going to read the paragraph codes");
    // The normal style gives its paragraph codes before its character codes, the reverse of a
    // named style. Each call sets length to the bytes its list took.
    RETURN_IF_FAILED(read_paragraph_layout_list(b, level + 3, position, &length, normal->paragraph));
    position += length;
    report_progress(level + 3, position, "Going to read the character codes");
    RETURN_IF_FAILED(read_character_layout_list(b, level + 3, position, &length, normal->character));
    position += length;
    report_progress(level + 3, position, "Going to read the hotkey");
    // The hotkey is stored as a four-byte long, although only 0 to 255 are kept.
    uint32_t hotkey = read_long(b, level + 3, position, &status);
    RETURN_IF_FAILED(status);
    if (hotkey > 255) {
        report_warning(level + 3, position, "Normal style hotkey has unknown value (ignored)");
        report_debug(level + 3, position, "Hotkey value %08x", hotkey);
    }
    normal->hotkey = hotkey_value(hotkey);
    report_hotkey(level + 3, position, -1, normal->hotkey);
    *consumed = position + 4 - offset;
    return STATUS_OK;
}

// The entry at index, warning when a sound list would have yielded one.
word_style *style_entry(const word_styles_section *sheet, uint32_t index, int level,
                        uint32_t offset) {
    word_style *style = list_at<word_style>(sheet->styles, index);
    // The caller turns a missing entry into STATUS_NO_MEMORY.
    if (!style) report_warning(level, offset, "Massive memory corruption");
    return style;
}

status_code read_named_style(const buffer *b, int level, uint32_t offset, const word_style *normal,
                             word_style *style, uint32_t *consumed) {
    status_code status;
    uint32_t length = 0;
    uint32_t position = offset;
    report_progress(level + 3, position, "Going to read the style name");
    style->name = read_string(b, level + 3, position, &length, &status);
    RETURN_IF_FAILED(status);
    position += length;
    report_progress(level + 3, position, "Going to read whether this style is built-in");
    uint32_t id = read_long(b, level + 2, position, &status);
    RETURN_IF_FAILED(status);
    // Any id other than the two known ones is treated as built-in after a warning.
    if (id == STYLE_ID_BUILT_IN) {
        style->built_in = 1;
        report_debug(level + 3, position, "Built-in style");
    } else if (id == STYLE_ID_REMOVABLE) {
        style->built_in = 0;
        report_debug(level + 3, position, "Removable style");
    } else {
        report_warning(level + 3, position,
                       "Word styles section unknown style id (treated as built-in)");
        report_debug(level + 3, position, "Unknown id: %08x", id);
        style->built_in = 1;
    }
    position += 4;
    report_progress(level + 3, position, "Going to read outline level");
    // Kept signed, but reported as its raw hex value.
    style->outline_level = static_cast<int32_t>(read_long(b, level + 3, position, &status));
    RETURN_IF_FAILED(status);
    report_debug(level + 3, position, "Outline Level: %08x",
                 static_cast<uint32_t>(style->outline_level));
    position += 4;
    report_progress(level + 3, position, "Going to read the character codes");
    // A named style starts from a copy of the normal style's layouts, so its code lists only hold
    // what differs from the normal style. Character codes come first here.
    if (!(style->character = clone_character_layout(normal->character))) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_character_layout_list(b, level + 3, position, &length, style->character));
    position += length;
    report_progress(level + 3, position, "Going to read the paragraph codes");
    if (!(style->paragraph = clone_paragraph_layout(normal->paragraph))) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_paragraph_layout_list(b, level + 3, position, &length, style->paragraph));
    position += length;
    *consumed = position - offset;
    return STATUS_OK;
}

// A hotkey without a style record still becomes a complete style: an empty
// name and the normal style's layouts, so that every user can rely on it.
status_code complete_hotkey_only_style(const word_style *normal, word_style *style) {
    // outline_level and hotkey keep what the entry already holds. The name is an empty string from
    // calloc(1, 1), not a null pointer.
    style->built_in = 1;
    if (!(style->name = static_cast<char *>(calloc(1, 1))) ||
        !(style->character = clone_character_layout(normal->character)) ||
        !(style->paragraph = clone_paragraph_layout(normal->paragraph)))
        return STATUS_NO_MEMORY;
    return STATUS_OK;
}

status_code read_styles_parts(const buffer *b, int level, uint32_t offset,
                              word_styles_section *sheet, uint32_t *consumed) {
    status_code status;
    uint32_t length = 0;
    // Zeroed, so any layout that is not yet made stays null.
    if (!(sheet->normal = new (std::nothrow) word_style{})) return STATUS_NO_MEMORY;
    RETURN_IF_FAILED(read_normal_style(b, level, offset, sheet->normal, &length));
    uint32_t position = offset + length;

    report_progress(level + 2, position, "Going to read hotkeys list");
    if (!(sheet->styles = new_list(sizeof(word_style)))) return STATUS_NO_MEMORY;
    report_progress(level + 3, position, "Going to read the number of entries");
    // A single byte, so at most 255 hotkeys. Each hotkey is a long: with 3 hotkeys at position p,
    // they are at p + 1, p + 5 and p + 9, and the style count is at p + 13.
    uint8_t hotkeys = read_byte(b, level + 3, position, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 3, position, "Nummer of hotkeys: %02x", hotkeys);
    position += 1;
    // Entry i takes style number 255 - i, the numbering find_word_style uses.
    for (int i = 0; i < hotkeys; i++, position += 4) {
        uint32_t value = read_long(b, level + 2, position, &status);
        RETURN_IF_FAILED(status);
        if (value > 255) {
            report_warning(level + 2, position, "Style hotkey has unknown value (ignored)");
            report_debug(level + 2, position, "Hotkey %d value %08x", i, value);
        }
        word_style entry{};
        entry.hotkey = hotkey_value(value);
        report_hotkey(level + 2, position, i, entry.hotkey);
        RETURN_IF_FAILED(add_list_element(sheet->styles, &entry));
    }

    report_progress(level + 2, position, "Going to read all other styles");
    report_progress(level + 2, position, "Going to read the number of styles");
    uint8_t styles = read_byte(b, level + 3, position, &status);
    RETURN_IF_FAILED(status);
    // A mismatch is only warned about. Extra styles get new entries with hotkey 0 in the loop
    // below; extra hotkeys are completed after it.
    if (styles != get_list_length(sheet->styles)) {
        report_warning(level + 2, position, "Number of styles and hotkeys do not match");
        report_debug(level + 2, position, "%d hotkeys, %d styles",
                     static_cast<int>(get_list_length(sheet->styles)), styles);
    }
    position += 1;
    for (uint32_t i = 0; i < styles; i++) {
        report_progress(level + 2, position, "Next style: %d", static_cast<int>(i));
        if (i >= get_list_length(sheet->styles)) {
            word_style entry{};
            RETURN_IF_FAILED(add_list_element(sheet->styles, &entry));
            report_debug(level + 2, position, "New entry added in list");
        }
        // Taken after the list has grown: an earlier pointer may be stale.
        word_style *style = style_entry(sheet, i, level + 2, offset);
        if (!style) return STATUS_NO_MEMORY;
        // Gets level; read_named_style adds its own depth.
        RETURN_IF_FAILED(read_named_style(b, level, position, sheet->normal, style, &length));
        position += length;
    }
    // Entries that a hotkey made but no style record filled. After this loop every entry has a
    // name and both layouts.
    for (uint32_t i = styles; i < get_list_length(sheet->styles); i++) {
        word_style *style = style_entry(sheet, i, level + 2, offset);
        if (!style) return STATUS_NO_MEMORY;
        RETURN_IF_FAILED(complete_hotkey_only_style(sheet->normal, style));
    }

    report_progress(level + 2, position, "Reading trailing bytes");
    // There is one byte for each list entry, which is the larger of the hotkey and style counts: 3
    // hotkeys and 5 styles give 5 trailing bytes. Bytes other than 0xff are only warned about.
    for (uint32_t i = 0; i < get_list_length(sheet->styles); i++, position++) {
        uint8_t byte = read_byte(b, level + 3, position, &status);
        RETURN_IF_FAILED(status);
        if (byte == 0xff) {
            report_debug(level + 3, position, "Read trailing byte 0xff");
        } else {
            report_warning(level + 3, position, "Unknown trailing style byte");
            report_debug(level + 3, position, "Trailing byte: %02x expected, read %02x", 0xff,
                         byte);
        }
    }
    *consumed = position - offset;
    // position - 1 is the last byte of the section.
    report_progress(level, position - 1, "End of word styles section (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

}  // namespace

word_style *find_word_style(const word_styles_section *sheet, int number) {
    if (!sheet) return nullptr;
    // Number 0 is the normal style. Numbers 1 to 255 count down from the front of the list: 255 is
    // index 0 and 254 is index 1. An index past the list's end is left to list_at.
    if (number == 0) return sheet->normal;
    // Negative numbers, numbers above 255 and a sheet without a list give none.
    if (number < 1 || number > 255 || !sheet->styles) return nullptr;
    return list_at<word_style>(sheet->styles, static_cast<uint32_t>(255 - number));
}

status_code read_word_styles_section(const buffer *b, int level, uint32_t offset,
                                     uint32_t *length, word_styles_section **result) {
    return read_new_record(b, level, offset, "Going to read the word styles section",
                           read_styles_parts, free_word_styles_section,
                           "Reading of Word Styles Section failed", length, result);
}

word_styles_section *new_empty_word_styles_section() {
    word_styles_section *sheet = new (std::nothrow) word_styles_section{};
    if (!sheet) return nullptr;
    sheet->styles = new_list(sizeof(word_style));
    // The normal style's name stays null, as for a read sheet.
    sheet->normal = new (std::nothrow) word_style{};
    if (sheet->normal) {
        sheet->normal->hotkey = 'N';
        sheet->normal->built_in = 1;
        sheet->normal->character = new_default_character_layout();
        sheet->normal->paragraph = new_default_paragraph_layout();
    }
    // Any failed allocation releases what was made through free_word_styles_section and gives
    // nullptr instead.
    if (!sheet->styles || !sheet->normal || !sheet->normal->character ||
        !sheet->normal->paragraph) {
        free_word_styles_section(sheet);
        return nullptr;
    }
    return sheet;
}

// Releases only the members, not the struct itself, so it suits list elements. It takes void * so
// it can serve as the element release of free_list_and_elements.
void free_word_style_contents(void *element) {
    word_style *style = static_cast<word_style *>(element);
    free(style->name);
    free_character_layout(style->character);
    free_paragraph_layout(style->paragraph);
}

void free_word_style(word_style *style) {
    if (!style) return;
    free_word_style_contents(style);
    // The normal style is a separate new'd object, so it also needs delete after its contents.
    delete style;
}

void free_word_styles_section(word_styles_section *sheet) {
    if (!sheet) return;
    free_word_style(sheet->normal);
    // The list can be null when a sheet was only partly built.
    if (sheet->styles) free_list_and_elements(sheet->styles, free_word_style_contents);
    delete sheet;
}
