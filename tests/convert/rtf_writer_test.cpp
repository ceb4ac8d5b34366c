// The RTF writer, output type "RTF", called as tavdoc calls a writer and
// through the real tavdoc: the font and colour tables in the order first
// met, paragraph and character format words, RTF's escapes and delimiters,
// paragraphs that start from plain formatting and stand one after another,
// every document accepted by a real RTF reader (unrtf) with its text coming
// out, and the kit's documents as word processors read them (LibreOffice's
// converter and unrtf, each to HTML): their text, and which of it is bold,
// italic and underlined.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ascii_writer.h"
#include "kit_documents.h"
#include "kit_formatted.h"
#include "kit_sheet.h"
#include "parser_support.h"
#include "psion_file.h"
#include "rtf_writer.h"
#include "run_program.h"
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

// The paragraphs of the document: what follows the colour table's line,
// without the final "}\n".
std::string section_of(const std::string &rtf) {
    size_t start = rtf.find('\n', rtf.find("{\\colortbl"));
    if (start == std::string::npos || rtf.size() < start + 3) return "no section: " + rtf;
    return rtf.substr(start + 1, rtf.size() - start - 3);
}

// The tables and the start of every default paragraph of a kit document:
// white (paragraph background) and black (bullet colour) first met; the
// bullet's monospaced Times New Roman before the text's serif one.
const std::string default_tables =
    "{\\rtf1\\ansi\n"
    "{\\fonttbl{\\f0\\fmodern\\cpg1252 Times New Roman;}{\\f1\\froman\\cpg1252 Times New Roman;}}\n"
    "{\\colortbl\\red255\\green255\\blue255;\\red0\\green0\\blue0;}\n";
// Default paragraphs have a line spacing of 10 points.
const std::string plain_start = "\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 ";

kit::codes bold() { return kit::codes{}.bold(); }

}  // namespace

TEST(RtfWriter, DocumentFrame) {
    EXPECT_EQ(to_rtf(kit::word_file(kit::word_with({"Hi", "there"}))),
              default_tables + plain_start + "Hi\\par" + plain_start + "there}\n");
    EXPECT_EQ(to_rtf(kit::texted_file(kit::texted_with({"Hi"}))), default_tables + plain_start + "Hi}\n");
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
    EXPECT_EQ(rtf.substr(0, rtf.find("\\pard")),
              "{\\rtf1\\ansi\n"
              "{\\fonttbl{\\f0\\fmodern\\cpg1252 Times New Roman;}{\\f1\\fmodern\\cpg1252 Courier;}"
              "{\\f2\\froman\\cpg1252 Times New Roman;}{\\f3\\fswiss\\cpg1252 Arial;}}\n"
              "{\\colortbl\\red255\\green255\\blue255;\\red0\\green0\\blue0;"
              "\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\n");
    EXPECT_EQ(section_of(rtf), "\\pard\\sl200\\plain\\fs26 \\f3\\fs20\\cf3\\cb0 red\\f2 again");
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
                  "\\pard" + c.words + "\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 x")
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
              "\\pard\\sl200\\plain\\fs26 \\f1\\fs21\\cf1\\cb0 a\\fs20\\b\\i\\ul\\strike b"
              "\\super\\b0\\i0\\ul0\\strike0 c\\sub d\\nosupersub e");
}

TEST(RtfWriter, FormattingDoesNotLeakIntoTheNextParagraph) {
    // The first paragraph ends in bold; the second, plain, starts from plain
    // formatting, whose bold is off, although its runs write no \b0.
    std::string section = section_of(word_rtf({{{{"a ", {}}, {"bold", bold()}}, {}, 0},
                                               kit::plain("plain")}));
    EXPECT_EQ(section, "\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 a \\b bold"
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
        // Code page 1252's typographic characters stay themselves.
        {"\x93quoted\x94 \x85 \x80 \x96\x99 \x81\x8d\x8f\x90\x9d", "\\'93quoted\\'94 \\'85 \\'80 \\'96\\'99 "},
        {"line\x07next\x08page\x09tab", "line\\line next\\par page\\tab tab"},
        {"\x01\x1f\x7f", ""},
    };
    for (const text_case &c : cases) {
        EXPECT_EQ(section_of(word_rtf({kit::plain(c.text)})),
                  "\\pard\\sl200\\plain\\fs26 \\f1\\fs20\\cf1\\cb0 " + c.written)
            << c.text;
    }
    // Digits after a size or colour word stay text: every run of words ends in a blank.
    EXPECT_EQ(section_of(word_rtf({{{{"12", kit::codes{}.font_size(12)}, {"34", bold()}}, {}, 0}})),
              "\\pard\\sl200\\plain\\fs26 \\f1\\fs24\\cf1\\cb0 12\\fs20\\b 34");
}

