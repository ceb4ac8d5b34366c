// Texts that come from outside (the handheld's file, folder and process
// names, its owner text and machine name) made safe to show: every control
// character is written as a visible escape, so that a name can neither move
// the cursor, clear the screen, set the window title nor forge a line. Only
// what is shown changes; files keep their real names.
#pragma once

#include <cstddef>
#include <string>

// The text with each C0 control (0x00 to 0x1f), DEL and C1 control written
// as "\x" and two lower-case hex digits per byte ("\x1b"). In a UTF-8 locale
// the C1 controls are U+0080 to U+009F (both bytes escaped) and a byte that
// begins no character is escaped too; in a single-byte locale they are the
// bytes 0x80 to 0x9f. In a UTF-8 locale the bidirectional controls U+202A
// to U+202E and U+2066 to U+2069 are escaped byte by byte too. Everything
// else, the backslash included, is kept.
std::string printable_text(const char *text);
std::string printable_text(const char *text, size_t length);

// The number of characters the text takes on the screen in the locale's
// encoding: UTF-8 characters in a UTF-8 locale, bytes in the others.
size_t shown_character_count(const std::string &text);
// The text padded with blanks on the right to width characters (as "%-*s"
// pads to bytes); a longer text is kept whole.
std::string padded_to_characters(const std::string &text, size_t width);

// 1 when the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8.
int locale_is_utf8(void);
