// The sections every application document shares: the section table, the
// application id with its check, and the file readers' walk of the table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/application_id_section.h"
#include "common/file_sections.h"
#include "kit.h"
#include "parser_support.h"

namespace {

// Deleter that hands a table to free_section_table_section, so each table read below is released
// when its table_ptr leaves scope, on failing paths too.
struct table_release {
    void operator()(section_table_section *t) const { free_section_table_section(t); }
};
using table_ptr = std::unique_ptr<section_table_section, table_release>;

// The same arrangement for application id sections; the tests adopt a section only after its read
// has succeeded.
struct application_release {
    void operator()(application_id_section *s) const { free_application_id_section(s); }
};
using application_ptr = std::unique_ptr<application_id_section, application_release>;

// Reads the table at offset from a fresh buffer over data and passes the reader's status and byte
// count back through the out-parameters; the table starts null, and the tests expect an empty
// table_ptr whenever the read is refused.
table_ptr read_table(const kit::bytes &data, uint32_t offset, uint32_t *length,
                     status_code *status) {
    buffer_ptr b = make_buffer(data);
    section_table_section *table = nullptr;
    *status = read_section_table_section(b.get(), 0, offset, length, &table);
    return table_ptr(table);
}

}  // namespace

TEST(SectionTable, EntriesInFileOrder) {
    kit::bytes data{0xee};  // the table need not start at 0
    kit::bytes table = kit::section_table({{0x10000089, 0x20}, {0x10000105, 0x40}});
    data.insert(data.end(), table.begin(), table.end());
    uint32_t length = 0;
    // Starts at a value other than STATUS_OK, so a pass shows the reader wrote the status.
    status_code status = 1;
    table_ptr t = read_table(data, 1, &length, &status);
    ASSERT_EQ(status, STATUS_OK);
    // 17 bytes: the count byte, then two entries of an id word and an offset word, 1 + 2 * 8.
    EXPECT_EQ(length, 17u);
    ASSERT_EQ(get_list_length(t.get()), 2u);
    EXPECT_EQ(list_at<section_table_entry>(t.get(), 0)->id, 0x10000089u);
    EXPECT_EQ(list_at<section_table_entry>(t.get(), 0)->offset, 0x20u);
    EXPECT_EQ(list_at<section_table_entry>(t.get(), 1)->id, 0x10000105u);
    EXPECT_EQ(list_at<section_table_entry>(t.get(), 1)->offset, 0x40u);
    // Releasing a null table must have no effect.
    free_section_table_section(nullptr);
}

TEST(SectionTable, CountsOddSmallAndShort) {
    // n is the count byte, which counts 32-bit words, two to an entry. The rows are an odd count
    // (five words give two entries and 17 bytes, the fifth word left out of both), zero, a single
    // word, and counts larger than the words that follow.
    const struct {
        uint8_t n;
        size_t words;           // 32-bit words present after the count
        status_code status;
        uint32_t entries, length;
        bool odd_warning;
    } cases[] = {
        {5, 5, STATUS_OK, 2, 17, true},  {0, 0, STATUS_OK, 0, 1, false},
        {1, 1, STATUS_OK, 0, 1, true},   {4, 3, STATUS_BAD_DATA, 0, 0, false},
        {2, 0, STATUS_BAD_DATA, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.n));
        // Each case gets its own capture, so a warning from one case cannot satisfy the next
        // case's checks.
        diagnostics_capture capture(2);
        kit::writer w;
        w.u8(c.n);
        for (size_t i = 0; i < c.words; i++) {
            w.u32(static_cast<uint32_t>(i));
        }
        // Preset to 99 so each case proves the reader sets the length, to 0 when it refuses.
        uint32_t length = 99;
        status_code status = 1;
        table_ptr t = read_table(w.data, 0, &length, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(length, c.length);
        if (c.status == STATUS_OK) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(get_list_length(t.get()), c.entries);
        } else {
            EXPECT_EQ(t, nullptr);
            EXPECT_TRUE(capture.contains("Reading of Section Table Section failed"));
        }
        // The odd-count warning appears only in the two rows whose count is odd and whose words
        // are all present.
        EXPECT_EQ(capture.contains("Section table length odd - ignoring last entry"), c.odd_warning);
    }
}