TEST(RtfWriter, FontNamesAreEscaped) {
    std::string rtf = word_rtf({{{{"x", kit::codes{}.font("A{b}\\c;d\xE9", 3)}}, {}, 0}});
    EXPECT_THAT(rtf, HasSubstr("{\\f2\\froman\\cpg1252 A\\{b\\}\\\\c\\'3bd\\'e9;}")) << rtf;
}

TEST(RtfWriter, TheTypeRtfIsListedAndWritesIt) {
    program_result help = run_tavdoc({"-h"}, "");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, HasSubstr("  LaTeX          LaTeX conversion to article class\n"
                                    "  RTF            Rich Text Format\n"));
    kit::bytes file = kit::word_file(kit::word_with({"Hi"}));
    for (const char *type : {"RTF", "rtf"}) {
        program_result r = run_tavdoc({"-T", type}, std::string(file.begin(), file.end()));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, to_rtf(file));
    }
    // Other file types are refused, as by every text type.
    kit::bytes sheet = kit::sheet_file(kit::sheet_plan{});
    program_result refused = run_tavdoc({"-T", "RTF"}, std::string(sheet.begin(), sheet.end()));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "Output format `RTF' not permitted for this file type\n");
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

}  // namespace

namespace {

// What a word processor shows of a document: its text without blanks, in
// code page 1252, and its letters and digits, each stretch of them drawn
// alike preceded by its attributes ("[b]" bold, "[i]" italic, "[u]"
// underlined, "[]" none), as rtf_reader_text.py reports them.
struct shown_document {
    std::string text;
    std::string runs;
};

struct shown_runs {
    shown_document shown;
    std::string last = "none yet";
    void add(const character_layout *layout, const char *entry) {
        const std::string marks = std::string(layout->bold ? "b" : "") +
                                  (layout->italic ? "i" : "") + (layout->underline ? "u" : "");
        for (const char *c = entry; *c != '\0'; c++) {
            const unsigned char byte = static_cast<unsigned char>(*c);
            if (byte == ' ' || byte == '\t' || byte == '\n' || byte == 0xa0) continue;
            shown.text.push_back(*c);
            if (!isalnum(byte) || byte > 127) continue;
            if (marks != last) shown.runs += "[" + marks + "]";
            last = marks;
            shown.runs.push_back(*c);
        }
    }
};

// The document as its model says a word processor should show it: each
// run's text in its layout, the text that no run covers in the paragraph's
// base layout.
shown_document document_shown(const kit::bytes &file) {
    psion_file_ptr parsed = parse(file);
    shown_runs runs;
    if (!parsed) return runs.shown;
    const list *paragraphs =
        parsed->type == FILE_TYPE_WORD
            ? static_cast<const word_file *>(parsed->file)->paragraphs
            : static_cast<const texted_file *>(parsed->file)->texted->paragraphs;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        const std::string text = p->text;
        size_t position = 0;
        for (uint32_t r = 0; r < get_list_length(p->in_lines); r++) {
            const in_line_layout *run = list_at<in_line_layout>(p->in_lines, r);
            for (uint32_t n = 0; n < run->length && position < text.size(); n++)
                runs.add(run->layout, rtf_character_table[text[position++]]);
        }
        for (; position < text.size(); position++)
            runs.add(p->base_character, rtf_character_table[text[position]]);
    }
    return runs.shown;
}

std::string from_hex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// What the HTML pages that a reader made show, in their order.
std::vector<shown_document> pages_shown(const std::vector<std::string> &pages) {
    std::vector<std::string> arguments = {TEST_SOURCE_DIR "/convert/rtf_reader_text.py"};
    arguments.insert(arguments.end(), pages.begin(), pages.end());
    program_result r = run_program({.path = "/usr/bin/python3", .arguments = arguments});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<shown_document> shown;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line == "page") shown.emplace_back();
        if (shown.empty()) continue;
        if (line.rfind("text ", 0) == 0) shown.back().text = from_hex(line.substr(5));
        if (line.rfind("runs ", 0) == 0) shown.back().runs = line.substr(5);
    }
    return shown;
}

}  // namespace

