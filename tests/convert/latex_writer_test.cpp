// The LaTeX writer as a user meets it through tavdoc -T LaTeX: the document
// frame of Word and TextEd files, itemize lists, sectioning commands and
// environments from styles, attribute groups, the character table, and the
// forms that keep any text compilable (groups balanced, no blank line in an
// argument, nothing read as an optional argument, no two strings joined).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kit_documents.h"
#include "kit_formatted.h"
#include "latex_plain_bytes.h"
#include "latex_writer.h"
#include "output_formats.h"
#include "rtf_writer.h"
#include "tavdoc_run.h"
#include "temp_files.h"

namespace {

const std::string preamble =
    "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{textcomp}\n"
    "\\usepackage{lmodern}\n\n\\begin{document}\n\n";

std::string to_latex(const kit::bytes &file) {
    program_result r = run_tavdoc({"-T", "LaTeX"}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// The commands of breakable underlined text, which the preamble of a
// document with underlined text defines before the document begins.
const std::string underline_commands =
    "\\newsavebox{\\tavword}\n"
    "\\DeclareRobustCommand{\\tavunderline}[1]{\\leavevmode\\sbox{\\tavword}{#1}%\n"
    "  \\rlap{\\vrule height -.35ex depth .45ex width \\wd\\tavword}\\usebox{\\tavword}}\n"
    "\\DeclareRobustCommand{\\tavunderlinedblank}{\\leaders\\hrule height -.35ex depth .45ex\n"
    "  \\hskip\\fontdimen2\\font plus\\fontdimen3\\font minus\\fontdimen4\\font\\relax}\n";

// The preamble of a document with underlined text.
std::string underlined_preamble() {
    std::string text = preamble;
    return text.insert(text.find("\n\\begin{document}"), underline_commands);
}

// What stands between the preamble (with the underline commands when the
// document has underlined text) and the end of a Word document.
std::string body(const std::vector<kit::formatted_paragraph> &paragraphs) {
    std::string latex =
        to_latex(kit::word_file(kit::formatted_word(paragraphs, kit::random_word_styles())));
    std::string start = preamble;
    if (latex.compare(0, start.size(), start) != 0) start = underlined_preamble();
    if (latex.compare(0, start.size(), start) != 0) return "no preamble: " + latex;
    size_t end = latex.rfind("\\end{document}\n");
    if (end == std::string::npos) return "no end: " + latex;
    return latex.substr(start.size(), end - start.size());
}

kit::formatted_paragraph pieces(std::vector<kit::piece> runs, uint8_t style = 0,
                                kit::codes paragraph = {}) {
    return {std::move(runs), paragraph, style};
}

kit::codes italic() { return kit::codes{}.italic(); }
kit::codes bold() { return kit::codes{}.bold(); }
kit::codes underline() { return kit::codes{}.underline(); }

// The style numbers of kit::random_word_styles.
constexpr uint8_t SECTION = 255, SUBSECTION = 254, SUBSUBSECTION = 253, PARAGRAPH = 252,
                  SUBPARAGRAPH = 251, LEVEL_6 = 250, LEVEL_MINUS_1 = 249, QUOTATION = 248,
                  CAPITAL_QUOTATION = 247;

struct body_case {
    const char *what;
    std::vector<kit::formatted_paragraph> paragraphs;
    std::string expected;
};

void check_bodies(const std::vector<body_case> &cases) {
    for (const body_case &c : cases) EXPECT_EQ(body(c.paragraphs), c.expected) << c.what;
}

}  // namespace

TEST(LatexWriter, DocumentFrames) {
    EXPECT_EQ(to_latex(kit::word_file(kit::word_with({"Hi", "there"}))),
              preamble + "Hi\n\nthere\n\n\\end{document}\n");
    // A TextEd document's lines stand as they are, in a fixed-width font.
    EXPECT_EQ(to_latex(kit::texted_file(kit::texted_with({"Hi", "there"}))),
              preamble + "\\begin{flushleft}\\ttfamily\n\\mbox{}Hi\\\\\n\\mbox{}there\n"
                         "\\end{flushleft}\n\n\\end{document}");
    // The page header's lines follow the end of a Word document; the footer
    // and a TextEd document's header are not written.
    kit::word_plan word = kit::word_with({"Body"});
    word.page.header = kit::header_with({"Top", "line 2"});
    word.page.footer = kit::header_with({"Bottom"});
    EXPECT_EQ(to_latex(kit::word_file(word)),
              preamble + "Body\n\n\\end{document}\nTop\n\nline 2\n\n");
    kit::texted_file_plan texted = kit::texted_with({"Body"});
    texted.page.header = kit::header_with({"Top"});
    EXPECT_EQ(to_latex(kit::texted_file(texted)),
              preamble + "\\begin{flushleft}\\ttfamily\n\\mbox{}Body\n\\end{flushleft}\n\n"
                         "\\end{document}");
}

// The RTF writer shares the frame; both are checked here.
TEST(LatexWriter, RefusesOtherFileTypesBeforeOpeningTheOutput) {
    temporary_directory dir;
    for (output_writer writer : {write_latex, write_rtf}) {
        for (uint8_t type : {FILE_TYPE_MBM, FILE_TYPE_SKETCH, FILE_TYPE_CLIPART, FILE_TYPE_SHEET}) {
            psion_file file{type, nullptr};
            EXPECT_EQ(writer(dir.file("out").c_str(), &file, "LATEX"), -1) << int(type);
            EXPECT_FALSE(file_exists(dir.file("out")));
        }
    }
}

TEST(LatexWriter, BulletedParagraphsBecomeItemsOfOneList) {
    check_bodies({
        {"two items, then plain text",
         {kit::bulleted("apples"), kit::bulleted("pears"), kit::plain("plums")},
         "\\begin{itemize}\n\n\\item apples\n\n\\item pears\n\n\\end{itemize}\n\nplums\n\n"},
        {"a list at the end is closed before the document ends",
         {kit::plain("fruit"), kit::bulleted("figs")},
         "fruit\n\n\\begin{itemize}\n\n\\item figs\n\n\\end{itemize}\n\n"},
        {"two lists",
         {kit::bulleted("a"), kit::plain("b"), kit::bulleted("c")},
         "\\begin{itemize}\n\n\\item a\n\n\\end{itemize}\n\nb\n\n\\begin{itemize}\n\n\\item c\n\n"
         "\\end{itemize}\n\n"},
    });
    // A TextEd document's lines are plain text, without a list.
    kit::texted_file_plan texted = kit::formatted_texted({kit::bulleted("only")});
    EXPECT_EQ(to_latex(kit::texted_file(texted)),
              preamble + "\\begin{flushleft}\\ttfamily\n\\mbox{}only\n\\end{flushleft}\n\n"
                         "\\end{document}");
}

TEST(LatexWriter, StylesGiveSectioningCommandsAndEnvironments) {
    check_bodies({
        {"level 1", {kit::plain("Intro", SECTION)}, "\\section{Intro}\n\n"},
        {"level 2", {kit::plain("Intro", SUBSECTION)}, "\\subsection{Intro}\n\n"},
        {"level 3", {kit::plain("Intro", SUBSUBSECTION)}, "\\subsubsection{Intro}\n\n"},
        {"level 4", {kit::plain("Intro", PARAGRAPH)}, "\\paragraph{Intro}\n\n"},
        {"level 5", {kit::plain("Intro", SUBPARAGRAPH)}, "\\subparagraph{Intro}\n\n"},
        {"level 6", {kit::plain("Intro", LEVEL_6)}, "Intro\n\n"},
        {"level -1", {kit::plain("Intro", LEVEL_MINUS_1)}, "Intro\n\n"},
        // The quotation style is italic: its text opens a group as a run.
        {"quotation", {kit::plain("Said", QUOTATION)},
         "\\begin{quotation}\n\\emph{Said}\n\\end{quotation}\n\n"},
        {"the style name's case counts", {kit::plain("Said", CAPITAL_QUOTATION)}, "Said\n\n"},
        {"a quotation item", {pieces({{"Said", {}}}, QUOTATION, kit::bullet_on())},
         "\\begin{itemize}\n\n\\item \\begin{quotation}\n\\emph{Said}\n\\end{quotation}\n\n"
         "\\end{itemize}\n\n"},
        // A heading starts from its own character layout: the italic of the
        // level 1 style opens no group.
        {"heading runs against the style's layout",
         {pieces({{"Big ", {}}, {"plain", kit::codes{}.italic(0)}, {" again", {}}}, SECTION)},
         "\\section{Big plain\\emph{ again}}\n\n"},
    });
}

TEST(LatexWriter, AttributeGroupsAlwaysCloseTheirOwnGroup) {
    kit::codes ib = kit::codes{}.italic().bold();
    kit::codes all = kit::codes{}.italic().bold().underline();
    check_bodies({
        {"a run in italic", {pieces({{"a ", {}}, {"b", italic()}, {" c", {}}})},
         "a \\emph{b} c\n\n"},
        {"bold and underline", {pieces({{"b", bold()}, {"u", underline()}})},
         "\\textbf{b}\\tavunderline{u}\n\n"},
        {"nested, closed in order", {pieces({{"a", italic()}, {"b", ib}, {"c", italic()}, {"d", {}}})},
         "\\emph{a\\textbf{b}c}d\n\n"},
        // Italic ends before bold: bold's group closes and opens again.
        {"nested, closed out of order", {pieces({{"a", italic()}, {"b", ib}, {"c", bold()}})},
         "\\emph{a\\textbf{b}}\\textbf{c}\n\n"},
        {"one off, another on", {pieces({{"a", bold()}, {"b", italic()}})},
         "\\textbf{a}\\emph{b}\n\n"},
        {"all three, the outer one ends",
         {pieces({{"a", all}, {"b", kit::codes{}.bold().underline()}})},
         "\\emph{\\textbf{\\tavunderline{a}}}\\textbf{\\tavunderline{b}}\n\n"},
        {"groups left open end with the paragraph", {pieces({{"a", all}})},
         "\\emph{\\textbf{\\tavunderline{a}}}\n\n"},
        {"a heading's groups close inside its argument",
         {pieces({{"Open ", {}}, {"end", italic()}}, SUBSECTION)},
         "\\subsection{Open \\emph{end}}\n\n"},
        {"size and colour write nothing",
         {pieces({{"a", kit::codes{}.font_size(20).text_color(255, 0, 0)}, {"b", {}}})}, "ab\n\n"},
    });
}

TEST(LatexWriter, CharacterTable) {
    check_bodies({
        {"specials", {kit::plain("50% & $5 #1 a_b {x} ^ \\ | < >")},
         "50\\% \\& \\$5 \\#1 a\\_b \\{x\\} \\textasciicircum{} $\\backslash$ $|$ $<$ $>$\n\n"},
        {"a tilde stays a tilde", {kit::plain("~")}, "\\textasciitilde{}\n\n"},
        {"control words stand alone", {kit::plain("\x8Cuvre \x9Cil \xC5ngstr\xF6m \xC6sop Stra\xDF" "e")},
         "{\\OE}uvre {\\oe}il {\\AA}ngstr\\\"om {\\AE}sop Stra{\\ss}e\n\n"},
        {"once dropped or changed", {kit::plain("a\xA0" "b \xDE\xFE \xAB\xBB \x80 \xA2 \xA8 \xB0")},
         "a~b {\\TH}{\\th} \\guillemotleft{}\\guillemotright{} \\texteuro{} \\textcent{} "
         "\\textasciidieresis{} \\textdegree{}\n\n"},
        {"dropped control bytes, blanks", {kit::plain("a\x01\x1f\x7f" "b\x09" "c\x10" "d")},
         "ab c d\n\n"},
    });
    // The table itself: the terminating zero and the unassigned bytes are empty.
    for (int byte : {0, 5, 127, 129, 141, 143, 144, 157})
        EXPECT_STREQ(latex_character_table[byte], "") << byte;
}

TEST(LatexWriter, BreaksKeepTheOutputCompilable) {
    check_bodies({
        {"a line break", {kit::plain("a\x07" "b")}, "a\\\\b\n\n"},
        {"a line break first begins the line", {kit::plain("\x07" "a")}, "\\leavevmode\\\\a\n\n"},
        {"a line break first in a group", {pieces({{"\x07" "a", italic()}})},
         "\\emph{\\leavevmode\\\\a}\n\n"},
        {"a line break after a page break", {kit::plain("a\x08\x07" "b")},
         "a\n\n\\leavevmode\\\\b\n\n"},
        {"a line break before [", {kit::plain("a\x07[1]")}, "a\\\\{}[1]\n\n"},
        {"a line break and a blank before [", {kit::plain("a\x07 [1]")}, "a\\\\ {}[1]\n\n"},
        {"a line break before *", {kit::plain("a\x07*")}, "a\\\\{}*\n\n"},
        {"an item that starts with [", {kit::bulleted("[1] first")},
         "\\begin{itemize}\n\n\\item {}[1] first\n\n\\end{itemize}\n\n"},
        {"a page break in groups closes and reopens them",
         {pieces({{"a\x08" "b", kit::codes{}.italic().bold()}})},
         "\\emph{\\textbf{a}}\n\n\\emph{\\textbf{b}}\n\n"},
        {"a page break in a heading is a line break", {kit::plain("a\x08" "b", SUBSECTION)},
         "\\subsection{a\\\\b}\n\n"},
        {"a heading in an item", {pieces({{"Head", {}}}, SUBSECTION, kit::bullet_on())},
         "\\begin{itemize}\n\n\\item \\leavevmode\\subsection{Head}\\leavevmode\n\n"
         "\\end{itemize}\n\n"},
    });
}

TEST(LatexWriter, NoTwoStringsJoin) {
    check_bodies({
        {"dashes", {kit::plain("-\x96 \x96- -- \x96\x97")}, "-{}-- --{}- -{}- --{}---\n\n"},
        {"quotes", {kit::plain("`` '' \x91\x91 \x92\x92 !` ?` ,,")},
         "`{}` '{}' `{}` '{}' !{}` ?{}` ,{},\n\n"},
        {"across runs that write no change",
         {pieces({{"-", kit::codes{}.font_size(12)}, {"-", kit::codes{}.font_size(14)}})},
         "-{}-\n\n"},
        {"across a group", {pieces({{"-", {}}, {"-", italic()}})}, "-\\emph{-}\n\n"},
        {"blanks separate", {kit::plain("- -")}, "- -\n\n"},
    });
}

TEST(LatexWriter, LongParagraphsAreCutIntoLines) {
    std::string text(5000, 'x');
    std::string latex = body({kit::plain(text)});
    size_t longest = 0, line = 0;
    std::string joined;
    for (char c : latex) {
        line = c == '\n' ? 0 : line + 1;
        longest = std::max(longest, line);
    }
    EXPECT_LT(longest, 1100u);
    // Each cut is a comment at the end of a line, which joins the lines.
    size_t start = 0, cut;
    while ((cut = latex.find("%\n", start)) != std::string::npos) {
        joined += latex.substr(start, cut - start);
        start = cut + 2;
    }
    joined += latex.substr(start);
    EXPECT_EQ(joined, text + "\n\n");
}

TEST(LatexWriter, ALineIsCutBeforeTheFirstCharacterPastItsThousandth) {
    // A blank is never the place of a cut: the cut comes before the next
    // character that is not one, whatever is written a run at a time.
    struct cut_case {
        const char *what;
        std::string text;
        std::string latex;
    } const cases[] = {
        {"letters", std::string(2100, 'x'),
         std::string(1001, 'x') + "%\n" + std::string(1001, 'x') + "%\n" + std::string(98, 'x')},
        {"a blank at the limit", std::string(1000, 'x') + "  y" + std::string(5, 'z'),
         std::string(1000, 'x') + "  %\ny" + std::string(5, 'z')},
        {"an escaped character at the limit", std::string(1001, 'x') + "&y",
         std::string(1001, 'x') + "%\n\\&y"},
        {"a command's optional argument after a blank", "a\x07 [" + std::string(1200, 'q'),
         "a\\\\ {}[" + std::string(994, 'q') + "%\n" + std::string(206, 'q')},
    };
    for (const cut_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body({kit::plain(c.text)}), c.latex + "\n\n");
    }
}

TEST(LatexWriter, UnderlinedTextBreaksBetweenItsWords) {
    kit::codes underlined_bold = kit::codes{}.underline().bold();
    check_bodies({
        {"a box per word, underlined glue for each blank between",
         {pieces({{"a b  c", underline()}})},
         "\\tavunderline{a}\\tavunderlinedblank{}\\tavunderline{b}\\tavunderlinedblank{}"
         "\\tavunderlinedblank{}\\tavunderline{c}\n\n"},
        {"groups opened inside the underline close and open again around a blank",
         {pieces({{"x ", underline()}, {"y z", underlined_bold}})},
         "\\tavunderline{x}\\tavunderlinedblank{}\\tavunderline{\\textbf{y}}\\tavunderlinedblank{}"
         "\\tavunderline{\\textbf{z}}\n\n"},
        {"a group outside the underline stays open", {pieces({{"a ", bold()}, {"b c", underlined_bold}})},
         "\\textbf{a \\tavunderline{b}\\tavunderlinedblank{}\\tavunderline{c}}\n\n"},
        {"a line break stands outside the boxes", {pieces({{"a\x07" "b", underline()}})},
         "\\tavunderline{a}\\\\\\tavunderline{b}\n\n"},
        {"a heading", {pieces({{"A b", underline()}}, SUBSECTION)},
         "\\subsection{\\tavunderline{A}\\tavunderlinedblank{}\\tavunderline{b}}\n\n"},
    });
    // Only a document with underlined text defines the commands.
    const std::string latex =
        to_latex(kit::word_file(kit::formatted_word({pieces({{"u", underline()}})})));
    EXPECT_EQ(latex.substr(0, underlined_preamble().size()), underlined_preamble());
}

TEST(LatexWriter, ATextEdDocumentKeepsItsLinesTabsAndBlanks) {
    const std::string blanks7 = "\\ \\ \\ \\ \\ \\ \\ ";
    EXPECT_EQ(to_latex(kit::texted_file(
                  kit::texted_with({"a\tb", "", "  c", "12345678\tx", "<>|\\'` \x96\x97\x99~"}))),
              preamble + "\\begin{flushleft}\\ttfamily\n"
                         "\\mbox{}a" + blanks7 + "b\\\\\n"
                         "\\mbox{}\\\\\n"
                         "\\mbox{}\\ \\ c\\\\\n"
                         "\\mbox{}12345678" + blanks7 + "\\ x\\\\\n"
                         "\\mbox{}\\textless{}\\textgreater{}\\textbar{}\\textbackslash{}"
                         "\\textquotesingle{}\\textasciigrave{}\\ \\textendash{}\\textemdash{}"
                         "{\\rmfamily\\texttrademark}\\textasciitilde{}\n"
                         "\\end{flushleft}\n\n\\end{document}");
}

// Every byte above 127 is written as a command, so no input encoding
// matters (and none is declared).
TEST(LatexWriter, TheOutputIsPlainAscii) {
    const std::string every = kit::every_byte_text();
    for (const kit::bytes &file : {kit::word_file(kit::word_with({every})),
                                   kit::texted_file(kit::texted_with({every})),
                                   kit::realistic_letter(), kit::opl_program()}) {
        const std::string latex = to_latex(file);
        ASSERT_FALSE(latex.empty());
        for (char c : latex) ASSERT_LT(static_cast<unsigned char>(c), 128u) << latex;
    }
}

// The text loop copies runs of letters, digits, ". / : ;" and (outside an
// underline) blanks whole and takes every other byte on its own: what it
// writes must not depend on where a run of either kind begins or ends.
TEST(LatexWriter, TextReadsTheSameWhereverItsRunsOfPlainBytesEnd) {
    const kit::codes size12 = kit::codes{}.font_size(12);
    const kit::codes size14 = kit::codes{}.font_size(14);
    check_bodies({
        {"an accented letter at the end of a run", {pieces({{"caf\xE9", size12}, {"s", size14}})},
         "caf\\'es\n\n"},
        {"a soft hyphen at the end of a run, a hyphen after it",
         {pieces({{"a\xAD", size12}, {"-b", size14}})}, "a\\-{}-b\n\n"},
        {"a dash at the end of a run, a hyphen after it",
         {pieces({{"a\x96", size12}, {"-b", size14}})}, "a--{}-b\n\n"},
        {"a ligature pair split by a run of blanks",
         {pieces({{"-", size12}, {"  ", size14}, {"-", size12}})},
         "-  -\n\n"},
        {"characters that stand for themselves between ligature characters",
         {kit::plain("-\"-(-)-+-=-@-]-.-")}, "-\"-(-)-+-=-@-]-.-\n\n"},
        {"blanks after an item keep its optional argument away", {kit::bulleted("  [1]")},
         "\\begin{itemize}\n\n\\item   {}[1]\n\n\\end{itemize}\n\n"},
        {"a letter after an item ends its optional argument", {kit::bulleted(" a[1]")},
         "\\begin{itemize}\n\n\\item  a[1]\n\n\\end{itemize}\n\n"},
        {"blanks after a line break keep the star away", {kit::plain("a\x07  *")},
         "a\\\\  {}*\n\n"},
        {"tabs and blanks in an underline, at the end of its run",
         {pieces({{"a\t\x10 ", underline()}, {"b", kit::codes{}.underline().font_size(14)}})},
         "\\tavunderline{a}\\tavunderlinedblank{}\\tavunderlinedblank{}\\tavunderlinedblank{}"
         "\\tavunderline{b}\n\n"},
    });
}

// Texts of every length up to 40 with a byte that stops a run at every place
// (the runs are tested sixteen bytes at a time, the last sixteen of a text
// overlapping those before, a text under sixteen bytes in a copy): each
// byte's entry, in order.
TEST(LatexWriter, AStoppingByteAtEveryPlaceOfShortTexts) {
    std::vector<kit::formatted_paragraph> paragraphs;
    std::string expected;
    for (size_t length = 1; length <= 40; length++) {
        for (size_t place = 0; place < length; place++) {
            std::string text;
            for (size_t k = 0; k < length; k++)
                text += k == place ? '\xE9' : static_cast<char>(k % 3 == 2 ? ' ' : 'a' + k % 26);
            paragraphs.push_back(kit::plain(text));
            for (char c : text) expected += latex_character_table[static_cast<uint8_t>(c)];
            expected += "\n\n";
        }
    }
    EXPECT_EQ(body(paragraphs), expected);
}

// Where a line reaches its limit within a run of plain bytes, at its end, or
// in the run after it, the cut stands before the first character past the
// thousandth, as it does for a character on its own.
TEST(LatexWriter, ALineIsCutAtItsLimitWhereverARunEnds) {
    const kit::codes size12 = kit::codes{}.font_size(12);
    const kit::codes size14 = kit::codes{}.font_size(14);
    const std::string x1000(1000, 'x');
    check_bodies({
        {"a run ends at the thousandth character",
         {pieces({{x1000, size12}, {"yz", size14}})}, x1000 + "y%\nz\n\n"},
        {"a run ends at the thousand and first",
         {pieces({{x1000 + "x", size12}, {"y", size14}})}, x1000 + "x%\ny\n\n"},
        {"a run reaches past the limit by one", {pieces({{x1000 + "xy", size12}})},
         x1000 + "x%\ny\n\n"},
        {"blanks reach the limit, a run after them",
         {pieces({{std::string(999, 'x') + "  ", size12}, {"ab", size14}})},
         std::string(999, 'x') + "  %\nab\n\n"},
        {"an accented letter after a run at the limit",
         {pieces({{x1000 + "x", size12}, {"\xE9", size14}})}, x1000 + "x%\n\\'e\n\n"},
    });
}

// The bytes that the text loop copies in runs are those the table writes as
// themselves and that neither join a neighbour nor begin an optional argument.
TEST(LatexWriter, PlainBytesStandForThemselvesAndJoinNothing) {
    const std::string joining = "-,`'<>!?[*";
    int plain = 0;
    for (int byte = 0; byte < 256; byte++) {
        if (!is_latex_plain_byte(static_cast<unsigned char>(byte))) continue;
        plain++;
        EXPECT_EQ(std::string(latex_character_table[byte]), std::string(1, static_cast<char>(byte)))
            << byte;
        EXPECT_EQ(joining.find(static_cast<char>(byte)), std::string::npos) << byte;
    }
    EXPECT_EQ(plain, 26 + 26 + 10 + 4);  // the letters, the digits, ". / : ;"
}

namespace {

// Whether TeX reads the two characters as one (a ligature of the fonts).
bool ligature(char last, char next) {
    if (last == '!' || last == '?') return next == '`';
    return next == last && std::string("-,`'<>").find(last) != std::string::npos;
}

// A string that is a character after what the text has written: "{}"
// before it where the two would join (separate), a cut where the line is
// past its limit.
void put_character(std::string &out, size_t &line, char &joint, const std::string &entry,
                   bool separate) {
    if (separate) {
        out += "{}";
        line += 2;
    }
    if (line > 1000) {
        out += "%\n";
        line = 0;
    }
    out += entry;
    line += entry.size();
    joint = entry.back();
}

// What the writer is to make of a text that stands in one run outside any
// group, worked out byte by byte from the character table and the rules of
// the output: "{}" between two strings that TeX would join (a ligature, or a
// "[" or "*" read as the optional argument of the line break before it,
// across blanks too), a cut before a character past the thousandth of a
// line, "\leavevmode" before a line break that begins a line.
std::string expected_text(const std::string &text) {
    std::string out;
    size_t line = 0;
    bool horizontal = false;
    char joint = 0;          // the last character that a ligature could take
    bool line_break = false;  // a line break waits for a "[" or "*"
    for (unsigned char byte : text) {
        const std::string entry = latex_character_table[byte];
        if (entry.empty()) continue;
        if (byte == 6 || byte == 8) {
            out += entry;
            line = 0;
            horizontal = false;
            joint = 0;
            line_break = false;
            continue;
        }
        if (byte == 7) {
            if (!horizontal) {
                out += "\\leavevmode";
                line += 11;
            }
            out += entry;
            line += entry.size();
            horizontal = true;
            joint = 0;
            line_break = true;
            continue;
        }
        if (entry == " ") {
            out += entry;
            line++;
            joint = 0;
            continue;
        }
        put_character(out, line, joint, entry,
                      (line_break && (entry[0] == '[' || entry[0] == '*')) ||
                          (joint != 0 && ligature(joint, entry[0])));
        horizontal = true;
        line_break = false;
    }
    return out;
}

// Every byte that may stand in a paragraph's text (all but 0 and the
// paragraph end, 6).
std::vector<unsigned char> text_bytes() {
    std::vector<unsigned char> bytes;
    for (int byte = 1; byte < 256; byte++)
        if (byte != 6) bytes.push_back(static_cast<unsigned char>(byte));
    return bytes;
}

// The body of the paragraphs against the one expected, shown where they
// first differ.
void expect_body(const std::vector<kit::formatted_paragraph> &paragraphs,
                 const std::string &expected) {
    const std::string got = body(paragraphs);
    if (got == expected) return;
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) at++;
    const size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << "differs at " << at << "\n got: " << got.substr(from, 160)
                  << "\nwant: " << expected.substr(from, 160);
}

// How check_texts places each text: as a paragraph of its own, or as the
// second run of one whose first run, in another size, writes a letter (so
// that the text begins where a line has begun), or both.
enum text_places { ALONE = 1, AFTER_A_RUN = 2, BOTH = 3 };

void check_texts(const std::vector<std::string> &texts, text_places places = BOTH) {
    std::vector<kit::formatted_paragraph> paragraphs;
    std::string expected;
    for (const std::string &text : texts) {
        if (places & ALONE) {
            paragraphs.push_back(kit::plain(text));
            expected += expected_text(text) + "\n\n";
        }
        if (places & AFTER_A_RUN) {
            paragraphs.push_back(
                pieces({{"w", kit::codes{}.font_size(12)}, {text, kit::codes{}.font_size(14)}}));
            expected += expected_text("w" + text) + "\n\n";
        }
    }
    expect_body(paragraphs, expected);
}

// The test's large texts given back to the system: the programs that later
// tests start and measure would count memory the test process holds as
// theirs.
struct give_back_memory {
    ~give_back_memory() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
};

}  // namespace

