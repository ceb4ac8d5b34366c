// The Text section reader: paragraphs split at 0x06, the last line without
// one, empty paragraphs, neutral layouts, failures at the end of the file and
// a text of megabytes copied out of a mapped file, and texts left in the
// input for a caller that reads them from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/encodings.h"
#include "common/parse_needs.h"
#include "kit_word.h"
#include "text/paragraph.h"
#include "parser_support.h"
#include "text/text_section.h"
#include "temp_files.h"
#include "trace_support.h"

TEST(TextSection, SplitsTheTextIntoParagraphs) {
    struct text_case {
        std::string text;
        std::vector<std::string> paragraphs;
        std::vector<std::string> warnings;
    };
    text_case cases[] = {
        {"", {}, {}},
        {"ab\x06" "c\x06", {"ab", "c"}, {}},
        {"ab\x06" "c", {"ab", "c"}, {"Last line does not end on EOL (1 characters left)"}},
        {"\x06\x06", {"", ""}, {}},
        {"\x06", {""}, {}},
        {"abc", {"abc"}, {"Last line does not end on EOL (3 characters left)"}},
        {std::string("a\0b\x06", 4), {"a"}, {}},
        // Zero bytes in some paragraphs but not in the ones between, and in
        // the last line.
        {std::string("\0a\x06" "bc\x06" "d\0\0e\x06" "fg\x06" "h\0", 16),
         {"", "bc", "d", "fg", "h"},
         {"Last line does not end on EOL (2 characters left)"}},
    };
    for (const text_case &c : cases) {
        kit::writer w;
        w.x_indicator(static_cast<uint32_t>(c.text.size())).raw(kit::bytes(c.text.begin(), c.text.end()));
        buffer_ptr b = make_buffer(w.data);
        diagnostics_capture capture;
        list *paragraphs = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_text_section(b.get(), 0, 0, &length, &paragraphs), STATUS_OK) << c.text;
        EXPECT_EQ(length, w.data.size());
        EXPECT_EQ(warning_texts(capture), c.warnings) << c.text;
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
            const paragraph *p = list_at<paragraph>(paragraphs, i);
            texts.push_back(p->text);
            EXPECT_EQ(p->length, strlen(p->text)) << c.text;
            EXPECT_EQ(p->base_style, 0);
            EXPECT_EQ(get_list_length(p->in_lines), 0u);
            EXPECT_EQ(get_list_length(p->replacements), 0u);
            EXPECT_EQ(p->base_character->font_size, 10.0f);
            EXPECT_EQ(p->base_paragraph->vertical_justify, 1);
        }
        EXPECT_EQ(texts, c.paragraphs) << c.text;
        free_paragraph_list(paragraphs);
    }
}

TEST(TextSection, TraceShowsEachLine) {
    buffer_ptr b = make_buffer(kit::text_section({"Hi", "\x80z"}));
    diagnostics_capture capture;
    list *paragraphs = nullptr;
    ASSERT_EQ(read_text_section(b.get(), 0, 0, nullptr, &paragraphs), STATUS_OK);
    free_paragraph_list(paragraphs);
    std::vector<std::string> expected = {
        "00000000 => Going to parse the text section",
        "00000000 ==> Reading the text length",
        "00000000 ===> Going to read a X length indicator",
        "00000000 ----> Indicator (1 byte): 06",
        "00000000 ===> End of X length indicator (total length: 00000001)",
        "00000000 --> Length: 00000006",
        "00000001 ==> Going to read all paragraph text",
        "00000003 --> Line 0: 3 characters",
        "00000003 --> Line 0: `Hi'",
        "00000006 --> Line 1: 3 characters",
        "00000006 --> Line 1: `.z'",
        "00000006 => End of text section (total length: 00000007",
    };
    EXPECT_EQ(trace_lines(capture), expected);
}

