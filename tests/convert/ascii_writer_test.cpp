// The plain text writer as a user meets it through tavdoc -T ASCII: the
// order of header, body and footer lines in Word and TextEd documents,
// bullets, the character table, and the file types it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ascii_writer.h"
#include "kit_word.h"
#include "tavdoc_run.h"
#include "temp_files.h"

namespace {

// Hands the file's bytes to tavdoc as its input, with ASCII output unless other options are given;
// the bytes go through a std::string built from the byte range, so zero bytes inside the file are
// kept.
program_result convert(const kit::bytes &file, std::vector<std::string> options = {"-T", "ASCII"}) {
    return run_tavdoc(options, std::string(file.begin(), file.end()));
}

}  // namespace

TEST(AsciiWriter, WordParagraphsEndInABlankLine) {
    program_result r = convert(kit::word_file(kit::word_with({"First", "Second"})));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // Read as the Word frame: no header lines, the "\n\n" separator, each paragraph followed by a
    // blank line, the separator again, and no footer lines.
    EXPECT_EQ(r.out, "\n\nFirst\n\nSecond\n\n\n\n");
}

TEST(AsciiWriter, TextEdParagraphsAreSingleLines) {
    program_result r = convert(kit::texted_file(kit::texted_with({"First", "Second"})));
    EXPECT_EQ(r.exit_code, 0);
    // TextEd uses single newlines where Word uses blank lines: "\n", then each paragraph with one
    // line end, then "\n".
    EXPECT_EQ(r.out, "\nFirst\nSecond\n\n");
}

TEST(AsciiWriter, HeaderAndFooterLinesFrameTheBody) {
    struct frame_case {
        bool word;
        // With 0 the header's lines are absent from the expected text, as in the second and fifth
        // cases; the footer's lines show with either value.
        uint8_t header_first_page;
        uint8_t footer_first_page;
        // False leaves page.footer unset, so nothing follows the separator after the body.
        bool footer_text;
        std::string expected;
    };
    frame_case cases[] = {
        {true, 1, 0, true, "Top\n\nline 2\n\n\n\nBody\n\n\n\nEnd\n\n"},
        {true, 0, 1, true, "\n\nBody\n\n\n\nEnd\n\n"},
        {true, 1, 1, false, "Top\n\nline 2\n\n\n\nBody\n\n\n\n"},
        {false, 1, 0, true, "Top\nline 2\n\nBody\n\nEnd\n"},
        {false, 0, 1, true, "\nBody\n\nEnd\n"},
        {false, 1, 1, false, "Top\nline 2\n\nBody\n\n"},
    };
    for (const frame_case &c : cases) {
        kit::page_layout_plan page;
        page.header = kit::header_with({"Top", "line 2"}, c.header_first_page);
        // The footer is built with the same helper as the header, with its own first-page value.
        if (c.footer_text) page.footer = kit::header_with({"End"}, c.footer_first_page);
        kit::bytes file;
        if (c.word) {
            kit::word_plan plan = kit::word_with({"Body"});
            plan.page = page;
            // Each case builds a fresh file from the shared page plan, so nothing carries over
            // from one case to the next.
            file = kit::word_file(plan);
        } else {
            kit::texted_file_plan plan = kit::texted_with({"Body"});
            plan.page = page;
            file = kit::texted_file(plan);
        }
        program_result r = convert(file);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST(AsciiWriter, BulletedParagraphsStartWithTheirBullet) {
    kit::word_plan plan = kit::word_with({"apples", "pears", "plums"});
    // The bullet is given to the first paragraph and a second one to the next; "plums" gets none,
    // so its line starts with its text.
    plan.layout->paragraphs[0].paragraph.bullet(kit::bullet_bytes(
        10, 149, true, kit::color_bytes(0, 0, 0), kit::font_bytes("Symbol", 1)));
    plan.layout->paragraphs[1].paragraph.bullet(kit::bullet_bytes(
        10, 'o', true, kit::color_bytes(0, 0, 0), kit::font_bytes("Symbol", 1)));
    program_result r = convert(kit::word_file(plan));
    EXPECT_EQ(r.exit_code, 0);
    // Each bullet comes out as one character and a space before the paragraph's text.
    EXPECT_EQ(r.out, "\n\n* apples\n\no pears\n\nplums\n\n\n\n");
}

// The plain-text parse makes no run and of a paragraph's layout only its
// bullet, yet a file whose in-line elements and codes lists warn gives the
// warnings, traces and failure of every other type, and its bullets.
TEST(AsciiWriter, AFileWhoseLayoutWarnsWarnsAsForEveryOtherType) {
    kit::word_plan plan = kit::word_with({"apples", "pears", "plums"});
    auto &elements = plan.layout->paragraphs;
    elements[0].paragraph.indent_left(2.0).bullet(kit::bullet_bytes(
        10, 'o', true, kit::color_bytes(0, 0, 0), kit::font_bytes("Symbol", 1)));
    kit::codes bold, odd;
    bold.bold();
    odd.italic(3);  // out of range: the codes list reader's warning
    elements[0].runs = {{3, bold, 1}, {4, {}, 2}};          // an object, an unknown type
    elements[1].runs = {{2, odd, 0}, {9, bold, 0}};         // a run past the text's end
    elements[2].paragraph.horizontal_justify(7).extra_tab(1.0, 1);  // out of range
    elements[2].runs = {{6, bold, 0}};
    plan.layout->element_count = 7;  // two more than there are
    const kit::bytes file = kit::word_file(plan);
    // Each option set is run twice, once as ASCII and once as HTML3, so the plain-text warnings
    // can be compared with those of the full parse.
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{}, {"-v"}, {"-d"}}) {
        // Labels failures with the option under test, or "plain" when there is none.
        SCOPED_TRACE(options.empty() ? "plain" : options[0]);
        std::vector<std::string> ascii = options, html = options;
        ascii.insert(ascii.end(), {"-T", "ASCII"});
        html.insert(html.end(), {"-T", "HTML3"});
        const program_result plain = convert(file, ascii);
        const program_result whole = convert(file, html);
        EXPECT_EQ(plain.exit_code, 0);
        // The standard error text must match the HTML3 run exactly, traces included, and not just
        // contain the two warnings checked below.
        EXPECT_EQ(plain.err, whole.err);
        EXPECT_NE(plain.err.find("Layout section unknown inline type"), std::string::npos);
        EXPECT_NE(plain.err.find("Layout section too many inlines"), std::string::npos);
        // Of all the bad layout, only the first paragraph's bullet shows; the runs, justification
        // and tab leave the text untouched.
        EXPECT_EQ(plain.out, "\n\no apples\n\npears\n\nplums\n\n\n\n");
    }
    // A codes list that runs past its end fails both parses alike.
    elements[1].runs[1].character.element(0x1C, {1});
    // The plan is changed in place, so this file has all the earlier faults and the overrun codes
    // list as well.
    const kit::bytes failing = kit::word_file(plan);
    const program_result plain = convert(failing);
    const program_result whole = convert(failing, {"-T", "HTML3"});
    // Exit code 1 is expected from the ASCII run, and its error text must match the HTML3 run's.
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(plain.err, whole.err);
    EXPECT_NE(plain.err.find("Parse error"), std::string::npos);
}

