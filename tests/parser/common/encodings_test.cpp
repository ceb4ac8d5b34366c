// Value readers: integers, length indicators, strings, booleans, sizes,
// lengths and floats, each on tiny byte fixtures, with their consumed
// lengths, failure codes and warnings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/encodings.h"
#include "parser_support.h"

using ::testing::HasSubstr;

using bytes = std::vector<uint8_t>;

// The second argument sets the depth of the reader's reports and the third is the offset. Integers
// are little-endian: 78 56 34 12 reads as 0x12345678.
TEST(Encodings, IntegersAreLittleEndianAndBoundedByTheData) {
    buffer_ptr b = make_buffer({0x78, 0x56, 0x34, 0x12, 0xff});
    status_code status = 1;
    EXPECT_EQ(read_byte(b.get(), 0, 4, &status), 0xff);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(read_word(b.get(), 0, 0, &status), 0x5678);
    EXPECT_EQ(read_long(b.get(), 0, 0, &status), 0x12345678u);
    // A null status pointer is accepted. Offset 1 reads 56 34 12 ff, which gives 0xff123456.
    EXPECT_EQ(read_long(b.get(), 0, 1, nullptr), 0xff123456u);

    diagnostics_capture capture(2);
    // A failed read returns 0 and sets STATUS_BAD_DATA, even when some of the bytes exist.
    EXPECT_EQ(read_long(b.get(), 0, 2, &status), 0u);  // three of its bytes exist
    EXPECT_EQ(status, STATUS_BAD_DATA);
    EXPECT_EQ(read_word(b.get(), 0, 4, &status), 0);
    EXPECT_EQ(read_byte(b.get(), 0, 5, &status), 0);
    // Here offset + 4 would wrap to 2 in 32 bits, yet the read still fails and does not return the
    // buffer's first bytes.
    EXPECT_EQ(read_long(b.get(), 0, 0xfffffffe, &status), 0u);  // no wrap to the start
    EXPECT_EQ(status, STATUS_BAD_DATA);
    // Each warning names the offset the read started at, not the end of the data.
    EXPECT_EQ(capture.warnings(),
              (std::vector<std::string>{
                  "WARNING (offset 00000002): Trying long read past the end of the file",
                  "WARNING (offset 00000004): Trying word read past the end of the file",
                  "WARNING (offset 00000005): Trying byte read past the end of the file",
                  "WARNING (offset fffffffe): Trying long read past the end of the file"}));
}

// The top bit is the sign and the low 31 bits are the magnitude. So ff ff ff ff gives -2147483647,
// and 00 00 00 80, a negative zero, reads as 0. The length is always 4.
TEST(Encodings, SignedIntegersAreSignMagnitude) {
    const struct {
        bytes data;
        int32_t value;
    } cases[] = {{{0xff, 0xff, 0xff, 0xff}, -2147483647}, {{0x05, 0, 0, 0x80}, -5},
                 {{0, 0, 0, 0x80}, 0},                     {{0x05, 0, 0, 0}, 5}};
    for (const auto &c : cases) {
        buffer_ptr b = make_buffer(c.data);
        uint32_t length = 0;
        status_code status = 1;
        EXPECT_EQ(read_signed_integer(b.get(), 0, 0, &length, &status), c.value);
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(status, STATUS_OK);
    }
    buffer_ptr short_data = make_buffer({1, 2, 3});
    uint32_t length = 9;
    status_code status = 0;
    // With three bytes the value is 0 and the length is reset from 9 to 0.
    EXPECT_EQ(read_signed_integer(short_data.get(), 0, 0, &length, &status), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, STATUS_BAD_DATA);
}

struct indicator_case {
    bytes data;
    uint32_t value;
    // A zero length doubles as the mark of a failed reading, so no success case may have length 0.
    uint32_t length;  // 0: the reading fails
};

