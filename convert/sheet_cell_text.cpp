// Cell value texts: numbers through the C++ library's shortest round-trip
// conversion (std::to_chars), strings through a table of the code page's
// characters as UTF-8.
#include "sheet_cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// The characters of bytes 0x80 to 0x9F in Windows 1252; the undefined
// bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves. Every other
// byte is the character of its own number.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void append_utf8(std::string &text, uint32_t code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

void append_cp1252_as_utf8(std::string &text, const char *bytes) {
    if (bytes == nullptr) return;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(bytes); *c != 0; c++) {
        if (*c < 0x80) {
            text.push_back(static_cast<char>(*c));
        } else {
            append_utf8(text, *c < 0xA0 ? cp1252_high[*c - 0x80] : *c);
        }
    }
}

void append_sheet_number(std::string &text, double value) {
    if (!std::isfinite(value)) {
        text += "#NUM!";
        return;
    }
    if (value == 0) {  // -0.0 too: a spreadsheet holds no negative zero
        text += '0';
        return;
    }
    const double magnitude = std::fabs(value);
    // Whole numbers, the most common, as integers (exactly the shortest form).
    if (magnitude < 1e15 && value == std::trunc(value)) {
        append_sheet_integer(text, static_cast<int64_t>(value));
        return;
    }
    const bool plain = magnitude > 1e-5 && magnitude < 1e15;
    // The longest plain form: a minus, 15 digits before the point, the
    // point, 4 zeros and 17 significant digits after it.
    char digits[64];
    const std::to_chars_result written =
        plain ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed)
              : std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    for (char *c = digits; c < written.ptr; c++) text += *c == 'e' ? 'E' : *c;
}

void append_sheet_integer(std::string &text, int64_t value) {
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

void append_sheet_cell_text(std::string &text, const sheet_cell *cell) {
    switch (cell->type) {
    case CELL_TYPE_INTEGER:
        append_sheet_integer(text, cell->value.integer);
        break;
    case CELL_TYPE_BOOL:
        text += cell->value.boolean ? "TRUE" : "FALSE";
        break;
    case CELL_TYPE_ERROR:
        // The system gives the codes (0 to 7) no names.
        text += "#ERR";
        append_sheet_integer(text, cell->value.error);
        break;
    case CELL_TYPE_FLOAT:
        append_sheet_number(text, cell->value.number);
        break;
    case CELL_TYPE_STRING:
        if (cell->value.string != nullptr) text += cell->value.string;
        break;
    default:  // blank
        break;
    }
}