TEST(TextSection, ATextPastTheEndOfTheFileFailsWholly) {
    kit::writer w;
    w.x_indicator(10).raw({'a', 0x06, 'b'});
    buffer_ptr b = make_buffer(w.data);
    diagnostics_capture capture;
    list *paragraphs = nullptr;
    uint32_t length = 99;
    EXPECT_EQ(read_text_section(b.get(), 0, 0, &length, &paragraphs), STATUS_BAD_DATA);
    EXPECT_EQ(paragraphs, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(warning_texts(capture), (std::vector<std::string>{
                                          "Trying byte read past the end of the file",
                                          "Reading of Text Section failed"}));
}

TEST(ByteRuns, ARunIsAViewOrFailsAtTheFirstMissingByte) {
    buffer_ptr b = make_buffer({'a', 'b', 'c', 'd'});
    status_code status = STATUS_FAILED;
    const uint8_t *run = read_bytes(b.get(), 0, 1, 3, &status);
    EXPECT_EQ(status, STATUS_OK);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(run), 3), "bcd");
    EXPECT_NE(read_bytes(b.get(), 0, 4, 0, &status), nullptr);
    EXPECT_EQ(status, STATUS_OK);
    struct past_end {
        uint32_t offset;
        uint32_t count;
        uint32_t warned_at;
    };
    for (past_end c : {past_end{2, 3, 4}, past_end{9, 1, 9}, past_end{1, 0xFFFFFFFFu, 4}}) {
        diagnostics_capture capture;
        EXPECT_EQ(read_bytes(b.get(), 0, c.offset, c.count, &status), nullptr);
        EXPECT_EQ(status, STATUS_BAD_DATA);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0].offset, c.warned_at);
        EXPECT_EQ(warning_texts(capture),
                  std::vector<std::string>{"Trying byte read past the end of the file"});
    }
}

TEST(TextSection, ALargeTextReadFromAMappedFileComesOutWhole) {
    // Megabytes of paragraphs of 0 to 700 characters, so that pieces of the
    // copy end inside paragraphs, behind an odd number of other bytes.
    std::vector<std::string> texts;
    size_t total = 0;
    unsigned seed = 11;
    while (total < (5u << 20)) {
        seed = seed * 1103515245u + 12345u;
        std::string text((seed >> 16) % 701, ' ');
        for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + (i + seed) % 26);
        total += text.size() + 1;
        texts.push_back(std::move(text));
    }
    kit::bytes section = kit::text_section(texts);
    const std::string before(4097, '\x06');
    temporary_directory directory;
    std::string path = directory.file("text");
    ASSERT_TRUE(write_file(path, before + std::string(section.begin(), section.end())));
    FILE *in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    buffer_ptr b(new_buffer());
    ASSERT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    fclose(in);
    ASSERT_NE(b->mapping, nullptr);
    list *paragraphs = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(read_text_section(b.get(), 0, static_cast<uint32_t>(before.size()), &length,
                                &paragraphs),
              STATUS_OK);
    EXPECT_EQ(length, section.size());
    ASSERT_EQ(get_list_length(paragraphs), texts.size());
    for (uint32_t i = 0; i < texts.size(); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        ASSERT_EQ(p->text, texts[i]) << "paragraph " << i;
    }
    free_paragraph_list(paragraphs);
    // The input's pages of the text were given back; reading them maps them again.
    for (uint32_t i = 0; i < section.size(); i += 4093)
        ASSERT_EQ(*get_buffer_byte(b.get(), static_cast<uint32_t>(before.size()) + i), section[i]) << i;
}

namespace {

// A parse that leaves the texts in the input, for the life of the record.
struct texts_left_in_input {
    texts_left_in_input() { set_parse_needs(parse_needs{.texts_in_model = false}); }
    ~texts_left_in_input() { set_parse_needs(parse_needs{}); }
    texts_left_in_input(const texts_left_in_input &) = delete;
    texts_left_in_input &operator=(const texts_left_in_input &) = delete;
};

struct split_result {
    std::vector<std::string> texts;  // by paragraph_text and length
    std::vector<std::string> trace;
};

split_result split_of(const buffer *b, uint32_t offset, bool in_input) {
    split_result result;
    diagnostics_capture capture;
    list *paragraphs = nullptr;
    status_code status = STATUS_FAILED;
    {
        std::unique_ptr<texts_left_in_input> left;
        if (in_input) left = std::make_unique<texts_left_in_input>();
        status = read_text_section(b, 0, offset, nullptr, &paragraphs);
    }
    EXPECT_EQ(status, STATUS_OK);
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        result.texts.emplace_back(paragraph_text(p), p->length);
        if (!in_input) continue;
        // The text is where its bytes lie in the input: nothing was copied.
        EXPECT_EQ(p->storage->texts, nullptr);
        EXPECT_LE(get_buffer_offset(b, p->text) + p->length, get_buffer_length(b));
        EXPECT_EQ(p->storage->source, buffer_bytes_in_memory(b) ? nullptr : b);
    }
    result.trace = trace_lines(capture);
    free_paragraph_list(paragraphs);
    return result;
}

}  // namespace

