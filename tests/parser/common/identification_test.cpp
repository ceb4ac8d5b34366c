// File identification: the type and header length decided from the UIDs,
// the checksum, and the header reader's reports and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "common/file_identification.h"
#include "kit.h"
#include "parser_support.h"

using ::testing::HasSubstr;

namespace {

// Lays each value down with kit::writer::u32, four bytes apiece, so a test can give a header any
// fourth word it likes, such as a wrong checksum or the tail of a clipart file.
kit::bytes words(std::initializer_list<uint32_t> values) {
    kit::writer w;
    for (uint32_t v : values) {
        w.u32(v);
    }
    return w.data;
}

// Takes the bytes by value, so the caller's copy stays whole; used only to shorten, as a 16-byte
// header cut to 15 or 3 bytes to make the reader run past the end.
kit::bytes cut(kit::bytes data, size_t size) {
    data.resize(size);
    return data;
}

}  // namespace

// Pins the checksum of each known UID triple, then checks that compute_uid4_checksum agrees with
// kit::uid4_checksum on 200 random triples.
TEST(Identification, ChecksumsOfTheKnownHeaders) {
    EXPECT_EQ(compute_uid4_checksum(UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_WORD), 0x55089FFEu);
    EXPECT_EQ(compute_uid4_checksum(UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_TEXTED), 0x550863F4u);
    EXPECT_EQ(compute_uid4_checksum(UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_SKETCH), 0x5508F99Cu);
    EXPECT_EQ(compute_uid4_checksum(UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_SHEET), 0x550815A8u);
    EXPECT_EQ(compute_uid4_checksum(UID1_DOCUMENT, UID2_MBM, 0), 0x47396439u);
    // A fixed seed gives the same 200 triples on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int i = 0; i < 200; i++) {
        uint32_t a = random(), b = random(), c = random();
        // ASSERT stops at the first disagreement instead of reporting up to 200 of them.
        ASSERT_EQ(compute_uid4_checksum(a, b, c), kit::uid4_checksum(a, b, c));
    }
}

TEST(Identification, TypesAndHeaderLengths) {
    const uint32_t doc = UID1_DOCUMENT, app = UID2_APPLICATION_DOCUMENT;
    // A clipart file is identified from UID1 alone, so its header length is 4; when UID3 is
    // unknown and the checksum is also wrong, the first warning is still the unknown type, so the
    // type is decided before the checksum is checked.
    const struct {
        const char *what;
        kit::bytes data;
        uint8_t type;
        uint32_t header_length;  // 0: the header is not read
        const char *warning;     // the first warning, if any
    } cases[] = {
        {"Word", kit::header(doc, app, UID3_WORD), FILE_TYPE_WORD, 16, nullptr},
        {"TextEd", kit::header(doc, app, UID3_TEXTED), FILE_TYPE_TEXTED, 16, nullptr},
        {"Sketch", kit::header(doc, app, UID3_SKETCH), FILE_TYPE_SKETCH, 16, nullptr},
        {"Sheet", kit::header(doc, app, UID3_SHEET), FILE_TYPE_SHEET, 16, nullptr},
        {"MBM", kit::header(doc, UID2_MBM, 0), FILE_TYPE_MBM, 16, nullptr},
        {"MBM with UID3", kit::header(doc, UID2_MBM, 7), FILE_TYPE_MBM, 16, "UID3 set in MBM file?!?"},
        {"Clipart", words({UID1_CLIPART, 0xdeadbeef}), FILE_TYPE_CLIPART, 4, nullptr},
        {"unknown UID3", kit::header(doc, app, 0x10000999), FILE_TYPE_UNKNOWN, 16, "Unknown file type"},
        {"wrong checksum", words({doc, app, UID3_WORD, 0x55089FFF}), FILE_TYPE_UNKNOWN, 0,
         "Checksum failed, file corrupted!"},
        {"unknown UID3, wrong checksum", words({doc, app, 0x10000999, 0}), FILE_TYPE_UNKNOWN, 0,
         "Unknown file type"},
        {"15 bytes", cut(kit::header(doc, app, UID3_WORD), 15), FILE_TYPE_UNKNOWN, 0,
         "Trying long read past the end of the file"},
        {"3 bytes", cut(kit::header(doc, app, UID3_WORD), 3), FILE_TYPE_UNKNOWN, 0,
         "Trying long read past the end of the file"},
        {"empty", {}, FILE_TYPE_UNKNOWN, 0, "Trying long read past the end of the file"},
        {"UID2 value as UID1", kit::header(UID2_MBM, app, UID3_WORD), FILE_TYPE_UNKNOWN, 0,
         "UID1 has unknown value. This is probably not a (parsable) Psion 5 file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(c.data);
        // 99 is not a length any case expects, so it shows whether identify_file_type wrote the
        // length; after a failed header read it must not have.
        uint32_t header_length = 99;
        EXPECT_EQ(identify_file_type(b.get(), &header_length, nullptr), c.type);
        EXPECT_EQ(header_length, c.header_length != 0 ? c.header_length : 99u);
        std::vector<std::string> warnings = capture.warnings();
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // ASSERT so that front() is never taken from an empty vector.
            ASSERT_FALSE(warnings.empty());
            // HasSubstr lets the warning carry more text than the case gives.
            EXPECT_THAT(warnings.front(), HasSubstr(c.warning)) << warnings.front();
        }
        // Checked both ways: the failure message must appear exactly when the header is not read,
        // and never after a successful read.
        bool failed = c.header_length == 0;
        EXPECT_EQ(capture.contains("Reading of Header Section failed"), failed);
    }
}

