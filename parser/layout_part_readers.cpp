// Readers of the stored parts of a layout: colour (3 bytes), font (a length
// byte, the name and a screen font byte), border (9 bytes), bullet (10 bytes
// and a font) and tab (5 bytes).
#include "layout_part_readers.h"

#include <cstdlib>
#include <new>

#include "diagnostics.h"
#include "encodings.h"
#include "reader_support.h"

namespace {

// Reads three bytes at offset, offset+1 and offset+2 as red, green and blue. A failed read returns
// at once and leaves the components read before it set. The size is fixed, so callers such as
// read_border_parts can pass nullptr for the length and step on by 3.
status_code read_color_parts(const buffer *b, int level, uint32_t offset, color *c,
                             uint32_t *consumed) {
    status_code status;
    c->red = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    c->green = read_byte(b, level + 2, offset + 1, &status);
    RETURN_IF_FAILED(status);
    c->blue = read_byte(b, level + 2, offset + 2, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Color: red %02x, green %02x, blue %02x", c->red, c->green,
                 c->blue);
    *consumed = 3;
    report_progress(level + 1, offset + 2, "End of color (total length: %08x)", *consumed);
    return STATUS_OK;
}

// The length byte n covers the n - 1 name bytes from offset+1 onward plus the screen font byte,
// which sits at offset+n, so the total consumed is n + 1. Example: n = 6 gives a five-byte name at
// offset+1 to offset+5, the screen font at offset+6 and 7 bytes consumed.
status_code read_font_parts(const buffer *b, int level, uint32_t offset, font *f,
                            uint32_t *consumed) {
    status_code status;
    uint8_t n = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    // N - 1 name bytes and the NUL; N = 0 still needs room for the NUL.
    f->name = static_cast<char *>(malloc(n ? n : 1));
    if (!f->name) return STATUS_NO_MEMORY;
    // The test i + 1 < n stops the loop before its first pass for n = 0 or 1 without an unsigned
    // wrap, so both values give an empty name.
    for (uint32_t i = 0; i + 1 < n; i++) {
        f->name[i] = static_cast<char>(read_byte(b, level + 2, offset + 1 + i, &status));
        RETURN_IF_FAILED(status);
    }
    f->name[n ? n - 1 : 0] = '\0';
    f->screen_font = read_byte(b, level + 2, offset + n, &status);
    RETURN_IF_FAILED(status);
    // The printable copy serves the debug report alone: made only when shown.
    if (is_report_shown(MESSAGE_DEBUG)) {
        char *printable = make_printable_copy(f->name);
        if (!printable) return STATUS_NO_MEMORY;
        report_debug(level + 2, offset, "Found font `%s', displayed with screen font %02x",
                     printable, f->screen_font);
        free(printable);
    }
    *consumed = n + 1u;
    report_progress(level + 1, offset + n, "End of font (total length: %08x)", *consumed);
    return STATUS_OK;
}

// Nine bytes: the kind byte, a 4-byte size for the thickness at offset+1, a 3-byte colour at
// offset+5 and a final byte at offset+8.
status_code read_border_parts(const buffer *b, int level, uint32_t offset, border *r,
                              uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read border kind");
    uint8_t kind = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    // Kinds 0 to 6 are stored as read. Anything higher becomes BORDER_NONE, while the debug line
    // below still shows the raw byte.
    if (kind > 6) {
        report_warning(level + 2, offset, "Unknown border kind (defaults to `none')");
        r->kind = BORDER_NONE;
    } else {
        r->kind = kind;
    }
    report_debug(level + 2, offset, "Kind: %02x", kind);
    report_progress(level + 2, offset + 1, "Going to read border thickness");
    r->thickness = read_size(b, level + 2, offset + 1, nullptr, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 1, "Thickness: %f", static_cast<double>(r->thickness));
    report_progress(level + 2, offset + 5, "Going to read the border color");
    RETURN_IF_FAILED(read_color(b, level + 2, offset + 5, nullptr, &r->color));
    report_progress(level + 2, offset + 8,
                    "Going to read the final unknown byte (0x00 or 0x01 expected)");
    uint8_t last = read_byte(b, level + 2, offset + 8, &status);
    RETURN_IF_FAILED(status);
    // A final byte above 1 only draws a warning, and the border is still returned as read.
    if (last > 1) {
        report_warning(level + 2, offset, "Unknown last byte in border specification");
        report_debug(level + 2, offset, "Last byte: read %02x, expected %02x or %02x", last, 0, 1);
    }
    *consumed = 9;
    report_progress(level + 1, offset + 8, "End of border (total length: %08x)", *consumed);
    return STATUS_OK;
}

// on is set first, so any bullet this reader fills is marked on. Ten fixed bytes come before a
// font of variable length at offset+10: the stated length, a 4-byte font size, the character, the
// indent flag and a 3-byte colour.
status_code read_bullet_parts(const buffer *b, int level, uint32_t offset, bullet *r,
                              uint32_t *consumed) {
    status_code status;
    r->on = 1;
    report_progress(level + 2, offset, "Going to read bullet length");
    uint8_t stated = read_byte(b, level + 2, offset, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset, "Length: %02x", stated);
    report_progress(level + 2, offset + 1, "Going to read bullet font size");
    r->font_size = read_size(b, level + 2, offset + 1, nullptr, &status);
    RETURN_IF_FAILED(status);
    report_progress(level + 2, offset + 5, "Going to read bullet character");
    r->character = read_byte(b, level + 2, offset + 5, &status);
    RETURN_IF_FAILED(status);
    report_debug(level + 2, offset + 5, "Character: %02x", r->character);
    report_progress(level + 2, offset + 6, "Going to read indent on/off");
    RETURN_IF_FAILED(read_bool(b, level + 2, offset + 6, nullptr, &r->indent));
    report_debug(level + 2, offset + 6, "Indent on: %02x", r->indent);
    report_progress(level + 2, offset + 7, "Going to read bullet color");
    RETURN_IF_FAILED(read_color(b, level + 2, offset + 7, nullptr, &r->color));
    report_progress(level + 2, offset + 10, "Going to read bullet font");
    uint32_t font_length = 0;
    RETURN_IF_FAILED(read_font(b, level + 2, offset + 10, &font_length, &r->font));
    *consumed = 10 + font_length;
    // The stated length excludes its own byte, hence the +1. Example: a font with a five-byte name
    // takes 7 bytes, so consumed is 17 and the stated length should be 16. A mismatch only warns,
    // and the measured length is still returned.
    if (stated + 1u != *consumed) {
        report_warning(level + 2, offset, "Bullet data structure length mismatch");
        report_debug(level + 2, offset, "Length: specified %02x, found %02x", stated,
                     *consumed - 1);
    }
    // offset + consumed - 1 is the bullet's last byte, and that includes the font's final byte.
    report_progress(level + 1, offset + *consumed - 1, "End of bullet data (total length: %08x)",
                    *consumed);
    return STATUS_OK;
}

// Five bytes: a 4-byte length for the location, then the kind byte.
status_code read_tab_parts(const buffer *b, int level, uint32_t offset, tab *t,
                           uint32_t *consumed) {
    status_code status;
    report_progress(level + 2, offset, "Going to read tab location");
    t->location = read_length(b, level + 2, offset, nullptr, &status);
    RETURN_IF_FAILED(status);
    report_progress(level + 2, offset + 4, "Going to read the tab kind");
    uint8_t kind = read_byte(b, level + 2, offset + 4, &status);
    RETURN_IF_FAILED(status);
    // Stored kinds 1 to 3 map to 0 to 2, so a stored 2 is kept as 1. A 0, or anything above 3,
    // falls back to TAB_LEFT with a warning.
    if (kind >= 1 && kind <= 3) {
        t->kind = kind - 1;
    } else {
        report_warning(level + 2, offset + 4, "Unknown tab kind argument");
        report_debug(level + 2, offset + 4, "Kind found: %02x (defaulted to left tab)", kind);
        t->kind = TAB_LEFT;
    }
    report_debug(level + 2, offset + 4, "Kind: %02x", kind);
    *consumed = 5;
    report_progress(level + 1, offset + 4, "End of tab (total length: %08x)", *consumed);
    return STATUS_OK;
}

}  // namespace

// Each public reader passes read_new_record its parts reader, the matching release routine of its
// record type, and the messages for the start and for a failure. The parts reader reports the
// consumed byte count through its last parameter.
status_code read_color(const buffer *b, int level, uint32_t offset, uint32_t *length,
                       color **result) {
    return read_new_record(b, level, offset, "Going to parse color", read_color_parts, free_color,
                           "Reading of Color failed", length, result);
}

status_code read_font(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      font **result) {
    return read_new_record(b, level, offset, "Going to parse font", read_font_parts, free_font,
                           "Reading of Font failed", length, result);
}

status_code read_border(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        border **result) {
    return read_new_record(b, level, offset, "Going to parse border data", read_border_parts,
                           free_border, "Reading of Border failed", length, result);
}

status_code read_bullet(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        bullet **result) {
    return read_new_record(b, level, offset, "Going to parse bullet data", read_bullet_parts,
                           free_bullet, "Reading of Bullet failed", length, result);
}

status_code read_tab(const buffer *b, int level, uint32_t offset, uint32_t *length, tab **result) {
    return read_new_record(b, level, offset, "Going to parse tab", read_tab_parts, free_tab,
                           "Reading of Tab failed", length, result);
}
