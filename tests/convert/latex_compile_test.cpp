// tavdoc -T LaTeX output as a LaTeX user meets it: every document is
// compiled by the real pdflatex and its text read back with pdftotext. A
// document of every byte, the same bytes inside every group and block the
// writer makes, a document of every layout combination it translates, and
// random documents: all compile without error and show their characters.
// The compilations run in one test, a table of documents with what each
// must show, since each run of pdflatex costs about half a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "kit_documents.h"
#include "kit_formatted.h"
#include "tavdoc_run.h"
#include "temp_files.h"

namespace {

// What pdftotext shows for each byte of the handheld's text (code page
// 1252), as UTF-8. Quotes are typeset as curly quotes, the no-break space
// and the soft hyphen show no mark of their own, and the fonts name the
// superior digits as plain digits. Dropped bytes show nothing.
std::string shown(int byte) {
    static const char *const high[128] = {
        "€", "", "‚", "ƒ", "„", "...", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "", "Ž", "",
        "", "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "", "ž", "Ÿ",
        "", "¡", "¢", "£", "¤", "¥", "¦", "§", "¨", "©", "ª", "«", "¬", "", "®", "¯",
        "°", "±", "2", "3", "´", "µ", "¶", "·", "¸", "1", "º", "»", "¼", "½", "¾", "¿",
        "À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É", "Ê", "Ë", "Ì", "Í", "Î", "Ï",
        "Ð", "Ñ", "Ò", "Ó", "Ô", "Õ", "Ö", "×", "Ø", "Ù", "Ú", "Û", "Ü", "Ý", "Þ", "ß",
        "à", "á", "â", "ã", "ä", "å", "æ", "ç", "è", "é", "ê", "ë", "ì", "í", "î", "ï",
        "ð", "ñ", "ò", "ó", "ô", "õ", "ö", "÷", "ø", "ù", "ú", "û", "ü", "ý", "þ", "ÿ",
    };
    if (byte >= 128) return high[byte - 128];
    if (byte == '\'') return "’";
    if (byte == '`') return "‘";
    if (byte > 32 && byte < 127) return std::string(1, static_cast<char>(byte));
    return "";  // blanks, breaks and dropped control bytes
}

std::string shown_text(const std::string &bytes) {
    std::string text;
    for (char c : bytes) text += shown(static_cast<uint8_t>(c));
    return text;
}

// The same in a TextEd document's fixed-width lines, where the ASCII quote
// and grave accent are themselves.
std::string shown_typewriter_text(const std::string &bytes) {
    std::string text;
    for (char c : bytes) text += c == '\'' || c == '`' ? std::string(1, c) : shown(static_cast<uint8_t>(c));
    return text;
}

// The text without blanks and line ends, and without the page number that
// ends every page, so that line and page breaks do not matter.
std::string condensed(const std::string &pdf_text) {
    std::string text;
    size_t start = 0;
    while (start < pdf_text.size()) {
        size_t end = pdf_text.find('\f', start);
        if (end == std::string::npos) end = pdf_text.size();
        std::string page = pdf_text.substr(start, end - start);
        while (!page.empty() && page.back() == '\n') page.pop_back();
        size_t last_line = page.rfind('\n');
        std::string number = page.substr(last_line == std::string::npos ? 0 : last_line + 1);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            page.erase(last_line == std::string::npos ? 0 : last_line);
        for (char c : page)
            if (c != ' ' && c != '\n') text += c;
        start = end + 1;
    }
    return text;
}

struct compile_result {
    bool compiled = false;
    std::string log;   // the errors pdflatex reported, or its whole output
    std::string text;  // condensed
};

compile_result compile(const temporary_directory &dir, const std::string &name,
                       const std::string &latex) {
    compile_result result;
    std::string source = dir.file(name + ".tex");
    write_file(source, latex);
    program_result r = run_program(
        {.path = "/usr/bin/pdflatex",
         .arguments = {"-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape",
                       "-output-directory=" + dir.path(), source}});
    result.compiled = r.finished && r.exit_code == 0;
    result.log = r.out;
    if (!result.compiled) return result;
    run_program({.path = "/usr/bin/pdftotext",
                 .arguments = {"-enc", "UTF-8", dir.file(name + ".pdf"), dir.file(name + ".txt")}});
    result.text = condensed(read_file(dir.file(name + ".txt")));
    return result;
}

std::string to_latex(const kit::bytes &file) {
    program_result r = run_tavdoc({"-s", "-T", "LaTeX"}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// Every byte of the text in pieces of 16 bytes (8 characters), each of the given layout
// and followed by a plain blank.
kit::formatted_paragraph every_byte_in(const kit::codes &layout, uint8_t style = 0,
                                       const kit::codes &paragraph = {}) {
    kit::formatted_paragraph p;
    std::string text = kit::every_byte_text();
    for (size_t i = 0; i < text.size(); i += 16) {
        p.pieces.push_back({text.substr(i, 16), layout});
        p.pieces.push_back({" ", {}});
    }
    p.paragraph = paragraph;
    p.style = style;
    return p;
}

kit::codes italic() { return kit::codes{}.italic(); }
kit::codes bold() { return kit::codes{}.bold(); }
kit::codes underline() { return kit::codes{}.underline(); }

// Styles by number: 255 section (italic), 254 subsection, 253 subsubsection
// (bold, underlined), 252 paragraph, 251 subparagraph (italic), 250 outline
// level 6, 249 level -1, 248 quotation (italic), 247 Quotation.
constexpr uint8_t SECTION = 255, PARAGRAPH = 252, SUBPARAGRAPH = 251, LEVEL_6 = 250,
                  QUOTATION = 248, CAPITAL_QUOTATION = 247;

kit::formatted_paragraph pieces(std::vector<kit::piece> runs, uint8_t style = 0,
                                kit::codes paragraph = {}) {
    return {std::move(runs), paragraph, style};
}

// Attributes switched on and off in every order, across runs.
std::vector<kit::formatted_paragraph> attribute_orders() {
    kit::codes ib = kit::codes{}.italic().bold();
    kit::codes bu = kit::codes{}.bold().underline();
    kit::codes all = kit::codes{}.italic().bold().underline();
    return {
        pieces({{"one ", italic()}, {"two ", ib}, {"three ", bold()}, {"four", {}}}),
        pieces({{"one ", bold()}, {"two ", ib}, {"three ", italic()}, {"four", {}}}),
        pieces({{"one ", all}, {"two ", italic()}, {"three ", bu}, {"four", underline()}}),
        pieces({{"one ", underline()}, {"two ", all}, {"three", ib}}),
        pieces({{"one ", bold()}, {"two ", italic()}, {"three ", underline()}, {"four", all}}),
    };
}

// Every block the writer makes, with the text and breaks that could break
// them: lists, headings of every level (also in items and with groups left
// open), environments, line and page breaks at starts, before "[" and
// inside groups, and strings that would join with their neighbours.
std::vector<kit::formatted_paragraph> layout_combinations() {
    std::vector<kit::formatted_paragraph> p = {
        kit::bulleted("first item"),
        kit::bulleted("[bracket] item"),
        kit::plain("after the list"),
        kit::plain("Section title", SECTION),
        kit::plain("Level six", LEVEL_6),
        pieces({{"Heading ", {}}, {"open emph", italic()}}, 254),
        pieces({{"Plain in italic heading", kit::codes{}.italic(0)}}, SECTION),
        pieces({{"Run-in", bold()}}, PARAGRAPH),
        kit::plain("sub run-in", SUBPARAGRAPH),
        pieces({{"Item heading", {}}}, SUBPARAGRAPH, kit::bullet_on()),
        pieces({{"Item section", {}}}, SECTION, kit::bullet_on()),
        pieces({{"Quoted item", {}}}, QUOTATION, kit::bullet_on()),
        pieces({{"Last item heading", {}}}, 254, kit::bullet_on()),
        kit::plain("\x07starts with a break"),
        kit::plain("break\x07[before bracket] and\x07 [blank] and\x07*star"),
        pieces({{"\x07in emph", italic()}}),
        pieces({{"page\x08" "break", bold()}, {" and\x08" "more", underline()}}),
        pieces({{"heading\x08" "page", italic()}}, 253),
        kit::plain("\x07[heading break]\x08", SECTION),
        kit::plain("quoted text", QUOTATION),
        kit::plain("Capital quotation", CAPITAL_QUOTATION),
        kit::plain("dashes -\x96 \x96- -- ,, `` '' !` ?` \x91\x91 \x92\x92"),
        pieces({{"-", kit::codes{}.font_size(12)}, {"-", kit::codes{}.font_size(14)}, {" end", {}}}),
        kit::plain(""),
        kit::plain("", SECTION),
        kit::plain("", PARAGRAPH),
        kit::bulleted(""),
        kit::bulleted("\x07"),
        kit::bulleted("last item"),
    };
    for (const kit::formatted_paragraph &order : attribute_orders()) p.push_back(order);
    p.push_back(kit::bulleted("closing item"));
    return p;
}

std::string paragraph_text(const kit::formatted_paragraph &p) {
    std::string text;
    for (const kit::piece &run : p.pieces) text += run.text;
    return text;
}

struct compile_case {
    std::string name;
    kit::bytes file;
    std::vector<std::string> shows;  // texts that must appear, in order
    bool whole = false;              // the texts are all there is
};

compile_case word_case(const std::string &name,
                       const std::vector<kit::formatted_paragraph> &paragraphs) {
    compile_case c{name, kit::word_file(kit::formatted_word(paragraphs, kit::random_word_styles())),
                   {}};
    for (const kit::formatted_paragraph &p : paragraphs) c.shows.push_back(shown_text(paragraph_text(p)));
    return c;
}

std::vector<compile_case> compile_cases() {
    std::vector<compile_case> cases;
    // Every byte, and a zero byte at the end of the last paragraph.
    std::string every = kit::every_byte_text();
    std::vector<std::string> every_word = {every, std::string("end\0zero", 8)};
    cases.push_back({"every-byte-word", kit::word_file(kit::word_with(every_word)),
                     {shown_text(every) + "end"}, true});
    cases.push_back({"every-byte-texted", kit::texted_file(kit::texted_with(every_word)),
                     {shown_typewriter_text(every) + "end"}, true});
    cases.push_back(word_case(
        "every-byte-in-groups",
        {every_byte_in(italic()), every_byte_in(bold()), every_byte_in(underline()),
         every_byte_in(kit::codes{}.italic().bold().underline()), every_byte_in({}, SECTION),
         every_byte_in(underline(), SECTION), every_byte_in(italic(), PARAGRAPH, kit::bullet_on()),
         every_byte_in(bold(), QUOTATION), every_byte_in({}, 0, kit::bullet_on())}));
    cases.push_back(word_case("layout-combinations", layout_combinations()));
    std::vector<kit::formatted_paragraph> texted = layout_combinations();
    compile_case t{"layout-combinations-texted", kit::texted_file(kit::formatted_texted(texted)), {}};
    for (const kit::formatted_paragraph &p : texted)
        t.shows.push_back(shown_typewriter_text(paragraph_text(p)));
    cases.push_back(t);
    // Random documents: they compile; their text is not checked, since
    // pdflatex may hyphenate their long words.
    for (uint32_t seed = 1; seed <= 6; seed++)
        cases.push_back({"random-" + std::to_string(seed), kit::word_file(kit::random_word(seed)), {}});
    for (const auto &[name, file] : kit::word_seed_files()) cases.push_back({"seed-" + name, file, {}});
    return cases;
}

}  // namespace

TEST(LatexCompile, EveryDocumentCompilesAndShowsItsText) {
    temporary_directory dir;
    std::vector<compile_case> cases = compile_cases();
    std::vector<std::string> sources;
    for (const compile_case &c : cases) sources.push_back(to_latex(c.file));
    // A few compilations at a time: each is one process of its own.
    std::vector<compile_result> results(cases.size());
    constexpr size_t at_once = 4;
    for (size_t first = 0; first < cases.size(); first += at_once) {
        std::vector<std::future<compile_result>> running;
        for (size_t i = first; i < std::min(first + at_once, cases.size()); i++)
            running.push_back(std::async(std::launch::async, compile, std::cref(dir),
                                         cases[i].name, sources[i]));
        for (size_t i = 0; i < running.size(); i++) results[first + i] = running[i].get();
    }
    for (size_t i = 0; i < cases.size(); i++) {
        const compile_case &c = cases[i];
        const compile_result &r = results[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(r.compiled) << r.log << "\n" << sources[i];
        size_t at = 0;
        std::string expected;
        for (const std::string &text : c.shows) {
            size_t found = r.text.find(text, at);
            EXPECT_NE(found, std::string::npos) << "missing: " << text << "\nin: " << r.text;
            if (found != std::string::npos) at = found + text.size();
            expected += text;
        }
        if (c.whole) {
            EXPECT_EQ(r.text, expected);
        }
    }
}

namespace {

// A word of a compiled page as pdftotext -bbox places it, in points from
// the top left corner of the page.
struct placed_word {
    double left, top, right;
    std::string text;
};

// The words of a document compiled by pdflatex, in reading order.
std::vector<placed_word> placed_words(const temporary_directory &dir, const std::string &name,
                                      const kit::bytes &document) {
    std::vector<placed_word> words;
    compile_result r = compile(dir, name, to_latex(document));
    EXPECT_TRUE(r.compiled) << r.log;
    if (!r.compiled) return words;
    const std::string boxes = dir.file(name + ".html");
    run_program({.path = "/usr/bin/pdftotext",
                 .arguments = {"-bbox", "-enc", "UTF-8", dir.file(name + ".pdf"), boxes}});
    const std::string text = read_file(boxes);
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    return words;
}

}  // namespace

// Long underlined phrases (menu paths of a manual) break across lines like
// the text around them: no word stands beyond the right margin, which the
// justified lines of a plain paragraph show.
TEST(LatexCompile, UnderlinedTextStaysWithinTheMargins) {
    std::string filler;
    for (int i = 0; i < 60; i++) filler += "filler ";
    kit::codes u = underline();
    const std::vector<kit::formatted_paragraph> body = {
        kit::plain(filler),
        pieces({{"Choose ", {}},
                {"Menu > File > More > Save as > Memory disk > Documents > Agenda backup", u},
                {" and confirm.", {}}}),
        pieces({{"Then ", {}},
                {"Menu > File > More > Restore > Memory disk > Documents > Agenda backup > "
                 "Replace all entries > Confirm with the Enter key",
                 kit::codes{}.underline().bold()},
                {".", {}}}),
        pieces({{"An underlined heading that is longer than a line of the page can hold", u}},
               SECTION),
    };
    temporary_directory dir;
    const std::vector<placed_word> words = placed_words(
        dir, "underlined", kit::word_file(kit::formatted_word(body, kit::random_word_styles())));
    double margin = 0;
    for (const placed_word &w : words)
        if (w.text == "filler") margin = std::max(margin, w.right);
    ASSERT_GT(margin, 300.0);
    size_t underlined = 0;
    for (const placed_word &w : words) {
        EXPECT_LE(w.right, margin + 0.5) << w.text << " stands beyond the margin";
        if (w.text == "Agenda" || w.text == "Replace" || w.text == "heading") underlined++;
    }
    EXPECT_EQ(underlined, 4u);
}

// An OPL program kept in TextEd reads as on the handheld: each line's first
// word in the column that its tabs (every eight columns) and blanks put it
// in, and every blank line kept.
TEST(LatexCompile, AnOplProgramKeepsItsColumnsAndBlankLines) {
    temporary_directory dir;
    const std::vector<placed_word> words = placed_words(dir, "program", kit::opl_program());
    ASSERT_FALSE(words.empty());
    // The first word of each line of words, by the line's top.
    std::vector<placed_word> firsts;
    for (const placed_word &w : words)
        if (firsts.empty() || w.top > firsts.back().top + 1) firsts.push_back(w);
    // The page number stands alone on the last line.
    if (firsts.back().text.find_first_not_of("0123456789") == std::string::npos) firsts.pop_back();
    std::vector<std::pair<size_t, int>> shown;  // the program's line and column of each
    const std::vector<std::string> program = kit::opl_program_lines();
    for (size_t n = 0; n < program.size(); n++) {
        int column = 0;
        size_t i = 0;
        for (; i < program[n].size() && (program[n][i] == '\t' || program[n][i] == ' '); i++)
            column = program[n][i] == '\t' ? column + 8 - column % 8 : column + 1;
        if (i < program[n].size()) shown.push_back({n, column});
    }
    ASSERT_EQ(firsts.size(), shown.size());
    const placed_word &top = firsts.front();
    const double width = (top.right - top.left) / 3;  // "REM"
    const double line = (firsts.back().top - top.top) / static_cast<double>(shown.back().first);
    for (size_t k = 0; k < firsts.size(); k++) {
        SCOPED_TRACE(program[shown[k].first]);
        EXPECT_NEAR(firsts[k].left, top.left + shown[k].second * width, 0.2);
        EXPECT_NEAR(firsts[k].top, top.top + static_cast<double>(shown[k].first) * line, 0.2);
    }
}
