// The reading cursor and the reader frame: field readers step past what they
// read and report at the field, a failed read leaves the cursor and the
// destination alone, the frame ends a reader the one way on success and on
// failure, and a printable copy is made only for a debug line shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parser_support.h"
#include "common/reader_support.h"
#include "trace_support.h"

namespace {

// The record the test reader fills: one byte, then one four-byte long.
struct pair_record {
    uint8_t first;
    uint32_t second;
};

// Counts releases of non-null records, so a test can see that a failing reader frees what it made
// exactly once.
int released_pairs = 0;

void free_pair_record(pair_record *record) {
    if (record) released_pairs++;
    delete record;
}

// The three texts the frame prints: on entry, at the end with the total length, and as the warning
// when the reader fails.
constexpr reader_texts pair_texts = {"Going to read a pair", "End of pair (total length: %08x)",
                                     "Reading of Pair failed"};

// A reader written the way the section readers are: a byte and a long.
status_code read_pair(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      pair_record **result) {
    // The record comes from new (std::nothrow), so it may be null, and read_record then fails with
    // STATUS_NO_MEMORY without running the body; the body reads the byte and then the long, and
    // RETURN_IF_FAILED hands the first failure back to the frame.
    return read_record(b, level, offset, pair_texts, new (std::nothrow) pair_record{},
                       free_pair_record, length, result,
                       [](pair_record *r, reader_cursor &c) -> status_code {
                           cursor_progress(c, "Going to read the first");
                           RETURN_IF_FAILED(next_byte(c, &r->first));
                           cursor_debug(c, "First: %02x", r->first);
                           cursor_progress(c, "Going to read the second");
                           RETURN_IF_FAILED(next_long(c, &r->second));
                           cursor_debug(c, "Second: %08x", r->second);
                           return STATUS_OK;
                       });
}

}  // namespace

TEST(ReaderCursor, FieldReadersStepPastTheirFieldAndReportAtIt) {
    // A byte, a word, a long, a bool, a size of 2 points, a length of one
    // inch and a string "ab", at offset 1 after one byte that is not read.
    buffer_ptr b = make_buffer({0xee, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01, 40, 0, 0, 0,
                                0xa0, 0x05, 0, 0, 0x0a, 'a', 'b'});
    diagnostics_capture capture;
    // Level 1, offset 1: the cursor works two levels deeper than the level it is given, at 3,
    // which shows as the three-character arrows of its lines below.
    reader_cursor c = open_cursor(b.get(), 1, 1);
    EXPECT_EQ(c.level, 3);
    uint8_t byte = 0;
    uint16_t word = 0;
    uint32_t value = 0;
    uint8_t flag = 0;
    float size = 0, length = 0;
    char *text = nullptr;
    struct step {
        status_code status;
        uint32_t field;
        uint32_t position;
    };
    std::vector<step> steps;
    // Takes field and position after each read: field is where the field just read began, position
    // where the next one starts.
    auto record = [&](status_code status) { steps.push_back({status, c.field, c.position}); };
    record(next_byte(c, &byte));
    record(next_word(c, &word));
    record(next_long(c, &value));
    record(next_bool(c, &flag));
    record(next_size(c, &size));
    record(next_length(c, &length));
    record(next_string(c, &text));
    // From offset 1 the byte ends at 2, the word at 4, the long at 8, the bool at 9, the size and
    // the length take four bytes each, to 13 and 17, and the string three, a prefix and its two
    // characters, to 20.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 2},  {2, 4},   {4, 8},
                                                                  {8, 9},  {9, 13}, {13, 17},
                                                                  {17, 20}};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); i++) {
        EXPECT_EQ(steps[i].status, STATUS_OK) << "step " << i;
        EXPECT_EQ(steps[i].field, expected[i].first) << "step " << i;
        EXPECT_EQ(steps[i].position, expected[i].second) << "step " << i;
    }
    EXPECT_EQ(byte, 0x11);
    // Values are read low byte first: 0x22 then 0x33 give the word 0x3322.
    EXPECT_EQ(word, 0x3322);
    EXPECT_EQ(value, 0x77665544u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(size, 2.0f);
    EXPECT_NEAR(length, 2.54f, 1e-4);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    free(text);
    // From offset 1 to 20 the cursor consumed 19 bytes, all but the skipped first.
    EXPECT_EQ(cursor_consumed(c), 19u);
    EXPECT_EQ(c.status, STATUS_OK);

    capture.lines.clear();
    cursor_progress(c, "Going to read %s", "more");
    cursor_debug(c, "Value: %d", 7);
    cursor_warning(c, "Odd value (ignored)");
    // Progress lines stand at the position, 0x14, where the next field would start; debug lines
    // and warnings stand at the last field read, the string at 0x11.
    EXPECT_EQ(
        trace_lines(capture),
        (std::vector<std::string>{"00000014 ===> Going to read more", "00000011 ---> Value: 7",
                                  "WARNING (offset 00000011): Odd value (ignored)"}));
}

