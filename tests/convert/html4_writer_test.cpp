// The HTML 4.0 writer as a user meets it through tavdoc -T HTML4: the head
// with title and style sheet, class names (made valid and distinct where
// the letters and digits of a name are not), STYLE attributes against the
// style, the SPAN stack of the character runs (closed back wherever a run
// with text drops an underline or strike-through around it), bullets, the
// blank rule, and the files it hands to the HTML 3.2 writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html4_writer.h"
#include "html_test_support.h"
#include "run_program.h"
#include "temp_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::vector<std::string> html4 = {"-T", "HTML4"};

const std::string head_start =
    "<!doctype html public \"-//W3C//DTD HTML 4.0 STRICT//EN\">\n<HTML>\n<HEAD>\n"
    "  <META NAME=\"GENERATOR\" CONTENT=\"tavdoc-0.8.2 OS/2 port\">\n"
    "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n";

// The rule of the normal style in its default layouts.
const std::string normal_rule =
    "  P {margin-top:0.0pt;margin-right:0.00cm;margin-bottom:0.0pt;margin-left:0.00cm;"
    "text-indent:0.00cm;text-align:left;line-height:normal;border-left-style:none;"
    "border-right-style:none;border-top-style:none;border-bottom-style:none;"
    "font-family:Times New Roman,serif,serif;font-size:83.3%;font-weight:normal;"
    "font-style:normal;color:#000000;background-color:#ffffff;vertical-align:baseline;"
    "text-decoration:none;}\n";

kit::style_plan named(const std::string &name) {
    return kit::style_plan{name, kit::style_built_in, 0, {}, {}};
}

// A Word document of paragraphs, each in the style of that number.
kit::bytes styled_paragraphs(const std::vector<kit::style_plan> &styles,
                             const std::vector<std::pair<std::string, uint8_t>> &paragraphs) {
    std::vector<std::string> texts;
    for (const auto &p : paragraphs) texts.push_back(p.first);
    kit::word_plan plan = kit::word_with(texts);
    plan.styles = kit::styles_with(styles);
    for (size_t i = 0; i < paragraphs.size(); i++)
        plan.layout->paragraphs[i].style = paragraphs[i].second;
    return kit::word_file(plan);
}

std::string head_of(const std::string &page) {
    return page.substr(0, page.find("<BODY>\n"));
}

}  // namespace

TEST(Html4Writer, TheHeadHoldsTheTitleAndOneRulePerStyle) {
    kit::style_plan heading = named("Heading 1");
    heading.character.bold().font_size(14);
    heading.paragraph.top_space(6).horizontal_justify(1);
    kit::word_plan plan = kit::word_with({"Body"});
    plan.styles = kit::styles_with({heading, named("Plain copy")});
    plan.styles.normal_paragraph.paragraph_background(0x10, 0x20, 0x30);
    plan.page.header = kit::header_with({"A  \"title\" & <more>", "second line"}, 0);
    EXPECT_EQ(head_of(converted(kit::word_file(plan), html4)),
              head_start + "  <TITLE>A &nbsp;&quot;title&quot; &amp; &lt;more&gt;</TITLE>\n"
                           "  <STYLE TYPE=\"text/css\"><!--\n"
                           "  BODY { background-color: #102030 }\n" +
                  normal_rule +
                  "  P.Heading1 {margin-top:6.0pt;text-align:center;font-size:116.7%;"
                  "font-weight:bold;}\n"
                  "  P.Plaincopy {}\n"
                  "  --></STYLE>\n</HEAD>\n");
}

TEST(Html4Writer, AHeaderWithoutContentGivesNoTitle) {
    kit::word_plan plan = kit::word_with({"one", "two"});
    plan.page.header = kit::page_header_plan{};  // no content
    std::string page = converted(kit::word_file(plan), html4);
    EXPECT_THAT(page, Not(HasSubstr("<TITLE>")));
    EXPECT_EQ(body_of(page), "<P>one</P>\n<P>two</P>\n");
}

