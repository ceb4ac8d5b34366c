// CSS properties, comparators and font families of the HTML 4.0 writer.
#include "css_properties.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "fixed_numbers.h"
#include "html_markup.h"
#include "output_bytes.h"

namespace {

constexpr std::string_view css_vertical_aligns[] = {"baseline", "super", "sub"};
constexpr std::string_view css_text_aligns[] = {"left", "center", "right", "justify"};
// Kinds 5 and 6 repeat dashed and dotted.
constexpr std::string_view css_border_styles[] = {"none",   "solid",  "double", "dotted",
                                                  "dashed", "dashed", "dotted"};
const char *const sans_serif_font_names[] = {"Arial", "Univers", "Sans Serif"};
const char *const monospace_font_names[] = {
    "Courier New", "Courier", "Mono", "Lineprinter", "Elite", "Swiss",
    "Courier (compressed)", "Courier (expanded)", "Letter Gothic"};

// Names that a family name must not be unquoted: the generic families ...
const char *const css_generic_families[] = {
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "emoji", "math",
    "fangsong", "ui-serif", "ui-sans-serif", "ui-monospace", "ui-rounded"};
// ... and words that it must not hold unquoted: the keywords of every property.
const char *const css_wide_keywords[] = {"inherit", "initial", "unset", "revert",
                                         "revert-layer", "default"};

template <size_t n>
std::string_view table_entry(const std::string_view (&table)[n], unsigned index) {
    return table[index < n ? index : 0];
}

template <size_t n>
bool listed(const char *const (&names)[n], const char *name, bool ignore_case) {
    for (const char *candidate : names) {
        if ((ignore_case ? strcasecmp(candidate, name) : strcmp(candidate, name)) == 0) return true;
    }
    return false;
}

bool same_font(const font *a, const font *b) {
    return a == b || (a->screen_font == b->screen_font && strcmp(a->name, b->name) == 0);
}

// The bytes that the page's character set (windows-1252, the browsers'
// default) leaves undefined; they decode to control characters.
bool undefined_byte(unsigned char c) {
    return c == 0x81 || c == 0x8d || c == 0x8f || c == 0x90 || c == 0x9d;
}

bool identifier_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0x80 && !undefined_byte(c));
}

bool identifier_part(unsigned char c) {
    return identifier_start(c) || (c >= '0' && c <= '9') || c == '-';
}

// A number for a property that takes none below zero.
double not_negative(double value) {
    return value > 0.0 ? value : 0.0;
}

}  // namespace

const char *get_css_family_by_screen_font(int screen_font) {
    if (screen_font == SCREEN_FONT_SANS_SERIF) return "sans-serif";
    if (screen_font == SCREEN_FONT_MONOSPACE) return "monospace";
    return "serif";
}

const char *get_css_family_by_font_name(const char *name) {
    if (listed(sans_serif_font_names, name, false)) return "sans-serif";
    if (listed(monospace_font_names, name, false)) return "monospace";
    return "serif";
}

bool is_unquoted_css_family_name(const char *name) {
    const unsigned char *c = reinterpret_cast<const unsigned char *>(name);
    char word[64];
    for (bool first = true;; first = false) {  // one identifier, then a single blank or the end
        if (!identifier_start(*c)) return false;
        size_t n = 0;
        while (identifier_part(*c)) {
            if (n + 1 < sizeof word) word[n++] = static_cast<char>(*c);
            c++;
        }
        word[n] = '\0';
        if (listed(css_wide_keywords, word, true)) return false;
        if (*c == '\0') return !(first && listed(css_generic_families, word, true));
        if (*c != ' ') return false;
        c++;
    }
}

int compare_css_colors(const color *a, const color *b) {
    return a == b || (a->red == b->red && a->green == b->green && a->blue == b->blue) ? 0 : 1;
}

int compare_css_character_values(const character_layout *a, const character_layout *b) {
    // The fields in the layout's own block are compared before the fonts,
    // which lie in blocks of their own.
    return a->italic == b->italic && a->bold == b->bold && a->super_sub == b->super_sub &&
                   a->underline == b->underline && a->strikethrough == b->strikethrough &&
                   a->font_size == b->font_size && !compare_css_colors(a->color, b->color) &&
                   !compare_css_colors(a->background_color, b->background_color) &&
                   same_font(a->font, b->font)
               ? 0
               : 1;
}

int compare_css_borders(const border *a, const border *b) {
    // Sides of one kind share one border record.
    if (a == b && a != nullptr) return 0;
    return a != nullptr && a->kind == b->kind && !compare_css_colors(a->color, b->color) &&
                   a->thickness == b->thickness
               ? 0
               : 1;
}

