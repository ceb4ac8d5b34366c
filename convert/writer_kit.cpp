// The plain-text character table and the base layout that the text writers share.
#include "writer_kit.h"

namespace {

// Gives the plain-text entry for one byte: the switch handles the control and typographic bytes
// first, so any byte it names never reaches the printable-range test below.
constexpr const char *plain_text_entry(int byte) {
    switch (byte) {
    // Bytes 6, 7 and 8 all end a line alike.
    case 6: case 7: case 8: return "\n";
    case 9: return "\t";
    case 16: return " ";
    case 130: return ",";
    case 131: return "f";
    case 132: return ",,";
    case 133: return "...";
    case 134: return "+";
    case 135: return "#";
    case 136: return "^";
    case 137: return "~/oo";
    case 138: return "S";
    case 139: return "<";
    case 140: return "OE";
    case 145: return "`";
    case 146: return "'";
    case 147: return "``";
    case 148: return "''";
    case 149: return "*";
    case 150: return "-";
    case 151: return "--";
    case 152: return "~";
    case 153: return "(TM)";
    case 154: return "s";
    case 155: return ">";
    case 156: return "oe";
    case 159: return "Y";
    default: break;
    }
    // Printable ASCII and every byte from 160 up pass through as themselves, so 65 stays "A".
    if ((byte >= 32 && byte <= 126) || byte >= 160) return unchanged_byte(byte);
    // An empty entry makes the byte vanish from the output.
    return "";  // 0 to 5, 10 to 15, 17 to 31, 127, 128, 129, 141 to 144, 157, 158
}

}  // namespace

// constexpr, so the whole table is built during compilation, not at start-up.
constexpr character_table plain_text_character_table = make_character_table(plain_text_entry);

character_layout *make_writer_base_layout(const font *f, const color *text_color,
                                          const color *background_color) {
    // Value-initialised, so every field not set below is zero or null, which gives no attributes.
    character_layout layout{};
    layout.color = const_cast<color *>(text_color);
    layout.background_color = const_cast<color *>(background_color);
    layout.font_size = 13.0f;
    layout.font = const_cast<font *>(f);
    return clone_character_layout(&layout);  // copies of the parts, so they are its own
}
