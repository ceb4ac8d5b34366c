// Readers of the stored parts of a layout: colour (3 bytes), font (a length
// byte, the name and a screen font byte), border (9 bytes), bullet (10 bytes
// and a font) and tab (5 bytes).
#include "text/layout_part_readers.h"

#include <cstdlib>
#include <new>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

namespace {

// The three texts of a colour read: before it, at its end with the total length, and on failure.
// read_color and read_color_into both use them, so a colour reads with the same reports either
// way.
constexpr reader_texts color_texts = {"Going to parse color", "End of color (total length: %08x)",
                                      "Reading of Color failed"};
constexpr reader_texts border_texts = {"Going to parse border data",
                                       "End of border (total length: %08x)",
                                       "Reading of Border failed"};
constexpr reader_texts bullet_texts = {"Going to parse bullet data",
                                       "End of bullet data (total length: %08x)",
                                       "Reading of Bullet failed"};
constexpr reader_texts tab_texts = {"Going to parse tab", "End of tab (total length: %08x)",
                                    "Reading of Tab failed"};

// Reads red, green and blue in that order. A short read returns next_byte's status at once, and
// the components read before it stay set in c.
status_code read_color_parts(color *c, reader_cursor &cursor) {
    RETURN_IF_FAILED(next_byte(cursor, &c->red));
    RETURN_IF_FAILED(next_byte(cursor, &c->green));
    RETURN_IF_FAILED(next_byte(cursor, &c->blue));
    report_debug(cursor.level, cursor.start, "Color: red %02x, green %02x, blue %02x", c->red,
                 c->green, c->blue);
    return STATUS_OK;
}

// Reads the length byte N, then N - 1 name bytes and a screen font byte. For example, N = 4
// allocates 4 bytes, reads three name bytes into name[0..2], puts the NUL at name[3] and takes the
// screen font from start + 4.
status_code read_font_parts(font *f, reader_cursor &c) {
    uint8_t n = 0;
    RETURN_IF_FAILED(next_byte(c, &n));
    // N - 1 name bytes and the NUL; N = 0 still needs room for the NUL.
    f->name = static_cast<char *>(malloc(n ? n : 1));
    if (!f->name) return STATUS_NO_MEMORY;
    for (uint32_t i = 0; i + 1 < n; i++) {
        uint8_t byte = 0;
        RETURN_IF_FAILED(next_byte(c, &byte));
        f->name[i] = static_cast<char>(byte);
    }
    // Index N - 1 is the last allocated byte, just past the copied name bytes. N = 0 and N = 1
    // both put the NUL at 0 and give an empty name.
    f->name[n ? n - 1 : 0] = '\0';
    // The screen font byte follows the N - 1 name bytes; N = 0 gives none, so
    // the byte is the length byte's own position read again.
    c.position = c.start + n;
    RETURN_IF_FAILED(next_byte(c, &f->screen_font));
    // The name goes through report_printable so that the debug report gets a printable form of it.
    // Whatever report_printable returns is the status of the whole font read.
    return report_printable(f->name, [&](const char *shown) {
        report_debug(c.level, c.start, "Found font `%s', displayed with screen font %02x", shown,
                     f->screen_font);
    });
}

// The colour of a part: into the record that color names, or a new one.
status_code next_color(reader_cursor &c, color *&color) {
    // Where the owner already holds a colour record, it is filled in place. Otherwise read_color
    // allocates one and stores it through the reference, so the caller's pointer is set either
    // way.
    return color ? next_part(c, read_color_into, color) : next_part(c, read_color, &color);
}

// Reads, in order, the kind byte, the thickness, the colour into r->color and one final byte,
// stopping at the first failed read.
status_code read_border_parts(border *r, reader_cursor &c) {
    cursor_progress(c, "Going to read border kind");
    uint8_t kind = 0;
    RETURN_IF_FAILED(next_byte(c, &kind));
    // Kinds 0 to 6 are stored as read. Any higher byte warns and stores BORDER_NONE, while the
    // debug report below still shows the byte as read.
    if (kind > 6) {
        cursor_warning(c, "Unknown border kind (defaults to `none')");
        r->kind = BORDER_NONE;
    } else {
        r->kind = kind;
    }
    cursor_debug(c, "Kind: %02x", kind);
    cursor_progress(c, "Going to read border thickness");
    RETURN_IF_FAILED(next_size(c, &r->thickness));
    cursor_debug(c, "Thickness: %f", static_cast<double>(r->thickness));
    cursor_progress(c, "Going to read the border color");
    RETURN_IF_FAILED(next_color(c, r->color));
    cursor_progress(c, "Going to read the final unknown byte (0x00 or 0x01 expected)");
    uint8_t last = 0;
    RETURN_IF_FAILED(next_byte(c, &last));
    // The final byte is only checked, never stored. A value above 1 warns and the border still
    // reads with STATUS_OK.
    if (last > 1) {
        report_warning(c.level, c.start, "Unknown last byte in border specification");
        report_debug(c.level, c.start, "Last byte: read %02x, expected %02x or %02x", last, 0, 1);
    }
    return STATUS_OK;
}

// Sets on before any read, so a bullet that is read at all is marked on even if a later field
// fails. A stated length byte then precedes the font size, character, indent flag, colour and
// font.
status_code read_bullet_parts(bullet *r, reader_cursor &c) {
    r->on = 1;
    cursor_progress(c, "Going to read bullet length");
    uint8_t stated = 0;
    RETURN_IF_FAILED(next_byte(c, &stated));
    cursor_debug(c, "Length: %02x", stated);
    cursor_progress(c, "Going to read bullet font size");
    RETURN_IF_FAILED(next_size(c, &r->font_size));
    cursor_progress(c, "Going to read bullet character");
    RETURN_IF_FAILED(next_byte(c, &r->character));
    cursor_debug(c, "Character: %02x", r->character);
    cursor_progress(c, "Going to read indent on/off");
    RETURN_IF_FAILED(next_bool(c, &r->indent));
    cursor_debug(c, "Indent on: %02x", r->indent);
    cursor_progress(c, "Going to read bullet color");
    RETURN_IF_FAILED(next_color(c, r->color));
    cursor_progress(c, "Going to read bullet font");
    RETURN_IF_FAILED(next_part(c, read_font, &r->font));
    // The stated length counts the bytes after itself, while the consumed count includes the
    // length byte, hence stated + 1. For example, stated 0x0F with 0x10 consumed passes. A
    // mismatch only warns, and its report shows consumed - 1.
    uint32_t consumed = cursor_consumed(c);
    if (stated + 1u != consumed) {
        report_warning(c.level, c.start, "Bullet data structure length mismatch");
        report_debug(c.level, c.start, "Length: specified %02x, found %02x", stated,
                     consumed - 1);
    }
    return STATUS_OK;
}

// Reads the tab location, then the kind byte. Kinds 1 to 3 are stored shifted down by one, so 2
// becomes 1. Any other byte warns and falls back to TAB_LEFT.
status_code read_tab_parts(tab *t, reader_cursor &c) {
    cursor_progress(c, "Going to read tab location");
    RETURN_IF_FAILED(next_length(c, &t->location));
    cursor_progress(c, "Going to read the tab kind");
    uint8_t kind = 0;
    RETURN_IF_FAILED(next_byte(c, &kind));
    if (kind >= 1 && kind <= 3) {
        t->kind = kind - 1;
    } else {
        cursor_warning(c, "Unknown tab kind argument");
        cursor_debug(c, "Kind found: %02x (defaulted to left tab)", kind);
        t->kind = TAB_LEFT;
    }
    // Shows the kind byte as read, not the stored kind.
    cursor_debug(c, "Kind: %02x", kind);
    return STATUS_OK;
}

// A part read into the caller's record by body (record, cursor).
template <typename Part>
status_code read_part_into(const buffer *b, int level, uint32_t offset, const reader_texts &texts,
                           uint32_t *length, Part *into,
                           status_code (*body)(Part *, reader_cursor &)) {
    // Binds the caller's record into a callback that read_into hands the cursor to. The part is
    // then read into memory the caller owns, and nothing is allocated or freed here.
    return read_into(b, level, offset, texts, length,
                     [&](reader_cursor &c) { return body(into, c); });
}

}  // namespace