int compare_css_paragraph_layouts(const paragraph_layout *a, const paragraph_layout *b) {
    return a->top_space == b->top_space && a->indent_right == b->indent_right &&
                   a->bottom_space == b->bottom_space && a->indent_left == b->indent_left &&
                   a->indent_first_line == b->indent_first_line &&
                   a->horizontal_justify == b->horizontal_justify &&
                   a->linespacing_exact == b->linespacing_exact &&
                   !compare_css_borders(a->left_border, b->left_border) &&
                   !compare_css_borders(a->right_border, b->right_border) &&
                   !compare_css_borders(a->top_border, b->top_border) &&
                   !compare_css_borders(a->bottom_border, b->bottom_border)
               ? 0
               : 1;
}

namespace {

// Pieces of a property written without formatted output, which costs more
// than all the rest of a run's markup: texts in turn (a literal's length is
// known when it is compiled), and a number or a colour between two literals,
// made in one piece.
template <typename Out, typename... Texts>
void write_texts(Out out, const Texts &...texts) {
    (put_text(out, std::string_view(texts)), ...);
}

template <typename Out, size_t before_size, size_t after_size>
void write_css_number(Out out, const char (&before)[before_size], double value, int decimals,
                      const char (&after)[after_size]) {
    char text[before_size + FIXED_NUMBER_ROOM + after_size];
    memcpy(text, before, before_size - 1);
    size_t length = before_size - 1;
    length += format_fixed(text + length, value, decimals);
    memcpy(text + length, after, after_size - 1);
    put_bytes(out, text, length + after_size - 1);
}

template <typename Out, size_t before_size>
void write_css_color(Out out, const char (&before)[before_size], const color *c) {
    char text[before_size + 8];
    memcpy(text, before, before_size - 1);
    char *end = make_html_color(text + before_size - 1, c);
    *end++ = ';';
    put_bytes(out, text, static_cast<size_t>(end - text));
}

// The property of a font, as write_css_font_family writes it.
std::string make_font_family_property(const font *f) {
    std::string text = "font-family:";
    if (is_unquoted_css_family_name(f->name)) {
        text += f->name;
    } else {
        // A CSS string in single quotes, since it may stand in a double-
        // quoted STYLE attribute; every character that could end it, the
        // attribute or the STYLE element around it, and every control
        // character, as a hex escape.
        text += '\'';
        for (const unsigned char *c = reinterpret_cast<const unsigned char *>(f->name); *c; c++) {
            if (*c < 0x20 || *c == 0x7f || undefined_byte(*c) ||
                strchr("\"'\\<>&", *c) != nullptr) {
                static constexpr char digits[] = "0123456789abcdef";
                text += '\\';
                if (*c >= 16) text += digits[*c >> 4];
                text += digits[*c & 15];
                text += ' ';
            } else {
                text += static_cast<char>(*c);
            }
        }
        text += '\'';
    }
    for (const char *piece : {",", get_css_family_by_font_name(f->name), ",",
                              get_css_family_by_screen_font(f->screen_font), ";"})
        text += piece;
    return text;
}

// The text of a font's family, kept by its name and screen font; and in
// front of that, by the font record it was asked for last, since a run's
// font is one of a few records that the parse shares. A record may give
// its place to another of a later document: the name and screen font tell.
const std::string &font_family_text(const font *f) {
    static thread_local made_font_texts families;
    struct asked {
        const font *record = nullptr;
        uint8_t screen_font = 0;
        std::string name;
        std::string text;
    };
    static thread_local asked last[16];
    asked &place = last[(reinterpret_cast<uintptr_t>(f) / alignof(font)) % std::size(last)];
    if (place.record == f && place.screen_font == f->screen_font && place.name == f->name)
        return place.text;
    const std::string &text = made_font_text(families, f, make_font_family_property);
    place.record = f;
    place.screen_font = f->screen_font;
    place.name = f->name;
    place.text = text;
    return place.text;
}

// The properties of a character layout against a base, written to a
// stream or added to a text.
template <typename Out>
void font_size_css(Out out, float size, const character_layout *enclosing) {
    // A percentage is of the enclosing element's size: a browser's own size,
    // that of the page, is 12 points (16 pixels), and inside an element of
    // another size the percentage is taken of that.
    double basis = enclosing != nullptr && enclosing->font_size > 0 ? enclosing->font_size : 12.0;
    // A document's runs take a few sizes inside a few others: the property
    // made last for a size and basis is kept in a place of the pair's.
    struct made_size {
        float size;
        double basis;
        uint8_t length;  // 0 while the place is unused
        char text[35];
    };
    static thread_local made_size made[64];
    uint32_t size_bits;
    uint64_t basis_bits;
    memcpy(&size_bits, &size, sizeof size_bits);
    memcpy(&basis_bits, &basis, sizeof basis_bits);
    const uint64_t key = (size_bits ^ basis_bits ^ basis_bits >> 32) * 0x9e3779b97f4a7c15u;
    made_size &place = made[key >> 58];
    if (place.length != 0 && place.size == size && place.basis == basis) {
        put_bytes(out, place.text, place.length);
        return;
    }
    char text[16 + FIXED_NUMBER_ROOM];
    memcpy(text, "font-size:", 10);
    size_t length = 10 + format_fixed(text + 10, not_negative(size * 100.0 / basis), 1);
    memcpy(text + length, "%;", 2);
    length += 2;
    put_bytes(out, text, length);
    if (length <= sizeof place.text) {
        place.size = size;
        place.basis = basis;
        place.length = static_cast<uint8_t>(length);
        memcpy(place.text, text, length);
    }
}

template <typename Out>
void character_css(Out out, const character_layout *base, const character_layout *layout,
                   const character_layout *enclosing) {
    if (!base || !same_font(base->font, layout->font)) {
        const std::string &family = font_family_text(layout->font);
        put_bytes(out, family.data(), family.size());
    }
    if (!base || base->font_size != layout->font_size)
        font_size_css(out, layout->font_size, enclosing);
    if (!base || base->bold != layout->bold)
        put_text(out, layout->bold ? std::string_view("font-weight:bold;") : "font-weight:normal;");
    if (!base || base->italic != layout->italic)
        put_text(out,
                 layout->italic ? std::string_view("font-style:italic;") : "font-style:normal;");
    if (!base || compare_css_colors(base->color, layout->color))
        write_css_color(out, "color:", layout->color);
    if (!base || compare_css_colors(base->background_color, layout->background_color))
        write_css_color(out, "background-color:", layout->background_color);
    if (!base || base->super_sub != layout->super_sub)
        write_texts(out, "vertical-align:", table_entry(css_vertical_aligns, layout->super_sub),
                    ";");
    if (!base || base->underline != layout->underline ||
        base->strikethrough != layout->strikethrough) {
        put_text(out, std::string_view("text-decoration:"));
        if (layout->strikethrough) put_text(out, std::string_view("line-through "));
        if (layout->underline) put_text(out, std::string_view("underline"));
        if (!layout->strikethrough && !layout->underline) put_text(out, std::string_view("none"));
        put_char(out, ';');
    }
}

}  // namespace

