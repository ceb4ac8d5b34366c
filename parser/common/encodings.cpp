// Value readers of the Psion file formats. The byte, word and long readers
// are the only code that touches the buffer; every other reader here, and
// every section reader of the parser, is built from them. Each reader fills
// its status and length destinations on success and failure alike.
#include "common/encodings.h"

#include <cstdlib>
#include <cstring>

#include "common/diagnostics.h"
#include "common/reader_support.h"

namespace {

// Fills the optional destinations of a value reader.
void set_result(uint32_t *length, uint32_t length_value, status_code *status,
                status_code status_value) {
    // Either destination may be null: read_byte, read_word, read_long and read_bytes pass null for
    // length, and read_bool passes null for status because it returns its status instead.
    if (length != nullptr) {
        *length = length_value;
    }
    if (status != nullptr) {
        *status = status_value;
    }
}

// Reads size bytes least significant first; false when one lies past the end.
bool read_little_endian(const buffer *b, uint32_t offset, int size, uint32_t *value) {
    uint32_t result = 0;
    // A value that lies whole within the buffer is read from its bytes at once:
    // the readers' most frequent reads, a byte and a long, each in one step.
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) <= get_buffer_length(b)) {
        const uint8_t *bytes = get_buffer_byte(b, offset);
        if (size == 1) {
            *value = bytes[0];
        } else if (size == 4) {
            *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        } else {
            // Any other size, such as the word reader's 2, puts byte i into bits 8*i and up, so
            // the bytes 0x34 0x12 give 0x1234.
            for (int i = 0; i < size; i++) result |= static_cast<uint32_t>(bytes[i]) << (8 * i);
            *value = result;
        }
        return true;
    }
    // Reached only when offset + size passes the buffer's length; the first byte that lies outside
    // ends the read with false, so a long at length - 2 fails on its third byte.
    for (int i = 0; i < size; i++) {
        uint32_t position = offset + static_cast<uint32_t>(i);
        // A position smaller than offset means offset + i wrapped past 0xffffffff, so that byte is
        // treated as lying outside without asking the buffer.
        const uint8_t *byte = position < offset ? nullptr : get_buffer_byte(b, position);
        if (byte == nullptr) {
            return false;
        }
        result |= static_cast<uint32_t>(*byte) << (8 * i);
    }
    *value = result;
    return true;
}

// The shared failure path of the integer readers: a failed read warns with the caller's text at
// the read's own level and offset, sets STATUS_BAD_DATA and returns 0, so callers get a defined
// value either way.
uint32_t read_unsigned(const buffer *b, int level, uint32_t offset, int size,
                       const char *failure, status_code *status) {
    uint32_t value = 0;
    if (!read_little_endian(b, offset, size, &value)) {
        report_warning(level, offset, "%s", failure);
        set_result(nullptr, 0, status, STATUS_BAD_DATA);
        return 0;
    }
    set_result(nullptr, 0, status, STATUS_OK);
    return value;
}

// One encoding of a length indicator: the low bits of its first byte that
// select it, its size, and how far the value is shifted within it.
struct indicator_form {
    // Bits of the first byte that are tested against pattern; within each form table the masks and
    // patterns are chosen so that any byte value matches at most one form.
    uint8_t mask;
    uint8_t pattern;
    uint32_t size;  // bytes
    // Right shift that drops the selector bits from the whole little-endian value read at the
    // indicator's offset.
    int shift;
};

// X forms: a low bit of 0 gives a one-byte value of bits 1 to 7, low bits 01 give a word shifted
// by 2, and low bits 011 give a long shifted by 3; first byte 0x0a gives 5, while 0x07 matches
// none.
const indicator_form x_indicator_forms[] = {{0x01, 0x00, 1, 1}, {0x03, 0x01, 2, 2}, {0x07, 0x03, 4, 3}};
// S forms: low bits 10 give one byte shifted by 2, and low bits 101 give a word shifted by 3; the
// bytes 0x45 0x01 read as the word 0x0145 and give 40, while first bytes ending in binary 00, 11
// or 001 match none.
const indicator_form s_indicator_forms[] = {{0x03, 0x02, 1, 2}, {0x07, 0x05, 2, 3}};

