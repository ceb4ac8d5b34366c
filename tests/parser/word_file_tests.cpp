// Word and TextEd files as the parse entry reads them: the sections found
// through the section table, the checks of required sections and of the
// application, the Password refusal, and the document handed back.
#include <gtest/gtest.h>

#include <memory>

#include "kit_word.h"
#include "paragraph.h"
#include "parser_support.h"
#include "psion_file.h"
#include "texted_file.h"
#include "trace_support.h"
#include "word_file.h"

namespace {

// Deleter that frees a parsed file when the owning pointer goes away.
struct psion_file_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_file_ptr = std::unique_ptr<psion_file, psion_file_release>;

// Result of one parse: its status, the owned file (null when refused), and the warnings raised.
struct parsed {
    status_code status;
    psion_file_ptr file;
    std::vector<std::string> warnings;
};

// The capture starts before parsing and keeps warnings only, so the returned list holds just what
// this parse warned about.
parsed parse(const kit::bytes &data) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture capture(MESSAGE_WARNING);
    psion_file *f = nullptr;
    // The file pointer starts null, so a refused parse hands back an empty owner.
    status_code status = parse_psion_file(b.get(), &f);
    return {status, psion_file_ptr(f), warning_texts(capture)};
}

// Gives the Word document only when the parse returned a file tagged as Word; otherwise nullptr.
word_file *word_of(const parsed &p) {
    return p.file && p.file->type == FILE_TYPE_WORD ? static_cast<word_file *>(p.file->file)
                                                     : nullptr;
}

// Gives the TextEd document only when the parse returned a file tagged as TextEd; otherwise
// nullptr.
texted_file *texted_of(const parsed &p) {
    return p.file && p.file->type == FILE_TYPE_TEXTED ? static_cast<texted_file *>(p.file->file)
                                                       : nullptr;
}

// Collects each paragraph's text in list order.
std::vector<std::string> texts_of(const list *paragraphs) {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        texts.push_back(list_at<paragraph>(paragraphs, i)->text);
    return texts;
}

}  // namespace

TEST(WordFile, TheSampleLetterReadsWithoutAWarning) {
    parsed p = parse(kit::sample_letter());
    ASSERT_EQ(p.status, STATUS_OK);
    // gtest evaluates front() only when the check fails, which is when the list is non-empty.
    EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
    word_file *w = word_of(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(get_list_length(w->paragraphs), 11u);
    EXPECT_EQ(get_list_length(w->styles->styles), 2u);
    // Named styles are numbered down from 255, so this is the first named style.
    EXPECT_STREQ(find_word_style(w->styles, 255)->name, "Heading 1");
    const paragraph *item = list_at<paragraph>(w->paragraphs, 5);
    EXPECT_EQ(item->base_style, 254);
    EXPECT_EQ(item->base_paragraph->bullet->on, 1);
    const paragraph *thanks = list_at<paragraph>(w->paragraphs, 3);
    // Paragraph 3 has four in-line layouts; the first is bold and the third is italic.
    ASSERT_EQ(get_list_length(thanks->in_lines), 4u);
    EXPECT_EQ(list_at<in_line_layout>(thanks->in_lines, 0)->layout->bold, 1);
    EXPECT_EQ(list_at<in_line_layout>(thanks->in_lines, 2)->layout->italic, 1);
    EXPECT_EQ(texts_of(w->page_layout->header->text->paragraphs),
              std::vector<std::string>{"Tavistock & Sons \x96 Market Gardeners"});
}
