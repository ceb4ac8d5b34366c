// The RTF writer, which no output type reaches, called as tavdoc would call
// a writer: the font and colour tables in the order first met, paragraph
// and character format words, RTF's escapes and delimiters, paragraphs that
// start from plain formatting, and every document accepted by a real RTF
// reader (unrtf) with its text coming out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ascii_writer.h"
#include "kit_formatted.h"
#include "parser_support.h"
#include "psion_file.h"
#include "rtf_writer.h"
#include "tavdoc_run.h"
#include "temp_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct psion_file_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_file_ptr = std::unique_ptr<psion_file, psion_file_release>;

psion_file_ptr parse(const kit::bytes &file) {
    diagnostics_capture quiet(MESSAGE_FATAL);
    buffer_ptr b = make_buffer(file);
    psion_file *parsed = nullptr;
    EXPECT_EQ(parse_psion_file(b.get(), &parsed), STATUS_OK);
    return psion_file_ptr(parsed);
}

std::string to_rtf(const kit::bytes &file) {
    temporary_directory dir;
    psion_file_ptr parsed = parse(file);
    if (!parsed) return "";
    EXPECT_EQ(write_rtf(dir.file("out.rtf").c_str(), parsed.get(), "RTF"), 0);
    return read_file(dir.file("out.rtf"));
}

std::string word_rtf(const std::vector<kit::formatted_paragraph> &paragraphs) {
    return to_rtf(kit::word_file(kit::formatted_word(paragraphs)));
}

// The section of the document: what follows "\sect", without the final "}\n".
std::string section_of(const std::string &rtf) {
    size_t start = rtf.find("\\sect");
    if (start == std::string::npos || rtf.size() < start + 7) return "no section: " + rtf;
    return rtf.substr(start + 5, rtf.size() - start - 7);
}

// The tables and the start of every default paragraph of a kit document:
// white (paragraph background) and black (bullet colour) first met; the
// bullet's monospaced Times New Roman before the text's serif one.
const std::string default_tables =
    "{\\rtf1\\ansi\n"
    "{\\fonttbl{\\f0\\fmodern\\cpg1252 Times New Roman;}{\\f1\\froman\\cpg1252 Times New Roman;}}\n"
    "{\\colortbl\\red255\\green255\\blue255;\\red0\\green0\\blue0;}\n";
// Default paragraphs have a line spacing of 10 points.
const std::string plain_start = "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 ";

kit::codes bold() { return kit::codes{}.bold(); }

}  // namespace

TEST(RtfWriter, DocumentFrame) {
    EXPECT_EQ(to_rtf(kit::word_file(kit::word_with({"Hi", "there"}))),
              default_tables + "\\sect" + plain_start + "Hi" + plain_start + "there}\n");
    EXPECT_EQ(to_rtf(kit::texted_file(kit::texted_with({"Hi"}))),
              default_tables + "\\sect" + plain_start + "Hi}\n");
}

TEST(RtfWriter, TablesHoldWhatTheDocumentUsesInTheOrderFirstMet) {
    kit::word_plan plan = kit::formatted_word(
        {{{{"red", kit::codes{}.text_color(255, 0, 0).font("Arial", 1)},
           {"again", kit::codes{}.text_color(255, 0, 0)}},
          {},
          0}});
    plan.page.header = kit::header_with({"Top"});
    plan.page.header.character.font("Courier", 2).text_color(0, 0, 255);
    std::string rtf = to_rtf(kit::word_file(plan));
    EXPECT_EQ(rtf.substr(0, rtf.find("\\sect")),
              "{\\rtf1\\ansi\n"
              "{\\fonttbl{\\f0\\fmodern\\cpg1252 Times New Roman;}{\\f1\\fmodern\\cpg1252 Courier;}"
              "{\\f2\\froman\\cpg1252 Times New Roman;}{\\f3\\fswiss\\cpg1252 Arial;}}\n"
              "{\\colortbl\\red255\\green255\\blue255;\\red0\\green0\\blue0;"
              "\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\n");
    EXPECT_EQ(section_of(rtf), "\\par\\pard\\sl200\\plain\\fs26 \\f3\\fs20\\cf3\\cb0 red\\f2 again");
}