// Reads an X or S length indicator (named by its letter) of the given forms.
uint32_t read_indicator(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        status_code *status, char letter, const indicator_form *forms,
                        size_t form_count) {
    report_progress(level + 1, offset, "Going to read a %c length indicator", letter);
    status_code step = STATUS_OK;
    uint32_t value = 0;
    const indicator_form *form = nullptr;
    // The first byte both selects the form and, for one-byte forms, is the value itself; if this
    // read fails, the form search is skipped and control goes to the failure report.
    uint8_t first = read_byte(b, level + 2, offset, &step);
    for (size_t i = 0; step == STATUS_OK && form == nullptr && i < form_count; i++) {
        if ((first & forms[i].mask) == forms[i].pattern) {
            form = &forms[i];
        }
    }
    if (step == STATUS_OK && form == nullptr) {
        report_warning(level + 2, offset, "%c indicator: unknown encoding!", letter);
        report_debug(level + 2, offset, "Raw data first byte: %02x", first);
        step = STATUS_BAD_DATA;
    } else if (step == STATUS_OK) {
        uint32_t raw = first;
        if (form->size == 2) {
            // Wider forms reread from the indicator's own offset, so the selector bits are part of
            // the word or long and are shifted out below.
            raw = read_word(b, level + 2, offset, &step);
        } else if (form->size == 4) {
            raw = read_long(b, level + 2, offset, &step);
        }
        value = raw >> form->shift;
        if (step == STATUS_OK) {
            // "Indicator (1 byte): %02x", "(2 bytes): %04x" or "(4 bytes): %08x"
            report_debug(level + 2, offset, "Indicator (%u %s): %0*x", form->size,
                         form->size == 1 ? "byte" : "bytes", static_cast<int>(2 * form->size),
                         value);
        }
    }
    if (step != STATUS_OK) {
        report_warning(level + 1, offset, "Reading of %c indicator failed", letter);
        set_result(length, 0, status, step);
        return 0;
    }
    // offset + size - 1 is the indicator's last byte; the length destination gets the indicator's
    // size, not its value, and callers step past the indicator with that size.
    report_progress(level + 1, offset + form->size - 1,
                    "End of %c length indicator (total length: %08x)", letter, form->size);
    set_result(length, form->size, status, STATUS_OK);
    return value;
}

// Text readers share everything but how the length n is stored.
enum class string_length_form { s_indicator, byte };

// Reads n, then the n raw bytes that follow the length field, into a new buffer one byte larger
// for the NUL; on any failure the partial buffer is freed and null is returned with length 0.
char *read_text(const buffer *b, int level, uint32_t offset, uint32_t *length,
                status_code *status, string_length_form form, uint32_t *text_length = nullptr) {
    bool short_form = form == string_length_form::byte;
    const char *what = short_form ? "short string" : "string";
    report_progress(level + 1, offset, "Going to read a %s", what);

    status_code step = STATUS_OK;
    // 1 is the size of the short string's length byte; the S indicator reader overwrites it with
    // its own size.
    uint32_t indicator_length = 1;
    uint32_t n = short_form
                     ? read_byte(b, level + 2, offset, &step)
                     : read_s_length_indicator(b, level + 2, offset, &indicator_length, &step);
    char *text = nullptr;
    if (step == STATUS_OK) {
        report_debug(level + 2, offset, "Length: %i", static_cast<int>(n));
        // n is widened before 1 is added, so a length of 0xffffffff does not wrap to a zero-byte
        // request; n = 0 gives a one-byte buffer holding just the NUL.
        text = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
        if (text == nullptr) {
            step = STATUS_NO_MEMORY;
        }
    }
    // The loop stops at the first byte that lies past the end and leaves step failed, so a
    // declared length longer than the data fails the whole string.
    for (uint32_t i = 0; step == STATUS_OK && i < n; i++) {
        text[i] = static_cast<char>(read_byte(b, level, offset + indicator_length + i, &step));
    }
    if (step == STATUS_OK) {
        text[n] = '\0';
    }
    if (step == STATUS_OK) {
        // The contents are shown through report_printable, and its status can still fail the read
        // after every byte is in.
        step = report_printable(text, [&](const char *shown) {
            report_debug(level + 2, offset, "Contents: `%s'", shown);
        });
    }
    if (step != STATUS_OK) {
        free(text);
        report_warning(level + 1, offset, "Reading of %s failed", what);
        set_result(length, 0, status, step);
        return nullptr;
    }
    // The total is the length field plus the text: an S indicator byte of 0x0e gives n = 3 and a
    // total of 4, the same total as a short string with length byte 3.
    uint32_t total = indicator_length + n;
    if (text_length != nullptr) *text_length = n;
    report_progress(level + 1, offset + total - 1, "End of %s (total length: %08x)", what, total);
    set_result(length, total, status, STATUS_OK);
    return text;
}

