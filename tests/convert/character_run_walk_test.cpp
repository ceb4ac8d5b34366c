// The character-run walk and the character tables it writes through: the
// order of layout changes around a paragraph's runs, the text between them,
// runs that reach or state more than the text (and those that cover none
// of it, as the flags say), the writer's flag bit, the writer's state and
// the closing change; and table text written in chunks without loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "character_run_walk.h"
#include "character_table.h"

namespace {

// Letters in capitals, everything else dropped; byte 0 is empty as in every table.
constexpr const char *capital_entry(int byte) {
    if (byte >= 'a' && byte <= 'z') {
        constexpr const char *capitals[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                            "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                            "S", "T", "U", "V", "W", "X", "Y", "Z"};
        return capitals[byte - 'a'];
    }
    if (byte == '-') return "--";
    if (byte == ' ') return unchanged_byte(byte);
    return "";
}
constexpr character_table capitals = make_character_table(capital_entry);

// Each change is written as [from>to flags], layouts named by their font
// size; a change to a bold layout sets the writer's bit.
void record_change(FILE *out, const character_layout *from, const character_layout *to,
                   int *flags, void * /*state*/) {
    fprintf(out, "[%g>%g %d]", static_cast<double>(from->font_size),
            static_cast<double>(to->font_size), *flags);
    if (to->bold) *flags |= RUN_FLAG_WRITER;
}
constexpr run_writer recording = {&capitals, record_change};

// A paragraph whose base character layout has size 1 and whose runs have
// the given lengths and sizes (size 3 is bold).
struct walked_paragraph {
    paragraph p{};
    walked_paragraph(const char *text, std::vector<std::pair<uint32_t, float>> runs) {
        p.text = strdup(text);
        p.length = static_cast<uint32_t>(strlen(text));
        complete_paragraph(&p);
        p.base_character->font_size = 1;
        for (const auto &[length, size] : runs) {
            in_line_layout run{new_default_character_layout(), length};
            run.layout->font_size = size;
            run.layout->bold = size == 3;
            add_list_element(p.in_lines, &run);
        }
    }
    ~walked_paragraph() { free_paragraph_contents(&p); }
    walked_paragraph(const walked_paragraph &) = delete;
    walked_paragraph &operator=(const walked_paragraph &) = delete;
};

// The walk of a writer from a base layout of size 0, with or without its
// closing change.
std::string walk_with(const run_writer &writer, const paragraph &p, bool close) {
    character_layout *base = new_default_character_layout();
    base->font_size = 0;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    character_run_walk run = start_character_runs(out, writer, base);
    write_character_runs(&run, &p);
    if (close) close_character_runs(&run, base);
    fclose(out);
    std::string result(text, size);
    free(text);
    free_character_layout(base);
    return result;
}

std::string walk(const walked_paragraph &w, bool close) {
    return walk_with(recording, w.p, close);
}

}  // namespace

TEST(CharacterRunWalk, ChangesComeBeforeTheTextTheyApplyTo) {
    const struct {
        const char *what;
        const char *text;
        std::vector<std::pair<uint32_t, float>> runs;
        std::string walked;
    } cases[] = {
        // Without runs the change to the base character layout comes twice:
        // once for the paragraph, once for the text that no run covers.
        {"no runs: the base character layout", "ab", {}, "[0>1 0][1>1 0]AB[1>0 2]"},
        {"no runs, empty text", "", {}, "[0>1 0][1>0 2]"},
        {"runs reaching the terminating zero", "abcd", {{2, 2}, {3, 4}},
         "[0>2 0]AB[2>4 0]CD[4>0 2]"},
        {"runs short of the text: the rest in the base layout", "abcd", {{1, 2}, {1, 4}},
         "[0>2 0]A[2>4 0]B[4>1 0]CD[1>0 2]"},
        {"runs covering exactly the text", "abcd", {{4, 2}}, "[0>2 0]ABCD[2>0 2]"},
        // The change to a run that covers no text says so in the flags.
        {"runs stating more than the text stop at its end", "ab", {{1, 2}, {900, 4}, {7, 5}},
         "[0>2 0]A[2>4 0]B[4>5 4][5>0 2]"},
        {"a run of no characters still changes", "ab", {{0, 2}, {3, 4}},
         "[0>2 4][2>4 0]AB[4>0 2]"},
        {"a last run over the terminating zero only", "ab", {{2, 2}, {1, 4}},
         "[0>2 0]AB[2>4 4][4>0 2]"},
        {"the writer's bit stays for the rest of the paragraph", "abc", {{1, 3}, {1, 2}, {2, 4}},
         "[0>3 0]A[3>2 1]B[2>4 1]C[4>0 3]"},
        {"text through the table", "a-b!c", {}, "[0>1 0][1>1 0]A--BC[1>0 2]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        walked_paragraph w(c.text, c.runs);
        EXPECT_EQ(walk(w, true), c.walked);
    }
}

TEST(CharacterRunWalk, WithoutTheClosingChangeTheWalkEndsAfterTheText) {
    walked_paragraph w("abc", {{1, 2}});
    EXPECT_EQ(walk(w, false), "[0>2 0]A[2>1 0]BC");
}

TEST(CharacterRunWalk, AWriterThatOpensSomethingFirstSetsItsBitBeforeTheRuns) {
    walked_paragraph w("ab", {});
    character_layout *base = new_default_character_layout();
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    character_run_walk run = start_character_runs(out, recording, w.p.base_character);
    run.flags |= RUN_FLAG_WRITER;
    write_character_runs(&run, &w.p);
    close_character_runs(&run, base);
    fclose(out);
    EXPECT_EQ(std::string(text, size), "[1>1 1][1>1 1]AB[1>10 3]");
    free(text);
    free_character_layout(base);
}

namespace {

// A writer whose routines keep what they saw in its state: the changes as
// their target sizes, and the text as it came.
struct seen_by_writer {
    std::string changes;
    std::string text;
};

void note_change(FILE * /*out*/, const character_layout * /*from*/, const character_layout *to,
                 int * /*flags*/, void *state) {
    static_cast<seen_by_writer *>(state)->changes += std::to_string(static_cast<int>(to->font_size));
}

void note_text(FILE * /*out*/, const character_table & /*table*/, const char *bytes, size_t count,
               void *state) {
    static_cast<seen_by_writer *>(state)->text.append(bytes, count);
}
constexpr run_writer noting = {&capitals, note_change, note_text};

}  // namespace

TEST(CharacterRunWalk, TheWritersStateReachesBothRoutines) {
    walked_paragraph w("abcd", {{1, 2}, {2, 4}});
    character_layout *base = new_default_character_layout();
    seen_by_writer seen;
    character_run_walk run = start_character_runs(stdout, noting, base, &seen);
    write_character_runs(&run, &w.p);
    close_character_runs(&run, base);
    EXPECT_EQ(seen.changes, "24110");
    EXPECT_EQ(seen.text, "abcd");  // the bytes themselves: the text routine owns the table
    free_character_layout(base);
}

namespace {

// A writer that lets the walk join runs of one layout record: each change
// as in record_change, each piece of text in parentheses, so that the
// pieces show.
void record_piece(FILE *out, const character_table &table, const char *bytes, size_t count,
                  void * /*state*/) {
    fputc('(', out);
    write_table_text(out, table, bytes, count);
    fputc(')', out);
}
constexpr run_writer joining = {&capitals, record_change, record_piece, true};
constexpr run_writer not_joining = {&capitals, record_change, record_piece};

// A paragraph whose runs take the layouts named by their sizes: runs of one
// name share one record, and name 1 is the paragraph's own layout; a name
// in capitals (a size of 10 and more) is a record of its own of that size
// less 10, equal in value to the one of the small name but another record.
struct shared_paragraph {
    paragraph p{};
    std::vector<character_layout *> made;
    shared_paragraph(const char *text, std::vector<std::pair<uint32_t, int>> runs) {
        p.text = strdup(text);
        p.length = static_cast<uint32_t>(strlen(text));
        complete_paragraph(&p);
        p.base_character->font_size = 1;
        for (const auto &[length, name] : runs) {
            in_line_layout run{nullptr, length};
            if (name == 1) {
                run.layout = share_character_layout(p.base_character);
            } else {
                character_layout *&record = layout_named(name);
                run.layout = share_character_layout(record);
            }
            add_list_element(p.in_lines, &run);
        }
    }
    character_layout *&layout_named(int name) {
        for (character_layout *&l : made)
            if (static_cast<int>(l->font_size) + (l->strikethrough ? 10 : 0) == name) return l;
        character_layout *l = new_default_character_layout();
        l->font_size = static_cast<float>(name % 10);
        l->strikethrough = name >= 10;  // another record, and a field the recording does not show
        made.push_back(l);
        return made.back();
    }
    ~shared_paragraph() {
        free_paragraph_contents(&p);
        for (character_layout *l : made) free_character_layout(l);
    }
    shared_paragraph(const shared_paragraph &) = delete;
    shared_paragraph &operator=(const shared_paragraph &) = delete;
};

}  // namespace

// A writer that joins runs gets a run whose layout record is the one of the
// run before without a change, its text in one piece with the text before;
// a record of equal value is still a change, and so is the first run.
TEST(CharacterRunWalk, RunsOfOneLayoutRecordAreWrittenAsOne) {
    const struct {
        const char *what;
        const char *text;
        std::vector<std::pair<uint32_t, int>> runs;
        std::string joined;
        std::string apart;  // the same paragraph for a writer that does not join
    } cases[] = {
        {"two runs of one record", "abcdef", {{2, 2}, {3, 2}, {1, 4}},
         "[0>2 0](ABCDE)[2>4 0](F)[4>0 2]",
         "[0>2 0](AB)[2>2 0](CDE)[2>4 0](F)[4>0 2]"},
        {"a record of equal value is another layout", "abcd", {{2, 2}, {2, 12}},
         "[0>2 0](AB)[2>2 0](CD)[2>0 2]", "[0>2 0](AB)[2>2 0](CD)[2>0 2]"},
        {"a run of no characters between runs of one record", "abcd", {{2, 2}, {0, 4}, {2, 2}},
         "[0>2 0](AB)[2>4 4][4>2 0](CD)[2>0 2]", "[0>2 0](AB)[2>4 4]()[4>2 0](CD)[2>0 2]"},
        {"runs of no characters of the record before", "ab", {{0, 2}, {0, 2}, {2, 2}},
         "[0>2 4](AB)[2>0 2]", "[0>2 4]()[2>2 4]()[2>2 0](AB)[2>0 2]"},
        {"the text past the runs in the paragraph's own layout, after a run of it", "abcd", {{2, 1}},
         "[0>1 0](ABCD)[1>0 2]", "[0>1 0](AB)[1>1 0](CD)[1>0 2]"},
        {"the text past the runs after a run of another layout", "abcd", {{2, 2}},
         "[0>2 0](AB)[2>1 0](CD)[1>0 2]", "[0>2 0](AB)[2>1 0](CD)[1>0 2]"},
        {"no runs: one change and one piece", "ab", {}, "[0>1 0](AB)[1>0 2]",
         "[0>1 0][1>1 0](AB)[1>0 2]"},
        {"no runs and no text: no piece", "", {}, "[0>1 0][1>0 2]", "[0>1 0][1>0 2]"},
        {"runs stating more than the text", "abc", {{2, 2}, {900, 2}, {5, 4}},
         "[0>2 0](ABC)[2>4 4][4>0 2]", "[0>2 0](AB)[2>2 0](C)[2>4 4]()[4>0 2]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shared_paragraph w(c.text, c.runs);
        EXPECT_EQ(walk_with(joining, w.p, true), c.joined);
        EXPECT_EQ(walk_with(not_joining, w.p, true), c.apart);
    }
}

TEST(CharacterTable, EntriesAndLengthsComeFromTheEntryRoutine) {
    EXPECT_STREQ(capitals['q'], "Q");
    EXPECT_STREQ(capitals[0], "");
    EXPECT_STREQ(capitals[255], "");
    EXPECT_EQ(capitals.lengths['-'], 2);
    EXPECT_EQ(capitals.lengths[0], 0);
    EXPECT_STREQ(unchanged_byte(0xe9), "\xe9");
    EXPECT_STREQ(unchanged_byte(' '), " ");
}

TEST(CharacterTable, LongTextIsWrittenWholeAcrossChunks) {
    // Entries of two characters, so the output crosses the chunk size at an
    // odd byte and many times.
    std::string input(10001, '-');
    input[5000] = 'z';
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    write_table_text(out, capitals, input.data(), input.size());
    fclose(out);
    std::string expected = std::string(10000, '-') + std::string(10000, '-');
    expected.insert(10000, "Z");
    EXPECT_EQ(std::string(text, size), expected);
    free(text);
}

TEST(CharacterTable, RunsThatPassUnchangedAndChangedBytesKeepTheirOrder) {
    // Runs of blanks (passed unchanged) of every length around eight, and
    // long ones that go to the stream directly, with a changed byte at the
    // start, inside, at the end or beside another; each text is written
    // after a short one, so that a long run follows bytes still collected.
    std::vector<std::string> texts;
    for (size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 511u, 512u, 513u, 5000u}) {
        for (size_t at : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, n / 2, n - 1}) {
            if (at >= n) continue;
            std::string text(n, ' ');
            text[at] = 'q';
            if (at + 1 < n) text[at + 1] = '-';
            texts.push_back(text);
        }
        texts.push_back(std::string(n, ' '));
    }
    char *written = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&written, &size);
    std::string expected;
    for (const std::string &text : texts) {
        for (const std::string &piece : {std::string("ab "), text}) {
            write_table_text(out, capitals, piece.data(), piece.size());
            for (char byte : piece) expected += capital_entry(static_cast<uint8_t>(byte));
        }
    }
    fclose(out);
    EXPECT_EQ(std::string(written, size), expected);
    free(written);
}