// The kit's documents through the real tavdoc -T RTF, opened by
// LibreOffice's converter (all in one run of it, which costs seconds) and by
// unrtf, each writing HTML: both show every document's text, and bold,
// italic and underline where its runs have them.
TEST(RtfWriter, WordProcessorsShowTheTextAndItsBoldItalicAndUnderline) {
    const char soffice[] = "/usr/bin/soffice";
    const char unrtf[] = "/usr/bin/unrtf";
    if (access(soffice, X_OK) != 0) GTEST_SKIP() << "no " << soffice;
    std::vector<std::pair<std::string, kit::bytes>> documents = kit::realistic_text_files();
    documents.push_back({"sample", kit::sample_letter()});
    documents.push_back({"every-property", kit::every_property_word()});
    for (uint32_t seed = 1; seed <= 3; seed++)
        documents.push_back({"random-" + std::to_string(seed), kit::word_file(kit::random_word(seed))});
    temporary_directory dir;
    std::vector<std::string> sources, office_pages, unrtf_pages;
    for (auto &[name, file] : documents) {
        name = name.substr(0, name.find('.'));
        const std::string source = dir.file(name + ".rtf");
        program_result r = run_tavdoc({"-T", "RTF", "-o", source}, std::string(file.begin(), file.end()));
        ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
        sources.push_back(source);
        office_pages.push_back(dir.file("office/" + name + ".html"));
        program_result u = run_program({.path = unrtf, .arguments = {"--html", source}});
        ASSERT_EQ(u.exit_code, 0) << name << ": " << u.err;
        unrtf_pages.push_back(dir.file(name + ".unrtf.html"));
        write_file(unrtf_pages.back(), u.out);
    }
    std::vector<std::string> arguments = {
        "-env:UserInstallation=file://" + dir.file("profile"), "--headless", "--norestore",
        "--convert-to", "html", "--outdir", dir.file("office")};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    program_result office = run_program({.path = soffice,
                                         .arguments = arguments,
                                         .env = {"HOME=" + dir.path()},
                                         .timeout_ms = 120000});
    ASSERT_TRUE(office.finished);
    ASSERT_EQ(office.exit_code, 0) << office.err;
    const std::vector<shown_document> by_office = pages_shown(office_pages);
    const std::vector<shown_document> by_unrtf = pages_shown(unrtf_pages);
    ASSERT_EQ(by_office.size(), documents.size());
    ASSERT_EQ(by_unrtf.size(), documents.size());
    for (size_t i = 0; i < documents.size(); i++) {
        SCOPED_TRACE(documents[i].first);
        const shown_document expected = document_shown(documents[i].second);
        ASSERT_FALSE(expected.runs.empty());
        EXPECT_EQ(by_office[i].text, expected.text) << "LibreOffice\n" << read_file(sources[i]);
        EXPECT_EQ(by_office[i].runs, expected.runs) << "LibreOffice";
        EXPECT_EQ(by_unrtf[i].text, expected.text) << "unrtf";
        EXPECT_EQ(by_unrtf[i].runs, expected.runs) << "unrtf";
    }
}

// Documents of every byte, of styles and random ones: balanced braces, and
// unrtf (to HTML, which names every character it reads) shows every
// document's text, code page 1252's typographic characters included, and
// its runs.
TEST(RtfWriter, EveryDocumentIsReadByUnrtfWithItsText) {
    std::vector<kit::formatted_paragraph> styled;
    for (int i = 0; i < 4; i++) {
        kit::formatted_paragraph p = kit::plain(kit::every_byte_text(), static_cast<uint8_t>(255 - i));
        p.pieces.push_back({"bold", bold()});
        p.paragraph = i % 2 ? kit::bullet_on() : kit::codes{}.horizontal_justify(1).indent_left(1);
        styled.push_back(p);
    }
    std::vector<std::pair<std::string, kit::bytes>> cases;
    std::string every = kit::every_byte_text();
    cases.push_back({"every byte", kit::word_file(kit::word_with({every, "end"}))});
    cases.push_back({"every byte, TextEd", kit::texted_file(kit::texted_with({every}))});
    cases.push_back({"styled", kit::word_file(kit::formatted_word(styled, kit::random_word_styles()))});
    for (uint32_t seed = 1; seed <= 6; seed++)
        cases.push_back({"random " + std::to_string(seed), kit::word_file(kit::random_word(seed))});
    temporary_directory dir;
    std::vector<std::string> pages;
    for (const auto &[name, file] : cases) {
        std::string rtf = to_rtf(file);
        EXPECT_TRUE(balanced(rtf)) << name << "\n" << rtf;
        write_file(dir.file("in.rtf"), rtf);
        program_result r = run_program({.path = "/usr/bin/unrtf", .arguments = {"--html", dir.file("in.rtf")}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        pages.push_back(dir.file("page" + std::to_string(pages.size()) + ".html"));
        write_file(pages.back(), r.out);
    }
    const std::vector<shown_document> shown = pages_shown(pages);
    ASSERT_EQ(shown.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const shown_document expected = document_shown(cases[i].second);
        EXPECT_EQ(shown[i].text, expected.text) << cases[i].first;
        EXPECT_EQ(shown[i].runs, expected.runs) << cases[i].first;
    }
}