TEST(ApplicationId, ReadsIdAndName) {
    // Verbosity 4 lets the capture hold the debug lines as well as the warnings.
    diagnostics_capture capture(4);
    buffer_ptr b = make_buffer(kit::application_id(0x1000007F, "Word.app"));
    application_id_section *section = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(read_application_id_section(b.get(), 0, 0, &length, &section), STATUS_OK);
    application_ptr owned(section);
    EXPECT_EQ(section->id, 0x1000007Fu);
    EXPECT_STREQ(section->name, "Word.app");
    // 13 bytes: four for the id and nine for the eight-letter name, so the last byte is at 0x0c,
    // as the closing debug line shows.
    EXPECT_EQ(length, 13u);
    EXPECT_TRUE(capture.contains("0000000c => End of application id section (total length: 0000000d"));
    EXPECT_TRUE(capture.contains("00000000 --> Identifier: 1000007f"));
}

TEST(ApplicationId, ShortSectionsFail) {
    kit::bytes whole = kit::application_id(0x1000007F, "Word.app");
    // Every cut of a whole section, from no bytes to one byte short, must be refused.
    for (size_t size = 0; size < whole.size(); size++) {
        diagnostics_capture capture(2);
        buffer_ptr b = make_buffer(kit::bytes(whole.begin(), whole.begin() + size));
        // A non-null marker that the reader must replace with null, just as length must drop from
        // 99 to 0.
        application_id_section *section = reinterpret_cast<application_id_section *>(1);
        uint32_t length = 99;
        EXPECT_EQ(read_application_id_section(b.get(), 0, 0, &length, &section), STATUS_BAD_DATA);
        EXPECT_EQ(section, nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(capture.contains("Reading of Application ID Section failed"));
    }
    // Releasing a null section must have no effect.
    free_application_id_section(nullptr);
}

TEST(ApplicationId, CheckComparesTheIdExactlyAndTheNameWithoutCase) {
    const struct {
        uint32_t id;
        std::string name;
        status_code status;
        const char *shown;  // the name as the debug line shows it
    } cases[] = {
        {0x1000007F, "Word.app", STATUS_OK, nullptr},
        {0x1000007F, "word.app", STATUS_OK, nullptr},
        {0x1000007F, "WORD.APP", STATUS_OK, nullptr},
        {0x10000085, "Word.app", STATUS_BAD_DATA, "Word.app"},
        {0x1000007F, "Word.app2", STATUS_BAD_DATA, "Word.app2"},
        {0x1000007F, "Word.ap", STATUS_BAD_DATA, "Word.ap"},
        {0x1000007F, "Word.apq", STATUS_BAD_DATA, "Word.apq"},
        // Only letters fold: '.' and 0x0E differ in the case bit alone.
        {0x1000007F, "Word\x0e" "app", STATUS_BAD_DATA, "Word.app"},
        {0x1000007F, std::string("Word.app\0", 9), STATUS_BAD_DATA, "Word.app"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        diagnostics_capture capture(4);
        buffer_ptr b = make_buffer(kit::application_id(c.id, c.name));
        application_id_section *section = nullptr;
        // No length pointer is passed here; the read accepts null in its place.
        ASSERT_EQ(read_application_id_section(b.get(), 0, 0, nullptr, &section), STATUS_OK);
        application_ptr owned(section);
        // Drops the read's own debug lines, so what remains is only what the check writes.
        capture.lines.clear();
        // 0x30 is the offset the check prints in its warning.
        EXPECT_EQ(check_application_id(section, 0x1000007F, "Word.app", 4, 0x30), c.status);
        if (c.status != STATUS_OK) {
            // A mismatch in either field prints the warning, then both the ID line and the name
            // line.
            EXPECT_TRUE(capture.contains("WARNING (offset 00000030): Application ID section contains unexpected data"));
            EXPECT_TRUE(capture.contains("ID: 1000007f expected"));
            // For the name holding 0x0E and the name stored with a trailing zero byte, the line
            // shows Word.app, yet the check failed, so the comparison does not stop at a zero
            // byte.
            EXPECT_TRUE(capture.contains("----> Name: `Word.app' expected, `" + std::string(c.shown) + "' found"));
        } else {
            // A match writes nothing at all, even at verbosity 4.
            EXPECT_TRUE(capture.lines.empty());
        }
    }
}

TEST(ApplicationId, MismatchAtTheDefaultVerbosityShowsOnlyTheWarning) {
    diagnostics_capture capture(2);
    buffer_ptr b = make_buffer(kit::application_id(0x1000007F, "Sheet.app"));
    application_id_section *section = nullptr;
    ASSERT_EQ(read_application_id_section(b.get(), 0, 0, nullptr, &section), STATUS_OK);
    application_ptr owned(section);
    EXPECT_EQ(check_application_id(section, 0x1000007F, "Word.app", 4, 0x30), STATUS_BAD_DATA);
    // At verbosity 2 the ID and name detail lines are left out; only the warning line is recorded.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].text,
              "WARNING (offset 00000030): Application ID section contains unexpected data");
}

TEST(FileSections, WalkRecordsKnownSectionsAndWarnsOfOthers) {
    diagnostics_capture capture(4);
    // The table lists a known section, an id that no row knows, and the same known id twice.
    kit::bytes data = kit::section_table(
        {{0x10000089, 0x20}, {0x12345678, 0x30}, {0x10000105, 0x40}, {0x10000105, 0x50}});
    uint32_t length = 0;
    status_code status = 1;
    table_ptr t = read_table(data, 0, &length, &status);
    ASSERT_EQ(status, STATUS_OK);
    // Each known row starts with offset 0; the walk writes into it the offset of the table entry
    // with that id, and a 0 left in place means the section was not listed.
    known_section known[] = {{0x10000089, "Application ID", nullptr, 0},
                             {0x10000105, "Page Layout", nullptr, 0},
                             {0x10000106, "Text", nullptr, 0}};
    // Clears the table read's debug lines, so the warning list below holds only the walk's output.
    capture.lines.clear();
    // 0x70 is the offset the walk prints on each of its lines.
    EXPECT_EQ(walk_section_table(t.get(), 2, 0x70, known, 3), STATUS_OK);
    EXPECT_EQ(known[0].offset, 0x20u);
    EXPECT_EQ(known[1].offset, 0x50u);  // the later entry wins
    EXPECT_EQ(known[2].offset, 0u);
    EXPECT_TRUE(capture.contains("00000070 ====> Going to read entry 3"));
    EXPECT_TRUE(capture.contains("00000070 -----> Found the Page Layout section at 00000040"));
    // Only the unknown id warns; the repeated known id silently replaces the earlier offset.
    EXPECT_EQ(capture.warnings(), (std::vector<std::string>{
        "WARNING (offset 00000070): Found unknown section in the Section Table (ignoring)"}));
    EXPECT_TRUE(capture.contains("00000070 -----> Section ID 12345678, offset 00000030"));

    // require_section passes and reports the offset when the recorded offset is non-zero, and
    // refuses with a warning when it is still 0, as it is for Text here.
    EXPECT_EQ(require_section(2, 0x70, known[1].offset, "Page layout", "Page layout"), STATUS_OK);
    EXPECT_TRUE(capture.contains("00000070 ====> Looking for the Page layout section"));
    EXPECT_TRUE(capture.contains("00000070 ----> Page layout section at offset 00000050"));
    EXPECT_EQ(require_section(2, 0x70, known[2].offset, "Text", "Text"), STATUS_BAD_DATA);
    EXPECT_TRUE(capture.contains("WARNING (offset 00000070): Text section not found in the section table"));
}

TEST(FileSections, RefusedSectionStopsTheWalk) {
    diagnostics_capture capture(4);
    kit::bytes data = kit::section_table({{0x100000CD, 0x20}, {0x10000089, 0x30}});
    uint32_t length = 0;
    status_code status = 1;
    table_ptr t = read_table(data, 0, &length, &status);
    // A row with a non-null message refuses its section: the walk stops at the first entry and
    // returns STATUS_BAD_DATA, so the Application ID entry after it is never recorded.
    known_section known[] = {
        {0x100000CD, "Password", "Password section found - can't read encrypted data", 0},
        {0x10000089, "Application ID", nullptr, 0}};
    EXPECT_EQ(walk_section_table(t.get(), 0, 0, known, 2), STATUS_BAD_DATA);
    EXPECT_EQ(known[1].offset, 0u);  // not looked at
    EXPECT_TRUE(capture.contains("Found the Password section at 00000020"));
    EXPECT_TRUE(capture.contains("Password section found - can't read encrypted data"));
}