TEST(ReaderCursor, AFailedReadKeepsThePositionTheStatusAndTheDestination) {
    buffer_ptr b = make_buffer({0x01, 0x02, 0x03});
    diagnostics_capture capture(MESSAGE_WARNING);
    reader_cursor c = open_cursor(b.get(), 0, 0);
    uint8_t byte = 0;
    ASSERT_EQ(next_byte(c, &byte), STATUS_OK);
    uint32_t value = 0xdeadbeef;
    // The long needs four bytes from offset 1, but only two remain, so it fails without moving the
    // cursor or writing the value.
    EXPECT_EQ(next_long(c, &value), STATUS_BAD_DATA);
    EXPECT_EQ(value, 0xdeadbeefu);
    EXPECT_EQ(c.position, 1u);
    // field still marks the byte, the last field read.
    EXPECT_EQ(c.field, 0u);
    // The failed status stays on the cursor after the call returns.
    EXPECT_EQ(c.status, STATUS_BAD_DATA);
    EXPECT_EQ(warning_texts(capture),
              std::vector<std::string>{"Trying long read past the end of the file"});
    // A nested reader that fails leaves the cursor where it was as well.
    pair_record *pair = nullptr;
    // Cleared so that the status afterwards comes from the nested reader alone.
    c.status = STATUS_OK;
    // read_pair at offset 1 reads 0x02, then finds only one byte left for its long.
    EXPECT_EQ(next_part(c, read_pair, &pair), STATUS_BAD_DATA);
    EXPECT_EQ(pair, nullptr);
    EXPECT_EQ(c.position, 1u);
    EXPECT_EQ(c.status, STATUS_BAD_DATA);
}

TEST(ReaderFrame, SuccessHandsOverTheRecordAfterTheEndReport) {
    buffer_ptr b = make_buffer({0xff, 0x07, 0x04, 0x03, 0x02, 0x01, 0xff});
    diagnostics_capture capture;
    pair_record *pair = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(read_pair(b.get(), 1, 1, &length, &pair), STATUS_OK);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first, 0x07);
    // 04 03 02 01 read low byte first gives 0x01020304.
    EXPECT_EQ(pair->second, 0x01020304u);
    EXPECT_EQ(length, 5u);
    // The end line stands at the reader's last byte, 1 + 5 - 1 = 5, and the frame lines are one
    // level shallower than the cursor's.
    EXPECT_EQ(trace_lines(capture), (std::vector<std::string>{
                                        "00000001 ==> Going to read a pair",
                                        "00000001 ===> Going to read the first",
                                        "00000001 ---> First: 07",
                                        "00000002 ===> Going to read the second",
                                        "00000002 ---> Second: 01020304",
                                        "00000005 ==> End of pair (total length: 00000005)",
                                    }));
    free_pair_record(pair);
    // A nested reader steps its caller's cursor past its consumed length.
    reader_cursor c = open_cursor(b.get(), 0, 1);
    ASSERT_EQ(next_part(c, read_pair, &pair), STATUS_OK);
    EXPECT_EQ(c.field, 1u);
    EXPECT_EQ(c.position, 6u);
    free_pair_record(pair);
}