TEST(RtfWriter, ParagraphLayoutWords) {
    struct layout_case {
        kit::codes paragraph;
        std::string words;
    };
    layout_case cases[] = {
        {kit::codes{}.indent_left(2.54), "\\li1440\\sl200"},
        {kit::codes{}.indent_first_line(-2.54).indent_right(5.08), "\\fi-1440\\ri2880\\sl200"},
        {kit::codes{}.horizontal_justify(1), "\\qc\\sl200"},
        {kit::codes{}.horizontal_justify(2), "\\qr\\sl200"},
        {kit::codes{}.horizontal_justify(3), "\\qj\\sl200"},
        {kit::codes{}.linespacing(12), "\\sl240"},
        {kit::codes{}.linespacing(12).linespacing_exact(), "\\sl-240"},
        {kit::codes{}.linespacing(0).top_space(6).bottom_space(3), "\\sb120\\sa60"},
        {kit::codes{}.linespacing(0).on_one_page().together_with().on_next_page()
             .no_widow_protection(),
         "\\keep\\keepn\\pagebb\\nowidctlpar"},
    };
    for (const layout_case &c : cases) {
        std::string section = word_rtf({{{{"x", {}}}, c.paragraph, 0}});
        EXPECT_EQ(section_of(section),
                  "\\par\\pard" + c.words + "\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 x")
            << c.words;
    }
    EXPECT_EQ(convert_cm_to_twips(2.54f), 1440);
    EXPECT_EQ(convert_cm_to_twips(1.0f), 566);
    EXPECT_EQ(convert_cm_to_twips(-1.0f), -566);
}

TEST(RtfWriter, CharacterFormatWords) {
    EXPECT_EQ(section_of(word_rtf({{{{"a", kit::codes{}.font_size(10.5)},
                                      {"b", kit::codes{}.italic().bold().underline().strikethrough()},
                                      {"c", kit::codes{}.super_sub(1)},
                                      {"d", kit::codes{}.super_sub(2)},
                                      {"e", {}}},
                                     {},
                                     0}})),
              "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs21\\cf1\\cb0 a\\fs20\\b\\i\\ul\\strike b"
              "\\super\\b0\\i0\\ul0\\strike0 c\\sub d\\nosupersub e");
}

TEST(RtfWriter, FormattingDoesNotLeakIntoTheNextParagraph) {
    // The first paragraph ends in bold; the second, plain, starts from plain
    // formatting, whose bold is off, although its runs write no \b0.
    std::string section = section_of(word_rtf({{{{"a ", {}}, {"bold", bold()}}, {}, 0},
                                               kit::plain("plain")}));
    EXPECT_EQ(section, "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 a \\b bold"
                       "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 plain");
}

TEST(RtfWriter, TextInRtfTerms) {
    struct text_case {
        std::string text;
        std::string written;
    };
    text_case cases[] = {
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"caf\xE9 \xA0\xFF", "caf\\'e9 \\'a0\\'ff"},
        {"\x93quoted\x94 \x85 \x80", "``quoted'' ... "},
        {"line\x07next\x08page\x09tab", "line\\line next\\par page\\tab tab"},
        {"\x01\x1f\x7f", ""},
    };
    for (const text_case &c : cases) {
        EXPECT_EQ(section_of(word_rtf({kit::plain(c.text)})),
                  "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 " + c.written)
            << c.text;
    }
    // Digits after a size or colour word stay text: every run of words ends in a blank.
    EXPECT_EQ(section_of(word_rtf({{{{"12", kit::codes{}.font_size(12)}, {"34", bold()}}, {}, 0}})),
              "\\par\\pard\\sl200\\plain\\fs26 \\f1\\fs24\\cf1\\cb0 12\\fs20\\b 34");
}

