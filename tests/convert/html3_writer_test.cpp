// The HTML 3.2 writer as a user meets it through tavdoc without -T (its
// default type): the page frame, alignment and bullets, FONT elements and
// the attribute elements of the character runs, the character table, font
// names escaped in FACE, and the file types it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "html3_writer.h"
#include "html_test_support.h"
#include "parsed_file.h"
#include "temp_files.h"

namespace {

const std::string page_start =
    "<!doctype html public \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
    "  <META NAME=\"GENERATOR\" CONTENT=\"tavdoc-0.8.2 OS/2 port\">\n"
    "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n"
    "<BODY>\n";
const std::string page_end = "</BODY>\n</HTML>\n";

// The FONT element of the normal style's default layout in a Word file.
const std::string times = "<FONT SIZE=2 COLOR=#000000 FACE=\"Times New Roman, Serif\">";

kit::codes with(void (*set)(kit::codes &)) {
    kit::codes c;
    set(c);
    return c;
}

// The body of the page of the paragraph, written as tavdoc writes it.
std::string written_body(const one_paragraph &p) {
    const parsed document = parse(p.file());
    if (document.status != STATUS_OK) return "not parsed";
    temporary_directory directory;
    const std::string output = directory.file("out.html");
    if (write_html3(output.c_str(), document.file.get(), "HTML3") != 0) return "not written";
    return body_of(read_file(output));
}

}  // namespace

TEST(Html3Writer, AWordParagraphOpensTheFontOfItsLayout) {
    one_paragraph p;
    p.normal_character.font("Arial", 1).font_size(10).text_color(0, 0, 0);
    EXPECT_EQ(converted(p.file()),
              page_start +
                  "<P ALIGN=left><FONT SIZE=2 COLOR=#000000 FACE=\"Arial, Sans-Serif\">Hi</FONT></P>\n" +
                  page_end);
}

TEST(Html3Writer, ATextEdDocumentIsPreformattedTextWithoutFontElements) {
    EXPECT_EQ(converted(kit::texted_file(kit::texted_with({"Hi", "", "\tthere  now"}))),
              page_start + "<PRE>\nHi\n\n\tthere  now\n</PRE>\n" + page_end);
}

TEST(Html3Writer, CharacterRunsBecomeFontAndAttributeElements) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const struct {
        const char *what;
        std::string text;
        std::vector<std::pair<uint32_t, kit::codes>> runs;
        std::string body;
        bool runs_reach_end = true;
    } cases[] = {
        {"bold inside the same font: no new FONT element",
         "Hi bold end",
         {{3, {}}, {4, with([](kit::codes &c) { c.bold(); })}, {4, {}}},
         "<P ALIGN=left>" + times + "Hi <B>bold</B> end</FONT></P>\n"},
        {"super- and subscript toggle in place",
         "axyb",
         {{1, {}},
          {1, with([](kit::codes &c) { c.super_sub(1); })},
          {1, with([](kit::codes &c) { c.super_sub(2); })},
          {1, {}}},
         "<P ALIGN=left>" + times + "a<SUP>x</SUP><SUB>y</SUB>b</FONT></P>\n"},
        {"a new font closes the elements in the reverse order of opening and opens them again",
         "abcd",
         {{2, with([](kit::codes &c) { c.italic().bold().underline().strikethrough(); })},
          {2, with([](kit::codes &c) { c.italic().font("Courier", 2).text_color(1, 2, 255); })}},
         "<P ALIGN=left>" + times + "<I><B><U><STRIKE>ab</STRIKE></U></B></I></FONT>"
         "<FONT SIZE=2 COLOR=#0102ff FACE=\"Courier, Monospace\"><I>cd</I></FONT></P>\n"},
        {"attributes still on at the end are closed by the closing change, innermost first",
         "ab",
         {{1, {}}, {1, with([](kit::codes &c) { c.underline().super_sub(1); })}},
         "<P ALIGN=left>" + times + "a<U><SUP>b</SUP></U></FONT></P>\n"},
        {"italic ends inside bold: bold closes with it and opens again",
         "abc",
         {{1, with([](kit::codes &c) { c.italic().bold(); })},
          {1, with([](kit::codes &c) { c.bold(); })},
          {1, {}}},
         "<P ALIGN=left>" + times + "<I><B>a</B></I><B>b</B>c</FONT></P>\n"},
        {"bold opened inside italic goes on after italic ends",
         "abcd",
         {{1, with([](kit::codes &c) { c.italic(); })},
          {1, with([](kit::codes &c) { c.italic().bold(); })},
          {1, with([](kit::codes &c) { c.bold(); })},
          {1, {}}},
         "<P ALIGN=left>" + times + "<I>a<B>b</B></I><B>c</B>d</FONT></P>\n"},
        {"an attribute that ends closes before one that begins",
         "ab",
         {{1, with([](kit::codes &c) { c.bold(); })}, {1, with([](kit::codes &c) { c.italic(); })}},
         "<P ALIGN=left>" + times + "<B>a</B><I>b</I></FONT></P>\n"},
        {"a page break inside runs closes their elements and opens them in a new P",
         "a\x08" "b",
         {{3, with([](kit::codes &c) { c.bold(); })}},
         "<P ALIGN=left>" + times + "<B>a</B></FONT><P ALIGN=left>" + times + "<B>b</B></FONT></P>\n"},
        {"text that no run covers returns to the paragraph's layout",
         "abc",
         {{0, {}}, {1, with([](kit::codes &c) { c.font_size(24.5); })}},
         "<P ALIGN=left>" + times + "</FONT><FONT SIZE=7 COLOR=#000000 FACE=\"Times New Roman, "
         "Serif\">a</FONT>" + times + "bc</FONT></P>\n",
         false},
        {"an empty paragraph gets a line break and closes its FONT", "", {},
         "<P ALIGN=left>" + times + "<BR></FONT></P>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        one_paragraph p;
        p.text = c.text;
        p.runs = c.runs;
        p.runs_reach_end = c.runs_reach_end;
        EXPECT_EQ(body_of(converted(p.file())), c.body);
    }
}