TEST(AsciiWriter, EveryByteGoesThroughTheCharacterTable) {
    // Bytes 1 to 255 but 6 (which ends a paragraph), in one paragraph.
    std::string text;
    for (int byte = 1; byte < 256; byte++)
        if (byte != 6) text.push_back(static_cast<char>(byte));
    program_result r = convert(kit::texted_file(kit::texted_with({text})));
    ASSERT_EQ(r.exit_code, 0);
    std::string expected = "\n\n\t";  // 7 and 8 are line ends, 9 a tab
    expected += " ";                    // 16
    for (int byte = 32; byte < 127; byte++) expected.push_back(static_cast<char>(byte));
    // The entries for bytes 127 to 159, with the empty ones checked below dropping out of the
    // output.
    expected += ",f,,...+#^~/ooS<OE`'``''*---~(TM)s>oeY";
    for (int byte = 160; byte < 256; byte++) expected.push_back(static_cast<char>(byte));
    // The paragraph is framed as TextEd frames every paragraph: a leading "\n", the text with its
    // line end, then a final "\n".
    EXPECT_EQ(r.out, "\n" + expected + "\n\n");
    // Bytes whose entries are empty and so vanish from the output; byte 0 is never in the text, so
    // it is checked here in the table alone.
    for (int byte : {0, 1, 5, 10, 15, 17, 31, 127, 128, 129, 141, 144, 157, 158})
        EXPECT_STREQ(ascii_character_table[byte], "") << byte;
    EXPECT_STREQ(ascii_character_table[6], "\n");
}

TEST(AsciiWriter, OtherFileTypesAreRefusedBeforeTheOutputIsOpened) {
    temporary_directory directory;
    std::string output = directory.file("out.txt");
    // Each type is refused without its data being read, so a null data pointer is enough.
    for (uint8_t type : {FILE_TYPE_MBM, FILE_TYPE_SKETCH, FILE_TYPE_CLIPART, FILE_TYPE_SHEET}) {
        psion_file file{type, nullptr};
        EXPECT_EQ(write_ascii(output.c_str(), &file, "ASCII"), -1);
        // The output path must still not exist, which shows the refusal comes before the file is
        // created.
        EXPECT_EQ(access(output.c_str(), F_OK), -1);
    }
}

TEST(AsciiWriter, TheSampleLetter) {
    program_result r = convert(kit::sample_letter());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // The Word frame again: a one-line header, the separator, each paragraph with a blank line,
    // bullets as "* ", the separator, and a one-line footer.
    EXPECT_EQ(r.out,
              "Tavistock & Sons - Market Gardeners\n\n\n\n"
              "Tavistock House, 12 Orchard Lane, Bath\n\n16 December 2026\n\nDear Mrs Rowe,\n\n"
              "Thank you for your letter and for the kind words about the garden. The roses came "
              "through the frost far better than we dared hope.\n\n"
              "For Saturday\n\n* a basket of early apples\n\n* the seed catalogue you asked about\n\n"
              "* two jars of quince jelly\n\nWe look forward to seeing you at ten o'clock.\n\n"
              "Yours sincerely,\n\nMargaret Tavistock\n\n\n\nOrchard Lane, Bath\n\n");
}