// The model above against the writer's own cases.
TEST(LatexWriter, TheTextModelAgreesWithTheWriter) {
    EXPECT_EQ(expected_text("a\x07 [1]"), "a\\\\ {}[1]");
    EXPECT_EQ(expected_text("-\x96 \x96- -- \x96\x97"), "-{}-- --{}- -{}- --{}---");
    EXPECT_EQ(expected_text(std::string(1001, 'x') + "&y"), std::string(1001, 'x') + "%\n\\&y");
    EXPECT_EQ(expected_text("\x07" "a"), "\\leavevmode\\\\a");
}

// Every byte value at every place of texts longer than the blocks the loop
// tests at once, among letters, blanks and the bytes that stop its runs:
// each byte's string as the table has it.
TEST(LatexWriter, EveryByteAtEveryPlace) {
    const give_back_memory given_back;
    // a document for every eight bytes, so that the tests keep little memory
    // (the programs that later tests start count it as theirs)
    std::vector<std::string> texts;
    for (unsigned char byte : text_bytes()) {
        if (byte % 8 == 0) {
            check_texts(texts, ALONE);
            texts.clear();
        }
        for (size_t place = 0; place < 70; place += (place < 36 ? 1 : 5)) {
            std::string text;
            for (size_t k = 0; k < 70; k++)
                text += k == place ? static_cast<char>(byte)
                        : k % 11 == 10 ? ' '
                        : k % 23 == 5  ? '\xE9'
                                       : static_cast<char>('a' + k % 26);
            texts.push_back(text);
        }
    }
    check_texts(texts, ALONE);
}