void write_css_font_family(FILE *out, const font *f) {
    const std::string &text = font_family_text(f);
    put_bytes(out, text.data(), text.size());
}

void write_css_font_size(FILE *out, float size, const character_layout *enclosing) {
    font_size_css(out, size, enclosing);
}

void write_character_layout_css(FILE *out, const character_layout *base,
                                const character_layout *layout) {
    character_css(out, base, layout, nullptr);
}

void write_character_css(FILE *out, const character_layout *base, const character_layout *layout,
                         const character_layout *enclosing) {
    character_css(out, base, layout, enclosing);
}

void append_character_css(markup_text &text, const character_layout *base,
                          const character_layout *layout, const character_layout *enclosing) {
    character_css(&text, base, layout, enclosing);
}

void append_character_css(room_text &text, const character_layout *base,
                          const character_layout *layout, const character_layout *enclosing) {
    character_css(&text, base, layout, enclosing);
}

namespace {

template <typename Out>
void border_css(Out out, std::string_view side, const border *base, const border *b);

// The properties of a paragraph layout against a base, written to a stream
// or added to a text.
template <typename Out>
void paragraph_css(Out out, const paragraph_layout *base, const paragraph_layout *layout) {
    if (!base || base->top_space != layout->top_space)
        write_css_number(out, "margin-top:", static_cast<double>(layout->top_space), 1, "pt;");
    if (!base || base->indent_right != layout->indent_right)
        write_css_number(out, "margin-right:", static_cast<double>(layout->indent_right), 2, "cm;");
    if (!base || base->bottom_space != layout->bottom_space)
        write_css_number(out, "margin-bottom:", static_cast<double>(layout->bottom_space), 1,
                         "pt;");
    const bullet *b = layout->bullet;
    if (!base || base->bullet->on != b->on || base->bullet->indent != b->indent ||
        base->indent_left != layout->indent_left ||
        base->indent_first_line != layout->indent_first_line) {
        // An indented bullet hangs: the text's left edge moves by the first
        // line's indent, and the first line starts where the text would.
        float left = layout->indent_left;
        float first = layout->indent_first_line;
        if (b->on && b->indent && first > 0.0f) {
            left = layout->indent_left + layout->indent_first_line;
            first = layout->indent_left - layout->indent_first_line;
        }
        write_css_number(out, "margin-left:", static_cast<double>(left), 2, "cm;");
        write_css_number(out, "text-indent:", static_cast<double>(first), 2, "cm;");
    }
    if (!base || base->horizontal_justify != layout->horizontal_justify)
        write_texts(out, "text-align:", table_entry(css_text_aligns, layout->horizontal_justify),
                    ";");
    if (!base || base->linespacing_exact != layout->linespacing_exact) {
        if (layout->linespacing_exact)
            write_css_number(out, "line-height:", not_negative(layout->linespacing), 1, "pt;");
        else
            put_text(out, "line-height:normal;");
    }
    border_css(out, "left", base ? base->left_border : nullptr, layout->left_border);
    border_css(out, "right", base ? base->right_border : nullptr, layout->right_border);
    border_css(out, "top", base ? base->top_border : nullptr, layout->top_border);
    border_css(out, "bottom", base ? base->bottom_border : nullptr, layout->bottom_border);
}

// The bytes of a text at to; returns their end.
char *add_text(char *to, std::string_view text) {
    memcpy(to, text.data(), text.size());
    return to + text.size();
}

// A border's properties, made in one piece: a paragraph whose borders
// differ from its style's has three properties for each side. Most sides
// are as their style's: they are told apart before the room for the
// properties is set up.
template <typename Out>
[[gnu::noinline]] void make_border_css(Out out, std::string_view side, const border *b);

template <typename Out>
void border_css(Out out, std::string_view side, const border *base, const border *b) {
    if (compare_css_borders(base, b)) make_border_css(out, side, b);
}

template <typename Out>
void make_border_css(Out out, std::string_view side, const border *b) {
    // Room for the three properties; a side's name longer than the four
    // sides' takes room of its own.
    static constexpr size_t most_side = 8;
    const size_t room = 3 * (24 + side.size()) + 16 + FIXED_NUMBER_ROOM;
    char room_here[3 * (24 + most_side) + 16 + FIXED_NUMBER_ROOM];
    std::string room_made;
    char *text = room_here;
    if (room > sizeof room_here) {
        room_made.resize(room);
        text = room_made.data();
    }
    char *end = add_text(add_text(add_text(text, "border-"), side), "-style:");
    end = add_text(end, table_entry(css_border_styles, b->kind));
    *end++ = ';';
    const color black = {0, 0, 0};
    if (b->kind != BORDER_NONE && compare_css_colors(b->color, &black)) {
        end = add_text(add_text(add_text(end, "border-"), side), "-color:");
        end = make_html_color(end, b->color);
        *end++ = ';';
    }
    if (b->kind != BORDER_NONE) end = add_text(add_text(add_text(end, "border-"), side), "-width:");
    if (b->kind == BORDER_SOLID || b->kind == BORDER_DOUBLE) {
        end += format_fixed(end, not_negative(b->thickness / 10.0 - 1.0), 0);
        end = add_text(end, "px;");
    } else if (b->kind != BORDER_NONE) {
        end = add_text(end, "1px;");
    }
    put_bytes(out, text, static_cast<size_t>(end - text));
}

}  // namespace

void write_paragraph_layout_css(FILE *out, const paragraph_layout *base,
                                const paragraph_layout *layout) {
    paragraph_css(out, base, layout);
}

void append_paragraph_layout_css(markup_text &text, const paragraph_layout *base,
                                 const paragraph_layout *layout) {
    paragraph_css(&text, base, layout);
}

void append_paragraph_layout_css(room_text &text, const paragraph_layout *base,
                                 const paragraph_layout *layout) {
    paragraph_css(&text, base, layout);
}

void write_border_css(FILE *out, const char *side, const border *base, const border *b) {
    border_css(out, side, base, b);
}

void write_css_text_align(FILE *out, int horizontal_justify) {
    write_texts(out, "text-align:",
                table_entry(css_text_aligns, static_cast<unsigned>(horizontal_justify)), ";");
}