TEST(Html3Writer, AlignmentAndBullets) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const struct {
        uint8_t justify;
        bool bullet;
        std::string start;
        std::string end;
    } cases[] = {
        {0, false, "<P ALIGN=left>", "</P>\n"},
        {1, false, "<P ALIGN=center>", "</P>\n"},
        {2, false, "<P ALIGN=right>", "</P>\n"},
        {3, false, "<P ALIGN=left>", "</P>\n"},  // full justification is written as left
        // A list item in a list, not inside a P: alignment does not reach it.
        {1, true, "<UL><LI>", "</UL>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.justify));
        one_paragraph p;
        p.paragraph.horizontal_justify(c.justify);
        if (c.bullet)
            p.paragraph.bullet(kit::bullet_bytes(10, 149, true, kit::color_bytes(0, 0, 0),
                                                 kit::font_bytes("Symbol", 1)));
        EXPECT_EQ(body_of(converted(p.file())), c.start + times + "Hi</FONT>" + c.end);
    }
}

// The rest of a paragraph after a page break stands in a P of its own,
// which must keep the paragraph's alignment, with its elements open again
// (or none, for text in the page's own white of 13 points, which needs no
// FONT element).
TEST(Html3Writer, APageBreakGoesOnInAPOfTheParagraphsAlignment) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const struct {
        uint8_t justify;
        bool bold;
        bool white_text;
        std::string body;
    } cases[] = {
        {1, true, false, "<P ALIGN=center>" + times + "<B>a</B></FONT><P ALIGN=center>" + times +
                             "<B>b</B></FONT></P>\n"},
        {2, false, false,
         "<P ALIGN=right>" + times + "a</FONT><P ALIGN=right>" + times + "b</FONT></P>\n"},
        {3, false, false,
         "<P ALIGN=left>" + times + "a</FONT><P ALIGN=left>" + times + "b</FONT></P>\n"},
        {1, false, true, "<P ALIGN=center>a<P ALIGN=center>b</P>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        one_paragraph p;
        p.text = "a\x08" "b";
        p.paragraph.horizontal_justify(c.justify);
        if (c.white_text) p.normal_character.text_color(255, 255, 255).font_size(13);
        if (c.bold) p.runs = {{3, with([](kit::codes &k) { k.bold(); })}};
        EXPECT_EQ(body_of(converted(p.file())), c.body);
    }
}

TEST(Html3Writer, FontSizeSteps) {
    const struct {
        double points;
        const char *size;
    } cases[] = {{-3, "1"}, {0, "1"},   {8.0, "1"},  {8.5, "2"},  {10, "2"},   {12, "3"},
                 {14, "4"}, {14.05, "5"}, {18, "5"}, {24.0, "6"}, {24.5, "7"}, {1e9, "7"}};
    for (const auto &c : cases) EXPECT_STREQ(html3_font_size(c.points), c.size) << c.points;
}