// A parse whose caller reads the texts from the input leaves them there and
// gives the paragraphs, lengths, warnings and debug lines that the copies
// give: from a buffer of its own and from a mapped file, whose texts the
// window reads; with zero bytes, a paragraph longer than the window, and a
// start unlike the rest (a long paragraph, then many short ones, more than
// the room its start promised).
TEST(TextSection, TextsLeftInTheInputReadAsTheCopies) {
    std::string zeros = std::string("\0a\x06" "bc\x06" "d\0\0e\x06" "fg\x06" "h\0", 16);
    std::string longer(3u << 20, 'x');
    for (size_t i = 0; i < longer.size(); i++) longer[i] = static_cast<char>('a' + (i * 13) % 26);
    longer[(2u << 20) + 5] = '\0';
    // Its room counted, past the window that holds the paragraph it is in.
    std::string unlike(70000, 'q');
    for (int i = 0; i < 90000; i++) unlike += std::string(i % 61, 'r') + "\x06";
    struct text_case {
        const char *name;
        std::string text;
    };
    const text_case cases[] = {{"empty", ""},
                               {"zeros", zeros},
                               {"no end", "abc"},
                               {"ends", "\x06\x06"},
                               {"longer than the window", longer + "\x06tail"},
                               {"zero at the start of a piece",
                                std::string(2u << 20, 'y') + std::string(1, '\0') + "z\x06"},
                               {"start unlike the rest", unlike}};
    const std::string before(4099, '\x06');
    temporary_directory directory;
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        kit::writer w;
        w.raw(kit::bytes(before.begin(), before.end()));
        w.x_indicator(static_cast<uint32_t>(c.text.size())).raw(kit::bytes(c.text.begin(), c.text.end()));
        const uint32_t offset = static_cast<uint32_t>(before.size());
        buffer_ptr own = make_buffer(w.data);
        const split_result copies = split_of(own.get(), offset, false);
        EXPECT_EQ(copies.texts.size(), static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\x06')) +
                                           (c.text.empty() || c.text.back() == '\x06' ? 0 : 1));
        const split_result left = split_of(own.get(), offset, true);
        EXPECT_EQ(left.texts, copies.texts);
        EXPECT_EQ(left.trace, copies.trace);
        std::string path = directory.file("text");
        ASSERT_TRUE(write_file(path, std::string(w.data.begin(), w.data.end())));
        FILE *in = fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        buffer_ptr file(new_buffer());
        ASSERT_EQ(read_buffer_from_file(file.get(), in), STATUS_OK);
        fclose(in);
        ASSERT_NE(file->mapping, nullptr);
        const split_result mapped = split_of(file.get(), offset, true);
        EXPECT_EQ(mapped.texts, copies.texts);
        EXPECT_EQ(mapped.trace, copies.trace);
        EXPECT_EQ(check_buffer_input(file.get()), BUFFER_INPUT_SOUND);
    }
}

// The split notes which paragraphs hold a page break (8) within their
// length, in the blocks it tests at once and in the bytes after them, where
// the parse asks for it; elsewhere a paragraph does not know, and looking
// for a break reads its text.
TEST(TextSection, TheSplitNotesWhichParagraphsHoldAPageBreak) {
    const std::string long_plain(150, 'x');
    std::string with_break = long_plain;
    with_break[70] = 8;  // inside a block of sixty-four
    std::string last_break = long_plain;
    last_break.back() = 8;  // among the bytes after the last block
    const std::string text = std::string("a\x08" "b\x06" "c\x06" "\x06", 7) + with_break + "\x06" +
                             std::string("d\0\x08\x06", 4) + long_plain + "\x06" + last_break +
                             "\x06" + std::string("\x08\x06", 2);
    const bool expected[] = {true, false, false, true, false, false, true, true};
    for (bool notes : {true, false}) {
        SCOPED_TRACE(notes ? "noted" : "not noted");
        parse_needs needs;
        needs.page_breaks = notes;
        set_parse_needs(needs);
        kit::writer w;
        w.x_indicator(static_cast<uint32_t>(text.size())).raw(kit::bytes(text.begin(), text.end()));
        buffer_ptr b = make_buffer(w.data);
        list *paragraphs = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(read_text_section(b.get(), 0, 0, &length, &paragraphs), STATUS_OK);
        ASSERT_EQ(get_list_length(paragraphs), std::size(expected));
        for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
            const paragraph *p = list_at<paragraph>(paragraphs, i);
            EXPECT_EQ(p->page_breaks, notes ? (expected[i] ? PAGE_BREAKS_SOME : PAGE_BREAKS_NONE)
                                            : PAGE_BREAKS_UNKNOWN)
                << i;
            EXPECT_EQ(paragraph_has_page_break(p), expected[i]) << i;
        }
        free_paragraph_list(paragraphs);
        set_parse_needs(parse_needs{});
    }
}