TEST(ReaderFrame, FailureReleasesTheRecordWarnsAndGivesNothing) {
    buffer_ptr b = make_buffer({0x07, 0x04, 0x03});
    diagnostics_capture capture(MESSAGE_WARNING);
    released_pairs = 0;
    pair_record stale{};
    // Points at a local record so the test sees the frame overwrite it with null on failure.
    pair_record *pair = &stale;  // the reader leaves none here
    uint32_t length = 99;
    EXPECT_EQ(read_pair(b.get(), 0, 0, &length, &pair), STATUS_BAD_DATA);
    EXPECT_EQ(pair, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(released_pairs, 1);
    // The read past the end is warned at the long's field, offset 1; the frame's own failure at
    // the reader's start, offset 0.
    EXPECT_EQ(trace_lines(capture),
              (std::vector<std::string>{
                  "WARNING (offset 00000001): Trying long read past the end of the file",
                  "WARNING (offset 00000000): Reading of Pair failed"}));
    // A record that could not be had fails with STATUS_NO_MEMORY.
    capture.lines.clear();
    bool body_ran = false;
    // A null record stands for a failed allocation: the frame fails before the body runs and warns
    // only with its failure text.
    EXPECT_EQ(read_record(b.get(), 0, 2, pair_texts, static_cast<pair_record *>(nullptr),
                          free_pair_record, &length, &pair,
                          [&](pair_record *, reader_cursor &) {
                              body_ran = true;
                              return STATUS_OK;
                          }),
              STATUS_NO_MEMORY);
    EXPECT_FALSE(body_ran);
    EXPECT_EQ(pair, nullptr);
    EXPECT_EQ(warning_texts(capture), std::vector<std::string>{"Reading of Pair failed"});
}

TEST(ReaderFrame, AReaderIntoItsCallersRecordEndsTheSameWay) {
    buffer_ptr b = make_buffer({0x05, 0x06});
    const reader_texts texts = {"Going to read the values", "End of values (total length: %08x)",
                                "Reading of Values failed"};
    struct case_ {
        int bytes;  // read by the body
        status_code status;
        uint32_t length;
        const char *last_line;
    } const cases[] = {
        {2, STATUS_OK, 2, "00000001 => End of values (total length: 00000002)"},
        {3, STATUS_BAD_DATA, 0, "WARNING (offset 00000000): Reading of Values failed"},
    };
    for (const case_ &k : cases) {
        diagnostics_capture capture(MESSAGE_PROGRESS);
        uint32_t length = 99;
        std::vector<uint8_t> values;
        // read_into has no record of its own: the body writes into the caller's state, and the
        // frame prints and ends as read_record does.
        status_code status =
            read_into(b.get(), 0, 0, texts, &length, [&](reader_cursor &c) -> status_code {
                for (int i = 0; i < k.bytes; i++) {
                    uint8_t value = 0;
                    RETURN_IF_FAILED(next_byte(c, &value));
                    values.push_back(value);
                }
                return STATUS_OK;
            });
        EXPECT_EQ(status, k.status) << k.bytes;
        EXPECT_EQ(length, k.length) << k.bytes;
        // Both cases keep 5 and 6: what the body stored before a failure is not taken back.
        EXPECT_EQ(values, (std::vector<uint8_t>{5, 6}));
        ASSERT_FALSE(capture.lines.empty());
        // On success the end line stands at offset 1, 0 + 2 - 1; on failure the last line is the
        // frame's warning at the start.
        EXPECT_EQ(capture.lines.back().text, k.last_line);
    }
}

TEST(ReaderFrame, APrintableCopyIsMadeOnlyForADebugLineShown) {
    for (int level : {MESSAGE_PROGRESS, MESSAGE_DEBUG}) {
        diagnostics_capture capture(level);
        std::string shown = "(not called)";
        EXPECT_EQ(report_printable("a\x01\xe9z", [&](const char *copy) { shown = copy; }),
                  STATUS_OK);
        // Only at debug level is the callback called, with 0x01 and 0xe9 each shown as a dot; at
        // progress level it is never called, yet the status is still STATUS_OK.
        EXPECT_EQ(shown, level == MESSAGE_DEBUG ? "a..z" : "(not called)");
    }
}