// The bytes whose strings can join, or be joined by, a neighbour, before
// every byte, directly or across a dropped byte or a blank (a test each, so
// that each stays short under the sanitizers), in the first block and in a
// text's last bytes.
namespace {

struct joint {
    const char *name;
    const char *between;  // what stands between the joining byte and the next
};

class LatexJoining : public ::testing::TestWithParam<joint> {};

}  // namespace

TEST_P(LatexJoining, JoiningBytesBeforeEveryByte) {
    const give_back_memory given_back;
    const std::string joining = std::string("-,`'<>!?[*\x07\x91\x92\x93\x94\x96\x97\xA1\xAD\xBF") +
                                "\x01" "\x09" "\x10" "\x20";
    const char *between = GetParam().between;
    for (unsigned char first : joining) {
        std::vector<std::string> texts;  // a document for each first byte
        for (unsigned char second : text_bytes()) {
            for (size_t place : {size_t{0}, size_t{61}}) {
                std::string text = "q" + std::string(place, 'x');
                text += static_cast<char>(first);
                text += between;
                text += static_cast<char>(second);
                texts.push_back(text + std::string(place % 7, 'y'));
            }
        }
        check_texts(texts, AFTER_A_RUN);
    }
}

INSTANTIATE_TEST_SUITE_P(Between, LatexJoining,
                         ::testing::Values(joint{"directly", ""}, joint{"across_a_dropped_byte", "\x01"},
                                           joint{"across_a_blank", " "}),
                         [](const ::testing::TestParamInfo<joint> &param) { return std::string(param.param.name); });

