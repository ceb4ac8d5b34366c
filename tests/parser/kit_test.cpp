// The test kit against the format tables: its checksums are the published
// values, and what it writes reads back through the parser's value readers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/encodings.h"
#include "kit.h"
#include "parser_support.h"

TEST(Kit, ChecksumsAreThoseOfTheFormatTables) {
    // Each call derives a fourth UID from three; the Word value comes back later as the header
    // word that a kit document writes at offset 12.
    EXPECT_EQ(kit::uid4_checksum(kit::uid_document, kit::uid_application_document, kit::uid_word),
              0x55089FFEu);
    EXPECT_EQ(kit::uid4_checksum(kit::uid_document, kit::uid_application_document, kit::uid_texted),
              0x550863F4u);
    EXPECT_EQ(kit::uid4_checksum(kit::uid_document, kit::uid_application_document, kit::uid_sketch),
              0x5508F99Cu);
    EXPECT_EQ(kit::uid4_checksum(kit::uid_document, kit::uid_application_document, kit::uid_sheet),
              0x550815A8u);
    EXPECT_EQ(kit::uid4_checksum(kit::uid_document, kit::uid_mbm, 0), 0x47396439u);
}

TEST(Kit, WrittenValuesReadBack) {
    kit::writer w;
    // One value of each kind in a row; each read reports its size in length, which moves at on to
    // the next value.
    w.s32(-5).x_indicator(5).x_indicator(300).x_indicator(70000).s_indicator(3).s_indicator(1000)
        .string("Word.app").short_string("hi").size(12).length(2.54).float64(-0.5);
    buffer_ptr b = make_buffer(w.finish());
    uint32_t at = 0, length = 0;
    EXPECT_EQ(read_signed_integer(b.get(), 0, at, &length, nullptr), -5);
    at += length;
    for (uint32_t expected : {5u, 300u, 70000u}) {
        EXPECT_EQ(read_x_length_indicator(b.get(), 0, at, &length, nullptr), expected);
        at += length;
    }
    for (uint32_t expected : {3u, 1000u}) {
        EXPECT_EQ(read_s_length_indicator(b.get(), 0, at, &length, nullptr), expected);
        at += length;
    }
    char *text = read_string(b.get(), 0, at, &length, nullptr);
    EXPECT_STREQ(text, "Word.app");
    free(text);
    at += length;
    text = read_short_string(b.get(), 0, at, &length, nullptr);
    EXPECT_STREQ(text, "hi");
    free(text);
    at += length;
    EXPECT_EQ(read_size(b.get(), 0, at, &length, nullptr), 12.0f);
    at += length;
    // 2.54 has no exact binary form, so the value read back is compared within a tolerance.
    EXPECT_NEAR(read_length(b.get(), 0, at, &length, nullptr), 2.54f, 1e-6);
    at += length;
    EXPECT_EQ(read_float(b.get(), 0, at, &length, nullptr), -0.5);
    // The last value ends exactly at the end of the buffer, so nothing that was written is left
    // unread.
    EXPECT_EQ(at + length, get_buffer_length(b.get()));
}

TEST(Kit, ForwardOffsetsArePatched) {
    kit::writer w;
    // offset_of writes a four-byte placeholder that finish patches with the label's position: the
    // label follows the placeholder and one byte, so the value is 5, least significant byte first.
    w.offset_of("later").u8(1).label("later").u8(2);
    EXPECT_EQ(w.finish(), (kit::bytes{5, 0, 0, 0, 1, 2}));
    kit::writer missing;
    missing.offset_of("nowhere");
    // A label that is never placed makes finish throw instead of leaving the placeholder
    // unpatched.
    EXPECT_THROW(missing.finish(), std::logic_error);
}

TEST(Kit, DocumentListsItsSectionsInTheTable) {
    kit::document d(kit::uid_word);
    d.section(kit::section_application_id).raw(kit::application_id(kit::uid_word, "Word.app"));
    d.list(0x12345678, 0);
    kit::bytes file = d.finish();
    buffer_ptr b = make_buffer(file);
    // The header holds the fourth UID at 12 and the table's offset at 16.
    EXPECT_EQ(read_long(b.get(), 0, 12, nullptr), 0x55089FFEu);
    uint32_t table = read_long(b.get(), 0, 16, nullptr);
    // The count byte is 4: two entries of two words each.
    EXPECT_EQ(read_byte(b.get(), 0, table, nullptr), 4);
    EXPECT_EQ(read_long(b.get(), 0, table + 1, nullptr), kit::section_application_id);
    // The application id section follows the 20-byte header directly.
    EXPECT_EQ(read_long(b.get(), 0, table + 5, nullptr), 20u);
    EXPECT_EQ(read_long(b.get(), 0, table + 9, nullptr), 0x12345678u);
    // list records an entry with offset 0 and writes no section for it.
    EXPECT_EQ(read_long(b.get(), 0, table + 13, nullptr), 0u);
    // The table is the last thing in the file: its count byte plus two 8-byte entries.
    EXPECT_EQ(table + 17, file.size());
}