TEST(Html3Writer, ScreenFontsAndEscapedFontNamesInFace) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const struct {
        std::string name;
        uint8_t screen_font;
        std::string face;
    } cases[] = {
        {"Swiss", 1, "Swiss, Sans-Serif"},
        {"Courier", 2, "Courier, Monospace"},
        {"Times", 3, "Times, Serif"},
        {"Odd", 7, "Odd, Serif"},
        {"Say \"hi\" <b>&", 1, "Say &quot;hi&quot; &lt;b&gt;&amp;, Sans-Serif"},
        {"\xc9t\xe9", 3, "\xc9t\xe9, Serif"},
    };
    for (const auto &c : cases) {
        one_paragraph p;
        p.normal_character.font(c.name, c.screen_font);
        EXPECT_EQ(body_of(converted(p.file())),
                  "<P ALIGN=left><FONT SIZE=2 COLOR=#000000 FACE=\"" + c.face + "\">Hi</FONT></P>\n");
    }
}

TEST(Html3Writer, EveryByteGoesThroughTheCharacterTable) {
    // Bytes 1 to 255 but 6 (which ends a paragraph), in one Word paragraph:
    // 8 opens a new P of the paragraph's alignment, outside the FONT
    // element, which opens again in it.
    std::string text;
    for (int byte = 1; byte < 256; byte++)
        if (byte != 6) text.push_back(static_cast<char>(byte));
    one_paragraph p;
    p.text = text;
    EXPECT_EQ(body_of(converted(p.file())),
              "<P ALIGN=left>" + times + "<BR></FONT><P ALIGN=left>" + times + "  " + html_bytes_from(32) +
                  "</FONT></P>\n");
    // In a TextEd document's lines: 7 and 8 end a line, 9 is a tab.
    EXPECT_EQ(body_of(converted(kit::texted_file(kit::texted_with({text})))),
              "<PRE>\n\n\n\t " + html_bytes_from(32) + "\n</PRE>\n");
    EXPECT_STREQ(html3_character_table[6], "<P>  ");
    EXPECT_STREQ(html3_character_table[0], "");
}

// The FONT elements of a page name its fonts by their records; a later page
// whose font record lies where one of an earlier page lay, with another
// name, names its own font.
TEST(Html3Writer, AFontRecordWhereAnEarlierPagesLayNamesItsOwnFont) {
    one_paragraph p;
    p.text = "abcd";
    p.runs = {{2, with([](kit::codes &c) { c.font("Arial", 1); })},
              {2, with([](kit::codes &c) { c.font("Courier", 2); })}};
    const parsed document = parse(p.file());
    ASSERT_EQ(document.status, STATUS_OK);
    temporary_directory directory;
    const std::string output = directory.file("out.html");
    const auto page = [&] {
        EXPECT_EQ(write_html3(output.c_str(), document.file.get(), "HTML3"), 0);
        return body_of(read_file(output));
    };
    EXPECT_EQ(page(),
              "<P ALIGN=left><FONT SIZE=2 COLOR=#000000 FACE=\"Arial, Sans-Serif\">ab</FONT>"
              "<FONT SIZE=2 COLOR=#000000 FACE=\"Courier, Monospace\">cd</FONT></P>\n");
    // The same records, now with other names (of the same lengths, in place).
    const word_file *word = static_cast<const word_file *>(document.file->file);
    const paragraph *first = list_at<paragraph>(word->paragraphs, 0);
    for (uint32_t i = 0; i < get_list_length(first->in_lines); i++) {
        char *name = list_at<in_line_layout>(first->in_lines, i)->layout->font->name;
        memcpy(name, strcmp(name, "Arial") == 0 ? "Swiss" : "Elite  ", strlen(name));
    }
    EXPECT_EQ(page(),
              "<P ALIGN=left><FONT SIZE=2 COLOR=#000000 FACE=\"Swiss, Sans-Serif\">ab</FONT>"
              "<FONT SIZE=2 COLOR=#000000 FACE=\"Elite  , Monospace\">cd</FONT></P>\n");
}