TEST(Html4Writer, ClassNamesAreValidAndDistinct) {
    const std::vector<kit::style_plan> styles = {
        named("Heading 1"), named("Heading-1"), named("2nd level"), named("***"),
        named("S"),         named("Heading1-2"), named("\xe9l\xe8ve"), named("")};
    // Styles 255 down to 248 name the list's elements in order.
    std::vector<std::pair<std::string, uint8_t>> paragraphs;
    for (uint8_t i = 0; i < styles.size(); i++) paragraphs.push_back({"p", 255 - i});
    const std::string page = converted(styled_paragraphs(styles, paragraphs), html4);
    const char *classes[] = {"Heading1", "Heading1-2", "S2ndlevel", "S", "S-2", "Heading12", "lve",
                             "S-3"};
    std::string rules, body;
    for (const char *name : classes) {
        rules += std::string("  P.") + name + " {}\n";
        body += std::string("<P CLASS=\"") + name + "\">p</P>\n";
    }
    EXPECT_THAT(page, testing::HasSubstr(normal_rule + rules + "  --></STYLE>"));
    EXPECT_EQ(body_of(page), body);
}

TEST(Html4Writer, AParagraphStylesOnlyWhatDiffersFromItsStyle) {
    kit::style_plan quote = named("Quote");
    quote.character.italic();
    quote.paragraph.indent_left(1);
    kit::word_plan plan = kit::word_with({"equal", "changed"});
    plan.styles = kit::styles_with({quote});
    plan.layout->paragraphs[0].style = 255;
    plan.layout->paragraphs[1].style = 255;
    // The second paragraph has a paragraph type, which makes it right-aligned
    // and its base layout bold, and no runs: the STYLE attribute says so.
    plan.layout->types.push_back({7, {}, 255, {}});
    plan.layout->types.back().paragraph.horizontal_justify(2);
    plan.layout->types.back().character.bold();
    plan.layout->paragraphs[1].type = 7;
    plan.layout->paragraphs[1].runs.clear();
    EXPECT_EQ(body_of(converted(kit::word_file(plan), html4)),
              "<P CLASS=\"Quote\">equal</P>\n"
              "<P CLASS=\"Quote\" STYLE=\"text-align:right;font-weight:bold;\">changed</P>\n");
}

TEST(Html4Writer, RunsOpenSpansAndALayoutSeenBeforeClosesBackToIt) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    // Current layout C (the style's), runs A, B, A, then C again.
    one_paragraph p;
    p.text = "aabbaacc";
    kit::codes a, b;
    a.bold();
    b.bold().text_color(255, 0, 0);
    p.runs = {{2, a}, {2, b}, {2, a}, {2, {}}};
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-weight:bold;\">aa<SPAN STYLE=\"color:#ff0000;\">bb</SPAN>aa"
              "</SPAN>cc</P>\n");
    // A, B, then C: both spans close; A, B, A left open: closed at the end.
    p.text = "aabbcc";
    p.runs = {{2, a}, {2, b}, {2, {}}};
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-weight:bold;\">aa<SPAN STYLE=\"color:#ff0000;\">bb</SPAN>"
              "</SPAN>cc</P>\n");
    p.text = "aabbaa";
    p.runs = {{2, a}, {2, b}, {2, a}};
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-weight:bold;\">aa<SPAN STYLE=\"color:#ff0000;\">bb</SPAN>aa"
              "</SPAN></P>\n");
    // Text that no run covers stays in the paragraph's layout, outside every span.
    p.text = "aab";
    p.runs = {{2, a}};
    p.runs_reach_end = false;
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-weight:bold;\">aa</SPAN>b</P>\n");
}

