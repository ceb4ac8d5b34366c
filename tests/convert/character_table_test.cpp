// Text through the writers' character tables: the blocks that let a table
// test sixteen bytes at once hold every byte it changes, the text loops give
// what writing each byte's entry one by one gives (with the HTML 4.0 blank
// rule, across pieces too), and pieces put straight into a stream's buffer
// keep their order with the stream's own writes whatever its buffering.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ascii_writer.h"
#include "character_table.h"
#include "html3_writer.h"
#include "html4_writer.h"
#include "latex_writer.h"
#include "output_bytes.h"
#include "rtf_writer.h"
#include "stream_text.h"

namespace {

const std::vector<std::pair<const char *, const character_table *>> &writer_tables() {
    static const std::vector<std::pair<const char *, const character_table *>> tables = {
        {"ASCII", &ascii_character_table}, {"HTML3", &html3_character_table},
        {"HTML4", &html4_character_table}, {"LaTeX", &latex_character_table},
        {"RTF", &rtf_character_table}};
    return tables;
}

bool in_a_block(const unchanged_byte_set &set, int byte) {
    for (int k = 0; k < 4; k++)
        if (static_cast<uint8_t>(byte - set.block_starts[k]) < set.block_lengths[k]) return true;
    return false;
}

// Each byte's entry, a blank after a blank as blank_text when there is one.
std::string one_by_one(const character_table &table, const std::string &text, int &blank_state,
                       const char *blank_text) {
    std::string out;
    for (unsigned char byte : text) {
        if (blank_text != nullptr && byte == ' ' && blank_state != 0)
            out += blank_text;
        else
            out += table[byte];
        blank_state = byte == ' ';
    }
    return out;
}

}  // namespace

TEST(CharacterTable, TheBlocksOfEveryWriterTableHoldEveryByteItChangesButNoBlankOrLetter) {
    for (const auto &[name, table] : writer_tables()) {
        const unchanged_byte_set &set = table->unchanged_set;
        ASSERT_TRUE(set.described) << name;
        for (int byte = 0; byte < 256; byte++) {
            if (!table->unchanged[byte]) {
                EXPECT_TRUE(in_a_block(set, byte)) << name << " " << byte;
            }
            const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            if (byte == ' ' || letter) {
                EXPECT_FALSE(in_a_block(set, byte)) << name << " " << byte;
            }
        }
    }
    // A table that changes a letter is looked up byte by byte only.
    constexpr character_table no_e = make_character_table(
        [](int byte) { return byte == 'e' ? "E" : unchanged_byte(byte); });
    EXPECT_FALSE(no_e.unchanged_set.described);
}

namespace {

// One test a table: three thousand texts a blank rule through each take
// seconds in an instrumented build, and on a busy machine several times that.
class TextLoopsOfEveryWriterTable
    : public testing::TestWithParam<std::pair<const char *, const character_table *>> {};

std::string table_name(
    const testing::TestParamInfo<std::pair<const char *, const character_table *>> &info) {
    return info.param.first;
}

}  // namespace

