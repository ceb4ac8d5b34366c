// Word and TextEd files as the parse entry reads them: the sections found
// through the section table, the checks of required sections and of the
// application, the Password refusal, and the document handed back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "kit_word.h"
#include "text/paragraph.h"
#include "parsed_file.h"
#include "parser_support.h"
#include "psion_file.h"
#include "text/texted_file.h"
#include "trace_support.h"
#include "text/word_file.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

word_file *word_of(const parsed &p) {
    return p.file && p.file->type == FILE_TYPE_WORD ? static_cast<word_file *>(p.file->file)
                                                     : nullptr;
}

texted_file *texted_of(const parsed &p) {
    return p.file && p.file->type == FILE_TYPE_TEXTED ? static_cast<texted_file *>(p.file->file)
                                                       : nullptr;
}

std::vector<std::string> texts_of(const list *paragraphs) {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        texts.push_back(list_at<paragraph>(paragraphs, i)->text);
    return texts;
}

}  // namespace

// The sample letter must parse with no warnings at all; gtest evaluates the streamed message only
// when the check fails, so front() is reached only when the warning list is non-empty.
TEST(WordFile, TheSampleLetterReadsWithoutAWarning) {
    parsed p = parse(kit::sample_letter());
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
    word_file *w = word_of(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(get_list_length(w->paragraphs), 11u);
    EXPECT_EQ(get_list_length(w->styles->styles), 2u);
    // Named styles are numbered down from 255, so 255 is the first named style in the sheet.
    EXPECT_STREQ(find_word_style(w->styles, 255)->name, "Heading 1");
    const paragraph *item = list_at<paragraph>(w->paragraphs, 5);
    // Paragraph 5 is based on style 254, the second named style, and takes its bullet from that
    // paragraph layout.
    EXPECT_EQ(item->base_style, 254);
    EXPECT_EQ(item->base_paragraph->bullet->on, 1);
    const paragraph *thanks = list_at<paragraph>(w->paragraphs, 3);
    // Paragraph 3 carries four in-line layouts; the first is bold and the third is italic.
    ASSERT_EQ(get_list_length(thanks->in_lines), 4u);
    EXPECT_EQ(list_at<in_line_layout>(thanks->in_lines, 0)->layout->bold, 1);
    EXPECT_EQ(list_at<in_line_layout>(thanks->in_lines, 2)->layout->italic, 1);
    // The header text is checked as a list of paragraph texts, so it must be exactly one
    // paragraph.
    EXPECT_EQ(texts_of(w->page_layout->header->text->paragraphs),
              std::vector<std::string>{"Tavistock & Sons \x96 Market Gardeners"});
}

// With no layout section, every paragraph falls back to style 0 (the normal style), gets no
// in-line layouts, and keeps a 10-point font.
TEST(WordFile, WithoutALayoutSectionParagraphsKeepNeutralLayouts) {
    kit::word_plan plan = kit::word_with({"a", "b"});
    // Resetting the optional layout leaves that section out of the built file and its section
    // table.
    plan.layout.reset();
    parsed p = parse(kit::word_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_TRUE(p.warnings.empty());
    word_file *w = word_of(p);
    ASSERT_NE(w, nullptr);
    for (uint32_t i = 0; i < 2; i++) {
        const paragraph *para = list_at<paragraph>(w->paragraphs, i);
        EXPECT_EQ(para->base_style, 0);
        EXPECT_EQ(get_list_length(para->in_lines), 0u);
        EXPECT_EQ(para->base_character->font_size, 10.0f);
    }
}

// Each refused file must yield bad data, no file, and a warning chain from the innermost reader
// out: the section's own message, then the Word file failure, then the Psion file failure.
TEST(WordFile, RefusedFilesGiveTheirWarningChain) {
    struct refusal_case {
        const char *what;
        kit::word_plan plan;
        std::vector<std::string> warnings;
    };
    kit::word_plan password = kit::word_with({"secret"});
    // The Password entry is added to the section table; finding one is enough to refuse a Word
    // file.
    password.entries = {{kit::section_password, 16}};
    kit::word_plan other_name = kit::word_with({"x"});
    // The application name and id are both checked, so a different name or the TextEd id each fail
    // the Application ID check.
    other_name.application_name = "Word.apx";
    kit::word_plan texted_id = kit::word_with({"x"});
    texted_id.application = kit::uid_texted;
    kit::word_plan no_status = kit::word_with({"x"});
    no_status.omit = {kit::section_word_status};
    kit::word_plan zero_text = kit::word_with({"x"});
    // The last Text entry wins, and here it points at offset 0, which the reader reports as the
    // Text section not found.
    zero_text.entries = {{kit::section_text, 0}};
    const std::string file_failed = "Reading of Word File failed";
    const std::string psion_failed = "Reading of Psion File failed";
    refusal_case cases[] = {
        {"password", password,
         {"Password section found - can't read encrypted data", file_failed, psion_failed}},
        {"another name", other_name,
         {"Application ID section contains unexpected data", file_failed, psion_failed}},
        {"TextEd id", texted_id,
         {"Application ID section contains unexpected data", file_failed, psion_failed}},
        {"no status", no_status,
         {"Status section not found in the section table", file_failed, psion_failed}},
        {"text at 0", zero_text,
         {"Text section not found in the section table", file_failed, psion_failed}},
    };
    for (const refusal_case &c : cases) {
        // MESSAGE_PROGRESS keeps progress lines in the trace so the start and end of the Word read
        // can be checked.
        parsed p = parse(kit::word_file(c.plan), MESSAGE_PROGRESS);
        EXPECT_EQ(p.status, STATUS_BAD_DATA) << c.what;
        EXPECT_EQ(p.file, nullptr) << c.what;
        EXPECT_EQ(p.warnings, c.warnings) << c.what;
        // The progress trace opens the file but gives it no end.
        EXPECT_THAT(p.trace, Contains(HasSubstr("> Going to read a word file"))) << c.what;
        // The refusal stops the read before its end, so the closing progress line never appears.
        EXPECT_THAT(p.trace, Not(Contains(HasSubstr("> End of word file")))) << c.what;
    }
}

TEST(WordFile, TheLastOfTwoTableEntriesIsRead) {
    // The second Text entry points at the Word Status section (offset 20),
    // whose first byte reads as a text of one byte.
    kit::word_plan plan = kit::word_with({"Hello"});
    plan.entries = {{kit::section_text, 20}};
    parsed p = parse(kit::word_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    // The one-byte text gives a single paragraph with no characters.
    EXPECT_EQ(texts_of(word_of(p)->paragraphs), std::vector<std::string>{""});
}

TEST(WordFile, UnknownSectionsAreIgnored) {
    kit::word_plan plan = kit::word_with({"x"});
    // An unknown id and a TextEd section id are both foreign to a Word file; each gives one
    // warning and the parse still succeeds.
    plan.entries = {{0x10000999, 123}, {kit::section_texted, 16}};
    parsed p = parse(kit::word_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_EQ(p.warnings,
              std::vector<std::string>(2, "Found unknown section in the Section Table (ignoring)"));
}

// In a TextEd file a Password entry is not refused, only warned about as unknown, and the body
// keeps the default character layout.
TEST(TextedFile, APasswordEntryIsOnlyAnUnknownSection) {
    kit::texted_file_plan plan = kit::texted_with({"body"});
    plan.entries = {{kit::section_password, 16}};
    parsed p = parse(kit::texted_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_EQ(p.warnings,
              std::vector<std::string>{"Found unknown section in the Section Table (ignoring)"});
    texted_file *t = texted_of(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(texts_of(t->texted->paragraphs), std::vector<std::string>{"body"});
    const paragraph *body = list_at<paragraph>(t->texted->paragraphs, 0);
    // The default layout is built and freed here only to compare against the paragraph's base
    // character layout.
    character_layout *defaults = new_default_character_layout();
    EXPECT_EQ(compare_character_layout(body->base_character, defaults), 0);
    free_character_layout(defaults);
}

// Leaving out any one of these three sections refuses the TextEd file; the TextEd failure comes
// just before the final warning of the chain.
TEST(TextedFile, RefusedWithoutItsSections) {
    for (uint32_t missing : {kit::section_application_id, kit::section_page_layout,
                             kit::section_texted}) {
        kit::texted_file_plan plan = kit::texted_with({"body"});
        plan.omit = {missing};
        parsed p = parse(kit::texted_file(plan));
        EXPECT_EQ(p.status, STATUS_BAD_DATA);
        ASSERT_GE(p.warnings.size(), 3u);
        EXPECT_EQ(p.warnings[p.warnings.size() - 2], "Reading of TextEd File failed");
    }
}

// Every prefix shorter than a seed file must either be refused with no file returned, or be
// accepted only as a file of unknown type.
TEST(WordFile, EveryCutOfAWordOrTextEdFileFailsAndLeavesNothing) {
    for (const auto &[name, data] : kit::word_seed_files()) {
        SCOPED_TRACE(name);
        for (size_t size = 0; size < data.size(); size++) {
            // The cast to long turns the size into an iterator offset for the prefix copy.
            parsed p = parse(kit::bytes(data.begin(), data.begin() + static_cast<long>(size)));
            bool refused = p.status != STATUS_OK && p.file == nullptr;
            bool unknown = p.status == STATUS_OK && p.file && p.file->type == FILE_TYPE_UNKNOWN;
            ASSERT_TRUE(refused || unknown) << "cut at " << size;
        }
    }
}

// Empty documents are built without parsing, and their sections must already hold the defaults.
TEST(WordFile, EmptyDocumentsHaveTheirDefaults) {
    psion_file_ptr word(new_empty_psion_file(FILE_TYPE_WORD));
    ASSERT_NE(word, nullptr);
    const word_file *w = static_cast<const word_file *>(word->file);
    EXPECT_EQ(get_list_length(w->paragraphs), 0u);
    EXPECT_EQ(w->styles->normal->hotkey, 'N');
    EXPECT_EQ(get_list_length(w->styles->styles), 0u);
    EXPECT_EQ(w->status->show_line_breaks, 0);
    // With flags of 0 or 1, a sum of 4 means all four display and toolbar flags are set.
    EXPECT_EQ(w->status->show_full_pictures + w->status->show_full_graphs +
                  w->status->show_top_toolbar + w->status->show_side_toolbar,
              4);
    EXPECT_EQ(w->status->display_size, 1000u);
    EXPECT_EQ(w->page_layout->first_page_number, 1);
    EXPECT_NEAR(w->page_layout->right_margin, 3.175f, 1e-6);
    EXPECT_NEAR(w->page_layout->page_width, 21.0f, 1e-6);
    EXPECT_EQ(w->page_layout->header->on_first_page, 1);
    EXPECT_EQ(get_list_length(w->page_layout->footer->text->paragraphs), 0u);

    psion_file_ptr texted(new_empty_psion_file(FILE_TYPE_TEXTED));
    ASSERT_NE(texted, nullptr);
    const texted_file *t = static_cast<const texted_file *>(texted->file);
    EXPECT_EQ(get_list_length(t->texted->paragraphs), 0u);
    EXPECT_NEAR(t->page_layout->header_distance, 1.27f, 1e-6);
    // Both free functions must accept nullptr.
    free_word_file(nullptr);
    free_texted_file(nullptr);
}
