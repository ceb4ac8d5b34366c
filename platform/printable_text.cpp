// Visible escapes for the control characters of outside texts, and the
// character count and padding of shown texts in the locale's encoding.
#include "printable_text.h"

#include <strings.h>

#include <cstring>

#include "code_page.h"

namespace {

void append_escape(std::string &out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

// The length of the well-formed UTF-8 character at text (at most length
// bytes), 0 when none begins there.
size_t utf8_character_length(const unsigned char *text, size_t length) {
    unsigned char first = text[0];
    size_t needed;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (first < 0x80)
        return 1;
    if (first >= 0xc2 && first <= 0xdf) {
        needed = 2;
    } else if (first >= 0xe0 && first <= 0xef) {
        needed = 3;
        if (first == 0xe0)
            low = 0xa0;  // no overlong forms
        if (first == 0xed)
            high = 0x9f;  // no surrogates
    } else if (first >= 0xf0 && first <= 0xf4) {
        needed = 4;
        if (first == 0xf0)
            low = 0x90;
        if (first == 0xf4)
            high = 0x8f;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (length < needed || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < needed; ++i)
        if (text[i] < 0x80 || text[i] > 0xbf)
            return 0;
    return needed;
}

// True for the UTF-8 character of the given length at text when it is one
// of the bidirectional embedding, override and isolate controls (U+202A to
// U+202E, U+2066 to U+2069): shown as they stand they turn the text around
// them, so that a name reads as another ("txt.exe" as "exe.txt").
bool is_bidirectional_control(const unsigned char *text, size_t character) {
    if (character != 3 || text[0] != 0xe2)
        return false;
    return (text[1] == 0x80 && text[2] >= 0xaa && text[2] <= 0xae) ||
           (text[1] == 0x81 && text[2] >= 0xa6 && text[2] <= 0xa9);
}

}  // namespace

int locale_is_utf8(void) {
    static const int utf8 = strcasecmp(glibc_code_page_name(locale_code_page()), "UTF-8") == 0 ||
                            strcasecmp(glibc_code_page_name(locale_code_page()), "UTF8") == 0;
    return utf8;
}

std::string printable_text(const char *text, size_t length) {
    std::string out;
    if (text == nullptr)
        return out;
    out.reserve(length);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    bool utf8 = locale_is_utf8() != 0;
    for (size_t at = 0; at < length;) {
        unsigned char byte = bytes[at];
        if (byte < 0x20 || byte == 0x7f) {
            append_escape(out, byte);
            ++at;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
        } else if (!utf8) {
            if (byte <= 0x9f)
                append_escape(out, byte);
            else
                out += static_cast<char>(byte);
            ++at;
        } else {
            size_t character = utf8_character_length(bytes + at, length - at);
            bool c1_control = character == 2 && byte == 0xc2 && bytes[at + 1] <= 0x9f;
            if (character == 0 || c1_control || is_bidirectional_control(bytes + at, character)) {
                size_t count = character == 0 ? 1 : character;
                for (size_t i = 0; i < count; ++i)
                    append_escape(out, bytes[at + i]);
                at += count;
            } else {
                out.append(text + at, character);
                at += character;
            }
        }
    }
    return out;
}

std::string printable_text(const char *text) {
    return printable_text(text, text == nullptr ? 0 : strlen(text));
}

size_t shown_character_count(const std::string &text) {
    if (!locale_is_utf8())
        return text.size();
    size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xc0) != 0x80)
            ++count;
    return count;
}

std::string padded_to_characters(const std::string &text, size_t width) {
    size_t count = shown_character_count(text);
    return count >= width ? text : text + std::string(width - count, ' ');
}