// The low bits choose the form. 0x0a ends in 0: one byte, value 0x0a >> 1 = 5. 05 01 ends in 01:
// the word 0x0105 >> 2 = 0x41. 0b 00 00 00 ends in 011: four bytes, value 0x0b >> 3 = 1. 0x07 ends
// in 111 and fails. A two-byte or four-byte form with too few bytes also fails, as does empty
// data.
TEST(Encodings, XLengthIndicatorForms) {
    const indicator_case cases[] = {
        {{0x0a}, 5, 1},        {{0x05, 0x01}, 0x41, 2}, {{0x0b, 0, 0, 0}, 1, 4},
        {{0xfe}, 127, 1},      {{0x07}, 0, 0},          {{0x05}, 0, 0},
        {{0x0b, 0, 0}, 0, 0},  {{}, 0, 0}};
    for (const auto &c : cases) {
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(c.data);
        uint32_t length = 99;
        status_code status = 99;
        EXPECT_EQ(read_x_length_indicator(b.get(), 0, 0, &length, &status), c.value);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(status, c.length != 0 ? STATUS_OK : STATUS_BAD_DATA);
        EXPECT_EQ(capture.contains("Reading of X indicator failed"), c.length == 0);
    }
    // At verbosity 4 an unknown form also gives a debug line with the raw first byte. That line is
    // three dashes deep because the depth argument is 1.
    diagnostics_capture capture(4);
    buffer_ptr unknown = make_buffer({0x07});
    read_x_length_indicator(unknown.get(), 1, 0, nullptr, nullptr);
    EXPECT_TRUE(capture.contains("WARNING (offset 00000000): X indicator: unknown encoding!"));
    EXPECT_TRUE(capture.contains("00000000 ---> Raw data first byte: 07"));
}

// Decoded the S way, 0x0e ends in 10 and gives one byte, 0x0e >> 2 = 3. The pair 0d 01 gives the
// word 0x010d >> 3 = 0x21. The single bytes 0x01, 0x03 and 0x0d all fail.
TEST(Encodings, SLengthIndicatorForms) {
    const indicator_case cases[] = {
        {{0x0e}, 3, 1}, {{0x0d, 0x01}, 0x21, 2}, {{0x01}, 0, 0}, {{0x03}, 0, 0}, {{0x0d}, 0, 0}};
    for (const auto &c : cases) {
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(c.data);
        uint32_t length = 99;
        status_code status = 99;
        EXPECT_EQ(read_s_length_indicator(b.get(), 0, 0, &length, &status), c.value);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(status, c.length != 0 ? STATUS_OK : STATUS_BAD_DATA);
    }
}

// Progress lines come one level deeper than the depth argument, and the debug line two levels
// deeper. The end line carries the offset of the last byte read: starting at 1 with length 2 gives
// 00000002. The debug value is padded to two hex digits per byte of the indicator.
TEST(Encodings, IndicatorTraceAtEveryLevel) {
    diagnostics_capture capture(4);
    buffer_ptr b = make_buffer({0, 0x05, 0x01});
    read_x_length_indicator(b.get(), 1, 1, nullptr, nullptr);
    EXPECT_EQ(capture.texts(MESSAGE_PROGRESS),
              (std::vector<std::string>{"00000001 ==> Going to read a X length indicator",
                                        "00000002 ==> End of X length indicator (total length: "
                                        "00000002)"}));
    EXPECT_EQ(capture.texts(MESSAGE_DEBUG),
              (std::vector<std::string>{"00000001 ---> Indicator (2 bytes): 0041"}));

    const struct {
        bytes data;
        bool x;
        const char *debug;
    } cases[] = {{{0x0a}, true, "Indicator (1 byte): 05"},
                 {{0x0b, 0, 0, 0}, true, "Indicator (4 bytes): 00000001"},
                 {{0x0e}, false, "Indicator (1 byte): 03"},
                 {{0x0d, 0x01}, false, "Indicator (2 bytes): 0021"}};
    for (const auto &c : cases) {
        diagnostics_capture each(4);
        buffer_ptr data = make_buffer(c.data);
        if (c.x) {
            read_x_length_indicator(data.get(), 0, 0, nullptr, nullptr);
        } else {
            read_s_length_indicator(data.get(), 0, 0, nullptr, nullptr);
            EXPECT_TRUE(each.contains("=> Going to read a S length indicator"));
        }
        EXPECT_EQ(each.texts(MESSAGE_DEBUG), (std::vector<std::string>{std::string("00000000 --> ") + c.debug}));
    }
}