// Lines that reach their limit at every place of a block, in letters,
// blanks, strings of the table and ligature characters: the cut before the
// first character past the thousandth.
TEST(LatexWriter, TheLineLimitAtEveryPlaceOfABlock) {
    const give_back_memory given_back;
    const std::vector<std::string> fillers = {"x", "ab ", "a   ", "\xE9", "x\xE9-", "--", "\xE4\xF6 ",
                                              "a\x01", "\t"};
    for (const std::string &filler : fillers) {
        std::vector<std::string> texts;  // a document for each filler
        for (size_t start = 900; start < 1000; start += 3) {
            std::string text(start, 'z');
            while (text.size() < 2200) text += filler;
            texts.push_back(text);
            if (texts.size() == 17) {
                check_texts(texts);
                texts.clear();
            }
        }
        check_texts(texts);
    }
    // and a paragraph longer than the output's buffer takes at once
    std::string text;
    while (text.size() < 70000) text += "Gr\xFC\xDF" "e, caf\xE9 -- na\xEFve \x93quote\x94; ";
    check_texts({text});
}

namespace {

// The same for a text that stands in one underlined run: each blank (the
// blank, the tab, 16) underlined glue outside the word's box, the box
// closed before the first of a row of blanks and opened after the last.
std::string expected_underlined(const std::string &text) {
    const std::string open = "\\tavunderline{";
    const std::string glue = "\\tavunderlinedblank{}";
    std::string out = open;
    size_t line = open.size();
    char joint = 0;
    const auto blank = [&text](size_t k) {
        return k < text.size() && std::string(latex_character_table[static_cast<uint8_t>(text[k])]) == " ";
    };
    for (size_t k = 0; k < text.size(); k++) {
        const std::string entry = latex_character_table[static_cast<uint8_t>(text[k])];
        if (entry.empty()) continue;
        if (blank(k)) {
            const std::string piece =
                (k > 0 && blank(k - 1) ? "" : "}") + glue + (blank(k + 1) ? "" : open);
            out += piece;
            line += piece.size();
            joint = 0;
            continue;
        }
        put_character(out, line, joint, entry, joint != 0 && ligature(joint, entry[0]));
    }
    return out + "}";
}

}  // namespace