// The signed 32-bit value of read_size and read_length (two's complement).
bool read_signed_value(const buffer *b, int level, uint32_t offset, const char *failure,
                       int32_t *value, uint32_t *length, status_code *status) {
    status_code step = STATUS_OK;
    uint32_t raw = read_long(b, level, offset, &step);
    if (step != STATUS_OK) {
        report_warning(level + 1, offset, "%s", failure);
        set_result(length, 0, status, step);
        return false;
    }
    *value = static_cast<int32_t>(raw);
    set_result(length, 4, status, STATUS_OK);
    return true;
}

}  // namespace

uint8_t read_byte(const buffer *b, int level, uint32_t offset, status_code *status) {
    // The readers' most frequent read, taken straight from the buffer.
    if (offset < get_buffer_length(b)) {
        if (status) *status = STATUS_OK;
        return *get_buffer_byte(b, offset);
    }
    return static_cast<uint8_t>(
        read_unsigned(b, level, offset, 1, "Trying byte read past the end of the file", status));
}

uint16_t read_word(const buffer *b, int level, uint32_t offset, status_code *status) {
    return static_cast<uint16_t>(
        read_unsigned(b, level, offset, 2, "Trying word read past the end of the file", status));
}

uint32_t read_long(const buffer *b, int level, uint32_t offset, status_code *status) {
    return read_unsigned(b, level, offset, 4, "Trying long read past the end of the file",
                         status);
}

int32_t read_signed_integer(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            status_code *status) {
    status_code step = STATUS_OK;
    uint32_t raw = read_long(b, level, offset, &step);
    // No warning is made here, since read_long has already warned about the read past the end.
    if (step != STATUS_OK) {
        set_result(length, 0, status, step);
        return 0;
    }
    set_result(length, 4, status, STATUS_OK);
    // Sign-magnitude: bit 31 the sign, bits 0 to 30 the magnitude.
    int32_t magnitude = static_cast<int32_t>(raw & 0x7fffffffu);
    // For example, 0x00000005 gives 5, 0x80000005 gives -5, and 0x80000000 gives 0, the same as
    // positive zero.
    return (raw & 0x80000000u) != 0 ? -magnitude : magnitude;
}

uint32_t read_x_length_indicator(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 status_code *status) {
    return read_indicator(b, level, offset, length, status, 'X', x_indicator_forms,
                          sizeof x_indicator_forms / sizeof x_indicator_forms[0]);
}

uint32_t read_s_length_indicator(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                 status_code *status) {
    return read_indicator(b, level, offset, length, status, 'S', s_indicator_forms,
                          sizeof s_indicator_forms / sizeof s_indicator_forms[0]);
}

char *read_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status) {
    return read_text(b, level, offset, length, status, string_length_form::s_indicator);
}

char *read_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status, uint32_t *text_length) {
    return read_text(b, level, offset, length, status, string_length_form::s_indicator,
                     text_length);
}

char *read_short_string(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        status_code *status) {
    return read_text(b, level, offset, length, status, string_length_form::byte);
}

float read_size(const buffer *b, int level, uint32_t offset, uint32_t *length, status_code *status) {
    int32_t raw = 0;
    if (!read_signed_value(b, level, offset, "Reading of size failed", &raw, length, status)) {
        return 0.0f;
    }
    // raw is divided as a double and then narrowed, so 100 gives 5.0 and -30 gives -1.5.
    float size = static_cast<float>(raw / 20.0);
    report_debug(level + 1, offset, "Size: %f", static_cast<double>(size));
    return size;
}