TEST(RtfWriter, FontNamesAreEscaped) {
    std::string rtf = word_rtf({{{{"x", kit::codes{}.font("A{b}\\c;d\xE9", 3)}}, {}, 0}});
    EXPECT_THAT(rtf, HasSubstr("{\\f2\\froman\\cpg1252 A\\{b\\}\\\\c\\'3bd\\'e9;}")) << rtf;
}

TEST(RtfWriter, NoOutputTypeReachesIt) {
    program_result help = run_tavdoc({"-h"}, "");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, Not(HasSubstr("RTF")));
    kit::bytes file = kit::word_file(kit::word_with({"Hi"}));
    program_result r = run_tavdoc({"-T", "RTF"}, std::string(file.begin(), file.end()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Unknown output type: `RTF'\n");
}

namespace {

// Braces balance, counting neither escaped ones nor those of \'hh.
bool balanced(const std::string &rtf) {
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); i++) {
        if (rtf[i] == '\\') {
            i++;
            continue;
        }
        if (rtf[i] == '{') depth++;
        if (rtf[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

std::string without_blanks(const std::string &text) {
    std::string result;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') result += c;
    return result;
}

// The text unrtf reads from the document, after its banner lines and the
// rule it draws for the section break.
std::string unrtf_text(const std::string &rtf) {
    temporary_directory dir;
    write_file(dir.file("in.rtf"), rtf);
    program_result r = run_program({.path = "/usr/bin/unrtf", .arguments = {"--text", dir.file("in.rtf")}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    size_t rule = r.out.find("-----------------\n");
    if (rule == std::string::npos) return "no section rule: " + r.out;
    return without_blanks(r.out.substr(rule + 18));
}

// The text as the plain text writer's table gives it.
std::string table_text(const std::vector<std::string> &paragraphs) {
    std::string text;
    for (const std::string &p : paragraphs)
        for (char c : p) text += ascii_character_table[static_cast<uint8_t>(c)];
    return without_blanks(text);
}

std::vector<std::string> texts_of(const kit::word_plan &plan) { return plan.texts; }

}  // namespace

TEST(RtfWriter, EveryDocumentIsReadByUnrtfWithItsText) {
    std::vector<kit::formatted_paragraph> styled;
    for (int i = 0; i < 4; i++) {
        kit::formatted_paragraph p = kit::plain(kit::every_byte_text(), static_cast<uint8_t>(255 - i));
        p.pieces.push_back({"bold", bold()});
        p.paragraph = i % 2 ? kit::bullet_on() : kit::codes{}.horizontal_justify(1).indent_left(1);
        styled.push_back(p);
    }
    struct reader_case {
        std::string name;
        kit::bytes file;
        std::vector<std::string> texts;
    };
    std::vector<reader_case> cases;
    std::string every = kit::every_byte_text();
    cases.push_back({"every byte", kit::word_file(kit::word_with({every, "end"})), {every, "end"}});
    cases.push_back({"every byte, TextEd", kit::texted_file(kit::texted_with({every})), {every}});
    kit::word_plan styled_plan = kit::formatted_word(styled, kit::random_word_styles());
    cases.push_back({"styled", kit::word_file(styled_plan), texts_of(styled_plan)});
    for (uint32_t seed = 1; seed <= 6; seed++) {
        kit::word_plan plan = kit::random_word(seed);
        cases.push_back({"random " + std::to_string(seed), kit::word_file(plan), texts_of(plan)});
    }
    for (const reader_case &c : cases) {
        std::string rtf = to_rtf(c.file);
        EXPECT_TRUE(balanced(rtf)) << c.name << "\n" << rtf;
        EXPECT_EQ(unrtf_text(rtf), table_text(c.texts)) << c.name << "\n" << rtf;
    }
}