// Underlined text of every length to two blocks and more, with blanks alone
// and in rows, rows broken by a dropped byte, and stopping bytes, at every
// place; and long underlined text, cut at its limit wherever a line ends.
TEST(LatexWriter, UnderlinedBlanksAtEveryPlace) {
    const give_back_memory given_back;
    const std::string pattern = "ab c  d\t\x10" "e\xE9 \x01 f- -g\x96  \x97h,,i";
    std::vector<std::string> texts;
    for (size_t length = 1; length <= 140; length++)
        for (size_t shift = 0; shift < pattern.size(); shift += 5) {
            std::string text;
            for (size_t k = 0; k < length; k++) text += pattern[(k + shift) % pattern.size()];
            texts.push_back(text);
        }
    for (size_t start = 950; start < 1000; start += 7) {
        std::string text(start, 'u');
        while (text.size() < 2500) text += pattern;
        texts.push_back(text);
    }
    std::vector<kit::formatted_paragraph> paragraphs;
    std::string expected;
    for (const std::string &text : texts) {
        paragraphs.push_back(pieces({{text, underline()}}));
        expected += expected_underlined(text) + "\n\n";
        paragraphs.push_back(pieces({{"w", kit::codes{}.underline().font_size(12)},
                                     {text, kit::codes{}.underline().font_size(14)}}));
        expected += expected_underlined("w" + text) + "\n\n";
    }
    expect_body(paragraphs, expected);
}

// Underlined rows of blanks long enough that the output's buffer fills
// between two blanks of a row, and rows broken by dropped bytes: the groups
// stay closed from the first blank of a row to its last.
TEST(LatexWriter, UnderlinedRowsOfBlanksAcrossTheOutputsBuffer) {
    const give_back_memory given_back;
    std::string text;
    for (size_t k = 0; text.size() < 40000; k++)
        text += "a" + std::string(20 + k % 37, ' ') + (k % 5 == 0 ? "\x01 " : "");
    expect_body({pieces({{text, underline()}})}, expected_underlined(text) + "\n\n");
}