// A page keeps the FONT tags it wrote, in places that tags share: each run
// still opens its own (its font, size step and colour),
// however the runs come back to tags written before, and a tag too long to
// keep is written whole each time.
TEST(Html3Writer, EachRunOpensItsOwnFontTagWhereverTagsAreKept) {
    const std::string long_name(120, 'L');  // a tag longer than the writer's piece
    const std::string longer_name(80, 'M');  // a tag longer than a kept place
    const struct {
        std::string name;
        uint8_t screen;
        const char *face;
    } fonts[] = {{"Arial", 1, "Sans-Serif"}, {"Courier", 2, "Monospace"}, {"Times", 0, "Serif"},
                 {long_name, 0, "Serif"}, {longer_name, 0, "Serif"}};
    const struct {
        double points;
        char step;
    } sizes[] = {{8, '1'}, {12, '3'}, {20, '6'}};
    one_paragraph p;
    p.text.clear();
    std::string expected = "<P ALIGN=left>";
    // 5 fonts x 3 sizes x 12 colours, twice over in another order: more
    // tags than there are places, tags that come back, never two runs in a
    // row of one tag.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 5 * 3 * 12; i++) {
            const int k = round == 0 ? i : (i * 37) % (5 * 3 * 12);
            const auto &f = fonts[k % 5];
            const auto &size = sizes[(k / 5) % 3];
            const uint8_t red = static_cast<uint8_t>(16 * (k / 15));
            kit::codes c;
            c.font(f.name, f.screen).font_size(size.points).text_color(red, 0x0A, 0xB0);
            p.runs.push_back({1, c});
            p.text += 'x';
            char colour[8];
            snprintf(colour, sizeof colour, "#%02x0ab0", red);
            if (i > 0 || round > 0) expected += "</FONT>";
            expected += std::string("<FONT SIZE=") + size.step + " COLOR=" + colour + " FACE=\"" + f.name +
                        ", " + f.face + "\">x";
        }
    }
    p.runs_reach_end = true;
    expected += "</FONT></P>\n";
    EXPECT_EQ(written_body(p), expected);
}

// A page keeps the markup that each layout opens (its FONT tag and
// attribute tags) by the layout's record, two records to a place: with far
// more records than places, records that come back, attribute elements that
// open inside a FONT element, a FONT tag too long to keep and page breaks
// that close and open again what is open, every run still opens its own.
TEST(Html3Writer, EachRunOpensItsOwnElementsWhereverLayoutsAreKept) {
    const std::string long_name(120, 'L');
    const struct {
        std::string name;
        uint8_t screen;
        const char *face;
    } fonts[] = {{"Arial", 1, "Sans-Serif"}, {"Courier", 2, "Monospace"}, {"Times", 0, "Serif"},
                 {long_name, 0, "Serif"}, {"Swiss", 1, "Sans-Serif"}};
    // Sets of attributes without U, which each second run of a pair adds.
    const struct {
        bool italic, bold, strikethrough;
        uint8_t super_sub;
        const char *opening;
        const char *closing;
    } sets[] = {{false, false, false, 0, "", ""},
                {true, false, false, 0, "<I>", "</I>"},
                {false, true, false, 0, "<B>", "</B>"},
                {true, true, false, 0, "<I><B>", "</B></I>"},
                {false, false, true, 0, "<STRIKE>", "</STRIKE>"},
                {true, false, false, 1, "<I><SUP>", "</SUP></I>"},
                {false, true, false, 2, "<B><SUB>", "</SUB></B>"},
                {true, true, true, 1, "<I><B><STRIKE><SUP>", "</SUP></STRIKE></B></I>"}};
    constexpr int count = 5 * 8 * 6;
    one_paragraph p;
    p.text.clear();
    std::string expected = "<P ALIGN=left>";
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < count; i++) {
            const int k = round == 0 ? i : (i * 37) % count;
            const auto &f = fonts[k % 5];
            const auto &set = sets[(k / 5) % 8];
            const uint8_t red = static_cast<uint8_t>(16 * (k / 40));
            const bool page_break = k % 7 == 3;
            for (bool underline : {false, true}) {
                kit::codes c;
                c.font(f.name, f.screen).font_size(12).text_color(red, 0x0A, 0xB0);
                if (set.italic) c.italic();
                if (set.bold) c.bold();
                if (set.strikethrough) c.strikethrough();
                if (set.super_sub != 0) c.super_sub(set.super_sub);
                if (underline) c.underline();
                const std::string text = underline && page_break ? "y\x08z" : underline ? "y" : "x";
                p.runs.push_back({static_cast<uint32_t>(text.size()), c});
                p.text += text;
            }
            char colour[8];
            snprintf(colour, sizeof colour, "#%02x0ab0", red);
            const std::string font_tag =
                std::string("<FONT SIZE=3 COLOR=") + colour + " FACE=\"" + f.name + ", " + f.face + "\">";
            const std::string opening = font_tag + set.opening + "<U>";
            const std::string closing = std::string("</U>") + set.closing + "</FONT>";
            expected += font_tag + set.opening + "x<U>y";
            if (page_break) expected += closing + "<P ALIGN=left>" + opening + "z";
            expected += closing;
        }
    }
    p.runs_reach_end = true;
    expected += "</P>\n";
    EXPECT_EQ(written_body(p), expected);
}