TEST(Html4Writer, ADecorationThatARunDropsIsOnNoElementAroundIt) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    kit::codes u, us, b, i, ub, no_u, no_us;
    u.underline();
    us.underline().strikethrough();
    b.bold();
    i.italic();
    ub.underline().bold();
    no_u.underline(0);
    no_us.underline(0).strikethrough(0);
    const struct {
        const char *what;
        std::string text;
        kit::codes normal;  // the paragraph's style
        std::vector<std::pair<uint32_t, kit::codes>> runs;
        bool runs_reach_end;
        std::string body;
    } cases[] = {
        {"an underlined run, then a bold one: the underline's SPAN closes first", "under bold", {},
         {{6, u}, {4, b}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">under </SPAN>"
         "<SPAN STYLE=\"font-weight:bold;\">bold</SPAN></P>\n"},
        {"A, B, A: B closes A's SPAN, and A opens inside B's", "aabbaa", {},
         {{2, ub}, {2, b}, {2, ub}}, true,
         "<P><SPAN STYLE=\"font-weight:bold;text-decoration:underline;\">aa</SPAN>"
         "<SPAN STYLE=\"font-weight:bold;\">bb<SPAN STYLE=\"text-decoration:underline;\">aa"
         "</SPAN></SPAN></P>\n"},
        {"the style's underline, dropped by a run: the runs that keep it carry it", "aabbcc", u,
         {{2, {}}, {2, no_u}, {2, {}}}, true,
         "<P STYLE=\"text-decoration:none;\"><SPAN STYLE=\"text-decoration:underline;\">aa"
         "</SPAN>bb<SPAN STYLE=\"text-decoration:underline;\">cc</SPAN></P>\n"},
        {"both of the style's decorations, dropped one and then both", "aabbcc", us,
         {{2, {}}, {2, no_u}, {2, no_us}}, true,
         "<P STYLE=\"text-decoration:none;\">"
         "<SPAN STYLE=\"text-decoration:line-through underline;\">aa</SPAN>"
         "<SPAN STYLE=\"text-decoration:line-through ;\">bb</SPAN>cc</P>\n"},
        {"text that no run covers has the style's underline", "aab", u, {{2, no_u}}, false,
         "<P STYLE=\"text-decoration:none;\">aa<SPAN STYLE=\"text-decoration:underline;\">b"
         "</SPAN></P>\n"},
        {"a bold run after underline + strike-through inside underline: both SPANs close",
         "aabbcc", {}, {{2, u}, {2, us}, {2, b}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">aa"
         "<SPAN STYLE=\"text-decoration:line-through underline;\">bb</SPAN></SPAN>"
         "<SPAN STYLE=\"font-weight:bold;\">cc</SPAN></P>\n"},
        // Where no run drops a decoration, the SPANs nest as before.
        {"decorations that only grow", "aabb", {}, {{2, u}, {2, us}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">aa"
         "<SPAN STYLE=\"text-decoration:line-through underline;\">bb</SPAN></SPAN></P>\n"},
        // A run that covers no text draws nothing: its SPAN opens and closes
        // as any other's, but it drops no decoration.
        {"a run of length 0 without the style's underline", "abc", u, {{0, no_u}, {3, {}}}, true,
         "<P><SPAN STYLE=\"text-decoration:none;\"></SPAN>abc</P>\n"},
        {"a last run without the style's underline over the paragraph's end only", "abc", u,
         {{3, {}}, {1, no_u}}, false, "<P>abc<SPAN STYLE=\"text-decoration:none;\"></SPAN></P>\n"},
        {"a run of length 0 without the underline around it, then back", "aabb", {},
         {{2, u}, {0, b}, {2, u}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">aa"
         "<SPAN STYLE=\"font-weight:bold;text-decoration:none;\"></SPAN>bb</SPAN></P>\n"},
        // The SPAN of a run of length 0 stands inside the underline's: the
        // next run without it still closes that one.
        {"a run of length 0 inside the underline, then a run without it", "aabb", {},
         {{2, u}, {0, b}, {2, i}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">aa"
         "<SPAN STYLE=\"font-weight:bold;text-decoration:none;\"></SPAN></SPAN>"
         "<SPAN STYLE=\"font-style:italic;\">bb</SPAN></P>\n"},
        {"runs of length 0, then text back in the layout of one of them", "aabb", {},
         {{2, u}, {0, i}, {0, b}, {2, i}}, true,
         "<P><SPAN STYLE=\"text-decoration:underline;\">aa"
         "<SPAN STYLE=\"font-style:italic;text-decoration:none;\">"
         "<SPAN STYLE=\"font-weight:bold;font-style:normal;\"></SPAN></SPAN></SPAN>"
         "<SPAN STYLE=\"font-style:italic;\">bb</SPAN></P>\n"},
        {"runs that keep the style's underline", "aabb", u, {{2, {}}, {2, b}}, true,
         "<P>aa<SPAN STYLE=\"font-weight:bold;\">bb</SPAN></P>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        one_paragraph p;
        p.text = c.text;
        p.normal_character = c.normal;
        p.runs = c.runs;
        p.runs_reach_end = c.runs_reach_end;
        EXPECT_EQ(body_of(converted(p.file(), html4)), c.body);
    }
}

// The writer keeps the SPAN tags it made, by the two layouts they were made
// for, and the layouts of one codes list are one layout through the whole
// document. A paragraph whose runs drop a decoration of its style stands in
// a layout of its own that differs from paragraph to paragraph: no tag made
// inside one paragraph's serves another's, which comes out as it does alone.
TEST(Html4Writer, ATagMadeInsideOneParagraphsOwnLayoutServesNoOtherParagraph) {
    kit::codes style, keeps_strike, drops_strike;
    style.underline().strikethrough().bold();
    keeps_strike.underline(0).bold(0);
    drops_strike.strikethrough(0);
    const auto page_of = [&](const std::vector<std::vector<std::pair<uint32_t, kit::codes>>> &runs) {
        std::vector<std::string> texts;
        for (const auto &paragraph : runs) {
            std::string text;
            for (const auto &run : paragraph) text += std::string(run.first, 'a');
            texts.push_back(text);
        }
        kit::word_plan plan = kit::word_with(texts);
        plan.styles.normal_character = style;
        for (size_t i = 0; i < runs.size(); i++) {
            kit::paragraph_element_plan &element = plan.layout->paragraphs[i];
            element.runs.clear();
            for (const auto &[length, codes] : runs[i]) element.runs.push_back({length, codes, 0});
            element.runs.back().length += 1;
        }
        return body_of(converted(kit::word_file(plan), html4));
    };
    // Alone, the first drops both decorations around its runs, the second
    // only the underline.
    const std::string both = page_of({{{2, keeps_strike}, {2, drops_strike}}});
    const std::string underline = page_of({{{2, keeps_strike}}});
    ASSERT_NE(both, underline);
    EXPECT_EQ(page_of({{{2, keeps_strike}, {2, drops_strike}}, {{2, keeps_strike}}}), both + underline);
    EXPECT_EQ(page_of({{{2, keeps_strike}}, {{2, keeps_strike}, {2, drops_strike}}}), underline + both);
}

// Markup made once serves the paragraphs and runs that repeat its two
// layouts, and markup too long to be kept is made each time: repeated,
// every paragraph and SPAN comes out as it does alone.
TEST(Html4Writer, RepeatedParagraphsAndRunsComeOutAsEachDoesAlone) {
    kit::codes framed, red, framed_run;
    framed.indent_left(1.5).indent_right(0.75).top_space(6).bottom_space(3).horizontal_justify(3);
    framed.left_border(kit::border_bytes(1, 20, kit::color_bytes(1, 2, 3)))
        .right_border(kit::border_bytes(2, 30, kit::color_bytes(4, 5, 6)))
        .top_border(kit::border_bytes(3, 1, kit::color_bytes(7, 8, 9)))
        .bottom_border(kit::border_bytes(4, 1, kit::color_bytes(10, 11, 12)));
    red.text_color(200, 0, 0).bold();
    framed_run.font("A font whose name is longer than any tag that a document of common fonts "
                    "needs, and then some more words to pass the room of a kept tag",
                    1)
        .font_size(17)
        .italic();
    const auto page_of = [&](int paragraphs) {
        std::vector<std::string> texts(static_cast<size_t>(paragraphs), "aabbcc");
        kit::word_plan plan = kit::word_with(texts);
        for (kit::paragraph_element_plan &element : plan.layout->paragraphs) {
            element.paragraph = framed;
            element.runs = {{2, red, 0}, {2, framed_run, 0}, {3, red, 0}};
        }
        return body_of(converted(kit::word_file(plan), html4));
    };
    const std::string one = page_of(1);
    ASSERT_THAT(one, HasSubstr("border-bottom-style:dashed;"));
    ASSERT_THAT(one, HasSubstr("whose name is longer"));
    EXPECT_EQ(page_of(3), one + one + one);
}

TEST(Html4Writer, ARunsSizeIsAPercentageOfTheElementItStandsIn) {
    // A paragraph of 11 points (91.7% of the page's 12), a run of 22 points
    // inside it (twice the paragraph's size), and inside that one of 11.
    one_paragraph p;
    p.text = "abc";
    p.normal_character.font_size(11);
    kit::codes big, small;
    big.font_size(22);
    small.font_size(11).bold();
    p.runs = {{1, big}, {1, small}, {1, {}}};
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-size:200.0%;\">a<SPAN STYLE=\"font-size:50.0%;"
              "font-weight:bold;\">b</SPAN></SPAN>c</P>\n");
}

TEST(Html4Writer, EachSizeAndEnclosingSizeHaveTheirOwnPercentage) {
    // In the paragraph's 11 points: 22, 49, 22 in red, inside it 26 and
    // inside that 22 again (of 26 now). The pairs 22 of 11, 49 of 11 and
    // 22 of 26 fall in one place of the properties that the writer keeps,
    // so each must be told from the one kept before it.
    one_paragraph p;
    p.text = "abcdefg";
    p.normal_character.font_size(11);
    kit::codes big, biggest, big_red, bigger, big_again;
    big.font_size(22);
    biggest.font_size(49);
    big_red.font_size(22).text_color(255, 0, 0);
    bigger.font_size(26).bold();
    big_again.font_size(22).italic();
    p.runs = {{1, big}, {1, {}}, {1, biggest}, {1, {}}, {1, big_red}, {1, bigger}, {1, big_again}};
    EXPECT_EQ(body_of(converted(p.file(), html4)),
              "<P><SPAN STYLE=\"font-size:200.0%;\">a</SPAN>b"
              "<SPAN STYLE=\"font-size:445.5%;\">c</SPAN>d"
              "<SPAN STYLE=\"font-size:200.0%;color:#ff0000;\">e"
              "<SPAN STYLE=\"font-size:118.2%;font-weight:bold;color:#000000;\">f"
              "<SPAN STYLE=\"font-size:84.6%;font-weight:normal;font-style:italic;\">g"
              "</SPAN></SPAN></SPAN></P>\n");
}

TEST(Html4Writer, BulletsAndTheBlankRule) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const struct {
        const char *what;
        std::string text;
        kit::bytes bullet;
        std::string body;
    } cases[] = {
        {"three blanks: a blank and two non-breaking ones", "a   b", {},
         "<P>a &nbsp;&nbsp;b</P>\n"},
        {"two blanks in the first eight bytes of a longer text", "ab  cdefghijklmnop", {},
         "<P>ab &nbsp;cdefghijklmnop</P>\n"},
        {"two blanks on either side of the eighth byte", "abcdefg  hijklmnop", {},
         "<P>abcdefg &nbsp;hijklmnop</P>\n"},
        {"a bullet in the paragraph's font, size and colour", " x",
         kit::bullet_bytes(10, 149, true, kit::color_bytes(0, 0, 0),
                           kit::font_bytes("Times New Roman", 3)),
         "<P><SPAN STYLE=\"\">\x95 </SPAN>&nbsp;x</P>\n"},
        {"a bullet of its own font, size and colour", "x",
         kit::bullet_bytes(12, '>', true, kit::color_bytes(0, 0, 255),
                           kit::font_bytes("Courier (compressed)", 2)),
         // The bullet is no difference of the paragraph against its style.
         "<P><SPAN STYLE=\"font-family:'Courier "
         "(compressed)',monospace,monospace;font-size:120.0%;color:#0000ff;\">&gt; </SPAN>x</P>\n"},
        {"an empty paragraph", "", {}, "<P>&nbsp;</P>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        one_paragraph p;
        p.text = c.text;
        p.runs = {{static_cast<uint32_t>(c.text.size()), {}}};
        if (!c.bullet.empty()) p.paragraph.bullet(c.bullet);
        EXPECT_EQ(body_of(converted(p.file(), html4)), c.body);
    }
}

TEST(Html4Writer, EveryByteGoesThroughTheCharacterTable) {
    std::string text;
    for (int byte = 1; byte < 256; byte++)
        if (byte != 6 && byte != ' ') text.push_back(static_cast<char>(byte));
    // 7; 8, a rule between two P elements; 9; 16
    std::string expected = "<BR>\n</P>\n<HR>\n<P>\t ";
    expected += html_bytes_from(33);
    one_paragraph p;
    p.text = text;
    EXPECT_EQ(body_of(converted(p.file(), html4)), "<P>" + expected + "</P>\n");
    EXPECT_STREQ(html4_character_table[6], "<BR>\n");
}

TEST(Html4Writer, OtherFilesGoToTheHtml32Writer) {
    html_page_batch pages;  // one run of the HTML parser for the pages below
    const kit::bytes texted = kit::texted_file(kit::texted_with({"Hi", "there"}));
    EXPECT_EQ(converted(texted, html4), converted(texted, {"-T", "HTML3"}));
    temporary_directory directory;
    std::string output = directory.file("out.html");
    for (uint8_t type : {FILE_TYPE_MBM, FILE_TYPE_SKETCH, FILE_TYPE_CLIPART}) {
        psion_file file{type, nullptr};
        EXPECT_EQ(write_html4(output.c_str(), &file, "HTML4"), -1);
        EXPECT_FALSE(file_exists(output));
    }
}

TEST(Html4Writer, TheSampleLetter) {
    const std::string bullet =
        "<SPAN STYLE=\"font-family:Symbol,serif,sans-serif;font-size:90.9%;\">\x95 </SPAN>";
    EXPECT_EQ(
        converted(kit::sample_letter(), html4),
        head_start +
            "  <TITLE>Tavistock &amp; Sons \x96 Market Gardeners</TITLE>\n"
            "  <STYLE TYPE=\"text/css\"><!--\n"
            "  BODY { background-color: #ffffff }\n"
            "  P {margin-top:0.0pt;margin-right:0.00cm;margin-bottom:0.0pt;margin-left:0.00cm;"
            "text-indent:0.00cm;text-align:left;line-height:normal;border-left-style:none;"
            "border-right-style:none;border-top-style:none;border-bottom-style:none;"
            "font-family:Times New Roman,serif,serif;font-size:91.7%;font-weight:normal;"
            "font-style:normal;color:#000000;background-color:#ffffff;vertical-align:baseline;"
            "text-decoration:none;}\n"
            "  P.Heading1 {margin-top:6.0pt;margin-bottom:3.0pt;font-size:116.7%;"
            "font-weight:bold;}\n"
            "  P.Bulleteditem {margin-left:0.60cm;text-indent:0.00cm;}\n"
            "  --></STYLE>\n</HEAD>\n<BODY>\n"
            "<P STYLE=\"text-align:right;\">Tavistock House, 12 Orchard Lane, Bath</P>\n"
            "<P STYLE=\"text-align:right;\">16 December 2026</P>\n"
            "<P>Dear Mrs Rowe,</P>\n"
            "<P><SPAN STYLE=\"font-weight:bold;\">Thank you</SPAN> for your letter and for the "
            "kind words about the garden. The roses came through the frost <SPAN "
            "STYLE=\"font-style:italic;\">far</SPAN> better than we dared hope.</P>\n"
            "<P CLASS=\"Heading1\">For Saturday</P>\n"
            "<P CLASS=\"Bulleteditem\">" + bullet + "a basket of early apples</P>\n"
            "<P CLASS=\"Bulleteditem\">" + bullet + "the seed catalogue you asked about</P>\n"
            "<P CLASS=\"Bulleteditem\">" + bullet + "two jars of quince jelly</P>\n"
            "<P>We look forward to seeing you at ten o\x92" "clock.</P>\n"
            "<P>Yours sincerely,</P>\n"
            "<P><SPAN STYLE=\"font-style:italic;\">Margaret Tavistock</SPAN></P>\n"
            "</BODY>\n</HTML>\n");
}

// The markup that the page keeps lies in places as many as the document
// needs, in one region: a page of a paragraph takes a few fresh pages for
// them, a long one a large page, where small pages written whole took some
// two hundred faults at every size. A machine short of memory may give no
// large page to one run: the fewest faults of three runs are held to the
// bound.
TEST(Html4Writer, APageTakesAFewPageFaultsAMegabyteAtEverySize) {
    if (!peak_is_measured()) GTEST_SKIP() << "the sanitizers' shadow memory faults on its own";
    if (!large_pages_offered()) GTEST_SKIP() << "the kernel gives no large pages";
    const struct {
        const char *what;
        kit::bytes file;
    } documents[] = {
        {"one paragraph", kit::word_file(kit::word_with({"Hi"}))},
        {"1 MB", kit::word_of_varied_paragraphs(1 << 20)},
        {"8 MB", kit::word_of_varied_paragraphs(8 << 20)},
    };
    temporary_directory directory;
    for (const auto &document : documents) {
        SCOPED_TRACE(document.what);
        const std::string path = directory.file("page.wrd");
        write_file(path, as_text(document.file));
        const double bound = 150 + 15 * static_cast<double>(document.file.size()) / (1 << 20);
        long fewest = -1;
        for (int run = 0; run < 3 && (fewest < 0 || static_cast<double>(fewest) > bound); run++) {
            program_result r = run_program(
                {.path = TAVDOC_PATH, .arguments = {"-T", "HTML4", "-o", "/dev/null", path}});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            if (fewest < 0 || r.minor_faults < fewest) fewest = r.minor_faults;
        }
        EXPECT_LE(static_cast<double>(fewest), bound);
    }
}