// The long form's count decodes like the S indicator: 0x0e gives 3 and 0x02 gives 0. The short
// form's count is a plain byte. The length covers the count and the text. The result is a malloc'd
// NUL-ended copy, so it is freed even when null.
TEST(Encodings, StringsCopyTheirBytesAndANul) {
    struct string_case {
        bytes data;
        bool short_form;
        const char *text;  // none: the reading fails
        uint32_t length;
    } cases[] = {
        {{0x0e, 'a', 'b', 'c'}, false, "abc", 4},
        {{0x02}, false, "", 1},
        {{0x00}, true, "", 1},
        {{0x02, 'h', 'i'}, true, "hi", 3},
        {{0x0e, 'a', 'b'}, false, nullptr, 0},
        {{0x03, 'a', 'b'}, true, nullptr, 0},
        {{0x01, 'a'}, false, nullptr, 0},
        {{}, true, nullptr, 0},
    };
    for (const auto &c : cases) {
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(c.data);
        uint32_t length = 99;
        status_code status = 99;
        char *text = c.short_form ? read_short_string(b.get(), 0, 0, &length, &status)
                                  : read_string(b.get(), 0, 0, &length, &status);
        EXPECT_EQ(length, c.length);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(status, STATUS_BAD_DATA);
            EXPECT_TRUE(capture.contains(c.short_form ? "Reading of short string failed"
                                                      : "Reading of string failed"));
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
            EXPECT_EQ(status, STATUS_OK);
        }
        free(text);
    }
}

// The returned text keeps its raw bytes, while the trace shows a printable copy. The end line's
// offset, 1 + 4 - 1 = 4, is the last byte of the string.
TEST(Encodings, StringTraceShowsAPrintableCopy) {
    diagnostics_capture capture(4);
    buffer_ptr b = make_buffer({0x00, 0x0e, 'A', 0x06, 0x80});
    char *text = read_string(b.get(), 0, 1, nullptr, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "A\x06\x80");
    free(text);
    EXPECT_TRUE(capture.contains("00000001 --> Length: 3"));
    EXPECT_TRUE(capture.contains("00000001 --> Contents: `A..'"));
    EXPECT_TRUE(capture.contains("00000004 => End of string (total length: 00000004)"));
}

// Any byte other than 0 or 1 reads as 1 with a warning, yet the status is still STATUS_OK. Empty
// data gives STATUS_BAD_DATA, a length of 0 and an untouched value.
TEST(Encodings, Booleans) {
    const struct {
        uint8_t byte, value;
        bool warns;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {0xff, 1, true}};
    for (const auto &c : cases) {
        diagnostics_capture capture(4);
        buffer_ptr b = make_buffer({c.byte});
        uint32_t length = 0;
        uint8_t value = 77;
        EXPECT_EQ(read_bool(b.get(), 0, 0, &length, &value), STATUS_OK);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(length, 1u);
        EXPECT_EQ(capture.contains("Unknown value for boolean"), c.warns);
    }
    diagnostics_capture capture(2);
    buffer_ptr empty = make_buffer({});
    uint32_t length = 5;
    uint8_t value = 77;
    EXPECT_EQ(read_bool(empty.get(), 0, 0, &length, &value), STATUS_BAD_DATA);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(capture.contains("Reading of bool failed"));
}