// Texts of prose with every byte value among them, double blanks and the
// bytes a block holds though the table passes them (tab, "=", "#"), cut
// into pieces of every length around sixteen, written one piece after the
// other with the blank state carried from piece to piece.
TEST_P(TextLoopsOfEveryWriterTable, AgreeWithWritingEachByteOnItsOwn) {
    std::mt19937 random(7);
    const std::string prose = "the quince orchard, seed and jelly: better than frost";
    const char *name = GetParam().first;
    const character_table *table = GetParam().second;
    for (const char *blank_text : {static_cast<const char *>(nullptr), "&nbsp;"}) {
        for (int round = 0; round < 3000; round++) {
            std::string text;
            const size_t length = random() % 90;
            for (size_t i = 0; i < length; i++) {
                const unsigned pick = random() % 100;
                if (pick < 70)
                    text += prose[random() % prose.size()];
                else if (pick < 85)
                    text += ' ';
                else if (pick < 90)
                    text += "\t=#"[random() % 3];
                else
                    text += static_cast<char>(random() % 256);
            }
            std::vector<std::string> pieces;
            for (size_t at = 0; at < text.size();) {
                const size_t n = std::min<size_t>(text.size() - at, random() % 40);
                pieces.push_back(text.substr(at, n));
                at += n;
            }
            int expected_state = static_cast<int>(random() % 2);
            int state = expected_state;
            std::string expected;
            for (const std::string &piece : pieces)
                expected += one_by_one(*table, piece, expected_state, blank_text);
            const std::string written = written_to_stream([&](FILE *out) {
                for (const std::string &piece : pieces) {
                    if (blank_text != nullptr)
                        write_table_text_with_blanks(out, *table, piece.data(), piece.size(),
                                                     &state, blank_text);
                    else
                        write_table_text(out, *table, piece.data(), piece.size());
                }
            });
            ASSERT_EQ(written, expected) << name << " text \"" << text << "\"";
            if (blank_text != nullptr) {
                ASSERT_EQ(state, expected_state) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CharacterTable, TextLoopsOfEveryWriterTable,
                         testing::ValuesIn(writer_tables()), table_name);

namespace {

constexpr const char *escaping_less(int byte) {
    return byte == '<' ? "&lt;" : byte < 32 ? "" : unchanged_byte(byte);
}
constexpr const char *escaping_greater(int byte) {
    return byte == '>' ? "&gt;" : byte < 32 ? "" : unchanged_byte(byte);
}

// Writes text through a table made here, on the stack: two calls in turn
// make their tables in one place.
template <typename Entry>
__attribute__((noinline)) std::string through_table_made_here(Entry entry, const std::string &text) {
    const character_table table = make_character_table(entry);
    return written_to_stream(
        [&](FILE *out) { write_table_text(out, table, text.data(), text.size()); });
}

}  // namespace

// Tables of other bytes to change, made one after the other where the first
// was, each change their own bytes, sixteen at a time too.
TEST(CharacterTable, TablesMadeInOnePlaceOneAfterTheOtherEachChangeTheirOwnBytes) {
    const std::string text = "0123456789abcdef0123456789abc>de<0123456789abcdef";
    EXPECT_EQ(through_table_made_here(escaping_less, text),
              "0123456789abcdef0123456789abc>de&lt;0123456789abcdef");
    EXPECT_EQ(through_table_made_here(escaping_greater, text),
              "0123456789abcdef0123456789abc&gt;de<0123456789abcdef");
    EXPECT_EQ(through_table_made_here(escaping_less, text),
              "0123456789abcdef0123456789abc>de&lt;0123456789abcdef");
}

namespace {

// One block of changed bytes (the control bytes), and four.
constexpr const char *dropping_controls(int byte) {
    return byte < 32 ? "" : unchanged_byte(byte);
}
constexpr const char *escaping_four(int byte) {
    switch (byte) {
    case '!': return "&excl;";
    case '#': return "&num;";
    case '<': return "&lt;";
    case '~': return "&tilde;";
    default: return byte < 32 ? "" : unchanged_byte(byte);
    }
}

}  // namespace

// A table made where one of another count of blocks lay is tested against
// all of its own blocks.
TEST(CharacterTable, TablesOfOtherCountsOfBlocksMadeInOnePlaceEachChangeTheirOwnBytes) {
    const std::string text = "0123456789abcdef0123456789abc<d!e#0123456789abcde~0123456789abcdef";
    const std::string escaped =
        "0123456789abcdef0123456789abc&lt;d&excl;e&num;0123456789abcde&tilde;0123456789abcdef";
    EXPECT_EQ(through_table_made_here(dropping_controls, text), text);
    EXPECT_EQ(through_table_made_here(escaping_four, text), escaped);
    EXPECT_EQ(through_table_made_here(dropping_controls, text), text);
    EXPECT_EQ(through_table_made_here(escaping_four, text), escaped);
}

TEST(OutputBytes, PiecesKeepTheirOrderWithTheStreamsOwnWritesAtEveryBuffering) {
    for (int mode : {_IOFBF, _IOLBF, _IONBF}) {
        FILE *out = tmpfile();
        ASSERT_NE(out, nullptr);
        char block[16];
        ASSERT_EQ(setvbuf(out, mode == _IONBF ? nullptr : block, mode, sizeof block), 0);
        std::string expected;
        for (int i = 0; i < 200; i++) {
            const std::string piece(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
            put_bytes(out, piece.data(), piece.size());
            put_text(out, "<P>\n");
            put_char(out, '#');
            fputs("--", out);
            expected += piece + "<P>\n#--";
        }
        put_bytes(out, "", 0);
        fflush(out);
        rewind(out);
        std::string read_back;
        for (int c = getc(out); c != EOF; c = getc(out)) read_back += static_cast<char>(c);
        fclose(out);
        EXPECT_EQ(read_back, expected) << "buffering " << mode;
    }
}