TEST(Identification, HeaderRecordHandedOutOnRequest) {
    buffer_ptr b = make_buffer(kit::header(UID1_DOCUMENT, UID2_MBM, 3));
    header_section *header = nullptr;
    // With a null length pointer no length is asked for; the header record comes back through the
    // last argument and stays the caller's until free_header_section.
    EXPECT_EQ(identify_file_type(b.get(), nullptr, &header), FILE_TYPE_MBM);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->uid1, UID1_DOCUMENT);
    EXPECT_EQ(header->uid2, UID2_MBM);
    EXPECT_EQ(header->uid3, 3u);
    EXPECT_EQ(header->uid4, 0u);
    EXPECT_EQ(header->file_type, FILE_TYPE_MBM);
    free_header_section(header);
    // free_header_section accepts a null record.
    free_header_section(nullptr);

    buffer_ptr clipart = make_buffer(words({UID1_CLIPART, 1, 2, 3}));
    header = nullptr;
    EXPECT_EQ(identify_file_type(clipart.get(), nullptr, &header), FILE_TYPE_CLIPART);
    ASSERT_NE(header, nullptr);
    // The data holds 1, 2 and 3 after UID1, yet the record's other UIDs are all zero: for clipart
    // nothing after UID1 goes into the record.
    EXPECT_EQ(header->uid2 | header->uid3 | header->uid4, 0u);
    free_header_section(header);

    buffer_ptr bad = make_buffer({1, 2});
    // The address of bad is only a recognisable value here, never dereferenced; a failed
    // identification must leave the out pointer as it was.
    header = reinterpret_cast<header_section *>(&bad);  // must stay as it was
    EXPECT_EQ(identify_file_type(bad.get(), nullptr, &header), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(header, reinterpret_cast<header_section *>(&bad));
}

TEST(Identification, HeaderTraceAtDebugLevel) {
    diagnostics_capture capture(4);
    buffer_ptr b = make_buffer(kit::header(UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_WORD));
    header_section *header = nullptr;
    uint32_t length = 0;
    // Level 0 and offset 0: the frame lines get one-character arrows and the steps inside get two.
    ASSERT_EQ(read_header_section(b.get(), 0, 0, &length, &header), STATUS_OK);
    EXPECT_EQ(length, 16u);
    free_header_section(header);
    std::vector<std::string> lines;
    for (const captured_line &line : capture.lines) {
        lines.push_back(line.text);
    }
    // The end line stands at the header's last byte, 0 + 16 - 1 = 0x0f, while the total length
    // printed is 0x10.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "00000000 => Going to read the header section",
                         "00000000 ==> Going to read UID1 to UID3",
                         "00000000 --> UID1: 10000037",
                         "00000004 --> UID2: 1000006d",
                         "00000008 --> UID3: 1000007f",
                         "0000000c --> File is a Word file",
                         "0000000c ==> Checking UID4",
                         "0000000c --> Checksum 55089ffe is correct",
                         "0000000f => End of Header Section (total length: 00000010)",
                     }));
}

TEST(Identification, WrongChecksumShowsBothValues) {
    diagnostics_capture capture(4);
    buffer_ptr b = make_buffer(words({UID1_DOCUMENT, UID2_APPLICATION_DOCUMENT, UID3_WORD, 1}));
    header_section *header = nullptr;
    // 7 shows the reset: unlike identify_file_type, read_header_section zeroes the length it was
    // given when it fails, and leaves the record null.
    uint32_t length = 7;
    EXPECT_EQ(read_header_section(b.get(), 0, 0, &length, &header), STATUS_BAD_DATA);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(capture.contains("0000000c --> Expected checksum 55089ffe, found 00000001"));
}