float read_length(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status) {
    int32_t raw = 0;
    if (!read_signed_value(b, level, offset, "Reading of length failed", &raw, length, status)) {
        return 0.0f;
    }
    // raw is scaled by the constant in double precision before narrowing, so 1000 gives about
    // 1.764 and a negative raw value gives a negative length.
    float centimetres = static_cast<float>(raw * 0.0017638888888888888);
    report_debug(level + 1, offset, "Length: %f", static_cast<double>(centimetres));
    return centimetres;
}

double read_float(const buffer *b, int level, uint32_t offset, uint32_t *length,
                  status_code *status) {
    report_progress(level + 1, offset, "Going to read a float");
    status_code step = STATUS_OK;
    // Byte 6 first (the top of the fraction), then bytes 5 down to 0, then the
    // word holding sign and exponent: the first read past the end warns.
    uint64_t bits = 0;
    read_byte(b, level + 2, offset + 6, &step);
    for (int i = 5; i >= 0 && step == STATUS_OK; i--) {
        uint8_t byte = read_byte(b, level + 2, offset + static_cast<uint32_t>(i), &step);
        bits |= static_cast<uint64_t>(byte) << (8 * i);
    }
    if (step == STATUS_OK) {
        // The word at offset 6 fills bits 48 to 63, which the loop left empty; byte 7 is read only
        // here.
        uint16_t top = read_word(b, level + 2, offset + 6, &step);
        bits |= static_cast<uint64_t>(top) << 48;
    }
    if (step != STATUS_OK) {
        report_warning(level + 1, offset, "Reading of float failed");
        set_result(length, 0, status, step);
        return 0.0;
    }
    double value;
    static_assert(sizeof value == sizeof bits, "doubles are IEEE 754 binary64");
    // memcpy reinterprets the assembled bits as a double without breaking aliasing rules; on an
    // IEEE 754 host the bits 0x3ff0000000000000 give 1.0.
    memcpy(&value, &bits, sizeof value);
    report_debug(level + 1, offset, "Float value: %f", value);
    set_result(length, 8, status, STATUS_OK);
    return value;
}

status_code read_bool(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      uint8_t *result) {
    status_code step = STATUS_OK;
    uint8_t byte = read_byte(b, level, offset, &step);
    if (step != STATUS_OK) {
        report_warning(level + 1, offset, "Reading of bool failed");
        // A failed read leaves *result unwritten.
        set_result(length, 0, nullptr, step);
        return step;
    }
    // Values above 1 are reported but still taken as true, so on success *result is always 0 or 1.
    if (byte > 1) {
        report_warning(level + 1, offset, "Unknown value for boolean");
        report_debug(level + 1, offset, "Boolean value: %02x", byte);
    }
    *result = byte == 0 ? 0 : 1;
    set_result(length, 1, nullptr, STATUS_OK);
    return STATUS_OK;
}

char *make_printable_copy(const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = strlen(text);
    char *copy = static_cast<char *>(malloc(n + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Only bytes 0x20 to 0x7e are kept: a tab (0x09) or the byte 0xe9 becomes '.', so the copy
        // has the same length as the text.
        copy[i] = (c < 0x20 || c > 0x7e) ? '.' : static_cast<char>(c);
    }
    copy[n] = '\0';
    return copy;
}

const uint8_t *read_bytes(const buffer *b, int level, uint32_t offset, uint32_t count,
                          status_code *status) {
    // A count of 0 within the data returns this static byte, so a non-null pointer always means
    // success even when no byte is viewed.
    static const uint8_t nothing = 0;
    // The sum is taken in 64 bits so that offset plus count cannot wrap round and pass the check.
    uint64_t end = static_cast<uint64_t>(offset) + count;
    uint32_t length = get_buffer_length(b);
    if (end > length) {
        // The warning points at the first byte past the end: offset itself when it already lies
        // beyond the data, otherwise the data's length; offset 10 with count 8 over 12 bytes warns
        // at 12.
        report_warning(level, offset > length ? offset : length,
                       "Trying byte read past the end of the file");
        set_result(nullptr, 0, status, STATUS_BAD_DATA);
        return nullptr;
    }
    set_result(nullptr, 0, status, STATUS_OK);
    return count == 0 ? &nothing : get_buffer_byte(b, offset);
}
