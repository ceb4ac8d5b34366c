// The Text section reader: paragraphs split at 0x06, the last line without
// one, empty paragraphs, neutral layouts, failures at the end of the file and
// a text of megabytes copied out of a mapped file.
#include <gtest/gtest.h>

#include <cstring>

#include "common/encodings.h"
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