// Unlike read_signed_integer, these values are two's complement. A size is in twentieths: 0xf0 =
// 240 gives 12.0, and 0xffffffec = -20 gives -1.0. A length of 0x05a0 = 1440 units times
// 0.0017638888 gives 2.54. Offset 10 leaves two bytes, so both readers fail with a length of 0.
TEST(Encodings, SizesAndLengthsAreTwosComplementInTheirUnits) {
    buffer_ptr b = make_buffer({0xf0, 0, 0, 0, 0xa0, 0x05, 0, 0, 0xec, 0xff, 0xff, 0xff});
    uint32_t length = 0;
    status_code status = 1;
    EXPECT_EQ(read_size(b.get(), 0, 0, &length, &status), 12.0f);
    EXPECT_EQ(length, 4u);
    // Exact equality with the narrowed product pins both the factor and the point where the double
    // is cut to float.
    EXPECT_EQ(read_length(b.get(), 0, 4, &length, &status), static_cast<float>(1440 * 0.0017638888888888888));
    EXPECT_NEAR(read_length(b.get(), 0, 4, nullptr, nullptr), 2.54f, 1e-6);
    EXPECT_EQ(read_size(b.get(), 0, 8, nullptr, &status), -1.0f);
    diagnostics_capture capture(2);
    EXPECT_EQ(read_size(b.get(), 0, 10, &length, &status), 0.0f);
    EXPECT_EQ(status, STATUS_BAD_DATA);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(read_length(b.get(), 0, 10, &length, &status), 0.0f);
    EXPECT_TRUE(capture.contains("Reading of size failed"));
    EXPECT_TRUE(capture.contains("Reading of length failed"));
}

// Eight little-endian bytes are read as an IEEE 754 binary64, including subnormals and infinity.
// NaN is checked with isnan because it never compares equal.
TEST(Encodings, FloatsAreBinary64) {
    const struct {
        bytes data;
        double value;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0xf0, 0x3f}, 1.0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{1, 0, 0, 0, 0, 0, 0xf0, 0x3f}, std::nextafter(1.0, 2.0)},
        {{0, 0, 0, 0, 0, 0, 0xf0, 0xbf}, -1.0},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 4.9406564584124654e-324},
        {{0, 0, 0, 0, 0, 0, 0xf0, 0x7f}, INFINITY},
    };
    for (const auto &c : cases) {
        buffer_ptr b = make_buffer(c.data);
        uint32_t length = 0;
        status_code status = 1;
        EXPECT_EQ(read_float(b.get(), 0, 0, &length, &status), c.value);
        EXPECT_EQ(length, 8u);
        EXPECT_EQ(status, STATUS_OK);
    }
    buffer_ptr nan = make_buffer({1, 0, 0, 0, 0, 0, 0xf8, 0x7f});
    EXPECT_TRUE(std::isnan(read_float(nan.get(), 0, 0, nullptr, nullptr)));
}

// Six bytes fail on a byte read and seven on a word read. Exactly two warnings show that reading
// stops at the first failure, followed by the float's own failure report.
TEST(Encodings, ShortFloatsFailAtTheFirstMissingByte) {
    const struct {
        size_t size;
        const char *warning;
    } cases[] = {{6, "Trying byte read past the end of the file"},
                 {7, "Trying word read past the end of the file"}};
    for (const auto &c : cases) {
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(bytes(c.size, 0));
        uint32_t length = 9;
        status_code status = 0;
        EXPECT_EQ(read_float(b.get(), 0, 0, &length, &status), 0.0);
        EXPECT_EQ(status, STATUS_BAD_DATA);
        EXPECT_EQ(length, 0u);
        ASSERT_EQ(capture.warnings().size(), 2u);
        EXPECT_THAT(capture.warnings()[0], HasSubstr(c.warning));
        EXPECT_THAT(capture.warnings()[1], HasSubstr("Reading of float failed"));
    }
}

// Bytes below space, 0x7f and high bytes become '.', while space and '~' are kept. A null input
// gives null, and the copy is malloc'd.
TEST(Encodings, PrintableCopyReplacesControlAndHighBytes) {
    char *copy = make_printable_copy("A\x06\x80z\x7f~ ");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "A..z.~ ");
    free(copy);
    EXPECT_EQ(make_printable_copy(nullptr), nullptr);
}