// A change's markup goes in the stream's buffer where that has room for
// it and in pieces of its own where it has not (near the buffer's end, or
// a stream without a buffer): the page is the same whichever it meets, and
// nothing is written past the buffer's end.
TEST(Html3Writer, APageIsTheSameWhereverTheStreamsBufferEnds) {
    one_paragraph p;
    p.text.clear();
    for (int k = 0; k < 300; k++) {
        kit::codes c;
        c.font(k % 3 == 0 ? "Arial" : "Courier", static_cast<uint8_t>(1 + k % 2))
            .font_size(8 + k % 5 * 4)
            .text_color(static_cast<uint8_t>(k % 7 * 30), 0x0A, 0xB0);
        if (k % 2 == 0) c.italic();
        if (k % 3 == 1) c.bold();
        if (k % 5 == 2) c.underline().super_sub(1);
        const std::string text = k % 11 == 5 ? "ab\x08" "c" : k % 4 == 0 ? "a" : "abcd";
        p.runs.push_back({static_cast<uint32_t>(text.size()), c});
        p.text += text;
    }
    const parsed document = parse(p.file());
    ASSERT_EQ(document.status, STATUS_OK);
    temporary_directory directory;
    const std::string output = directory.file("out.html");
    ASSERT_EQ(write_html3(output.c_str(), document.file.get(), "HTML3"), 0);
    const std::string page = read_file(output);
    ASSERT_GT(page.size(), 8000u);
    const word_file *word = static_cast<const word_file *>(document.file->file);
    for (const size_t buffer_size : {size_t{0}, size_t{1}, size_t{200}, size_t{333}, size_t{517}, size_t{1024}}) {
        SCOPED_TRACE(buffer_size);
        const std::string name = directory.file("small.html");
        FILE *out = fopen(name.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::vector<char> buffer(buffer_size + 512, '\x5A');
        ASSERT_EQ(setvbuf(out, buffer_size == 0 ? nullptr : buffer.data(), buffer_size == 0 ? _IONBF : _IOFBF,
                          buffer_size),
                  0);
        write_html3_word(out, word);
        ASSERT_EQ(fclose(out), 0);
        EXPECT_EQ(read_file(name), page);
        EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(buffer_size), buffer.end()),
                  std::string(512, '\x5A'));
    }
}

TEST(Html3Writer, OtherFileTypesAreRefusedBeforeTheOutputIsOpened) {
    temporary_directory directory;
    std::string output = directory.file("out.html");
    for (uint8_t type : {FILE_TYPE_UNKNOWN, FILE_TYPE_MBM, FILE_TYPE_SKETCH, FILE_TYPE_CLIPART}) {
        psion_file file{type, nullptr};
        EXPECT_EQ(write_html3(output.c_str(), &file, "HTML3"), -1);
        EXPECT_FALSE(file_exists(output));
    }
}

TEST(Html3Writer, TheSampleLetterIsTheDefaultConversion) {
    const std::string font = "<FONT SIZE=3 COLOR=#000000 FACE=\"Times New Roman, Serif\">";
    EXPECT_EQ(
        converted(kit::sample_letter()),
        page_start +
            "<P ALIGN=right>" + font + "Tavistock House, 12 Orchard Lane, Bath</FONT></P>\n"
            "<P ALIGN=right>" + font + "16 December 2026</FONT></P>\n"
            "<P ALIGN=left>" + font + "Dear Mrs Rowe,</FONT></P>\n"
            "<P ALIGN=left>" + font + "<B>Thank you</B> for your letter and for the kind words "
            "about the garden. The roses came through the frost <I>far</I> better than we dared "
            "hope.</FONT></P>\n"
            "<P ALIGN=left><FONT SIZE=4 COLOR=#000000 FACE=\"Times New Roman, Serif\"><B>For "
            "Saturday</B></FONT></P>\n"
            "<UL><LI>" + font + "a basket of early apples</FONT></UL>\n"
            "<UL><LI>" + font + "the seed catalogue you asked about</FONT></UL>\n"
            "<UL><LI>" + font + "two jars of quince jelly</FONT></UL>\n"
            "<P ALIGN=left>" + font + "We look forward to seeing you at ten o\x92" "clock.</FONT></P>\n"
            "<P ALIGN=left>" + font + "Yours sincerely,</FONT></P>\n"
            "<P ALIGN=left>" + font + "<I>Margaret Tavistock</I></FONT></P>\n" +
            page_end);
}