// The colour is value-initialised, so any field the body does not reach stays zero. free_color
// goes to read_record together with the new record.
status_code read_color(const buffer *b, int level, uint32_t offset, uint32_t *length,
                       color **result) {
    return read_record(b, level, offset, color_texts, new (std::nothrow) color{},
                       free_color, length, result, read_color_parts);
}

status_code read_font(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      font **result) {
    // These texts are local because a font is only ever read into a new record; there is no into
    // variant for fonts.
    static constexpr reader_texts texts = {
        "Going to parse font", "End of font (total length: %08x)", "Reading of Font failed"};
    // The font starts from new_font(nullptr, 0), and read_font_parts sets its name and screen
    // font.
    return read_record(b, level, offset, texts, new_font(nullptr, 0), free_font, length,
                       result, read_font_parts);
}

status_code read_border(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        border **result) {
    return read_record(b, level, offset, border_texts, new (std::nothrow) border{},
                       free_border, length, result, read_border_parts);
}

status_code read_bullet(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        bullet **result) {
    return read_record(b, level, offset, bullet_texts, new (std::nothrow) bullet{},
                       free_bullet, length, result, read_bullet_parts);
}

status_code read_tab(const buffer *b, int level, uint32_t offset, uint32_t *length, tab **result) {
    return read_record(b, level, offset, tab_texts, new (std::nothrow) tab{}, free_tab, length,
                       result, read_tab_parts);
}

// Fills an existing colour, such as a border's or bullet's, with the same texts as read_color.
status_code read_color_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            color *into) {
    return read_part_into(b, level, offset, color_texts, length, into, read_color_parts);
}

status_code read_border_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             border *into) {
    return read_part_into(b, level, offset, border_texts, length, into, read_border_parts);
}

status_code read_bullet_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             bullet *into) {
    return read_part_into(b, level, offset, bullet_texts, length, into, read_bullet_parts);
}

// Fills a tab the caller holds, reporting as read_tab does.
status_code read_tab_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                          tab *into) {
    return read_part_into(b, level, offset, tab_texts, length, into, read_tab_parts);
}
