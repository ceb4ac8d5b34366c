// The parse that builds only what a text writer reads (the needs of its
// row) gives the writer what the whole parse gives it: every text type's
// output from its own parse equals its output from the whole model, on
// every Word seed of the test kit and on small documents of the benchmark's
// shapes, whose runs differ in every field, often in fields a writer does
// not read, and whose paragraphs set their alignment and bullets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit_word.h"
#include "output_formats.h"
#include "parsed_file.h"
#include "temp_files.h"

namespace {

struct list_release {
    void operator()(list *l) const { free_list(l); }
};
using list_ptr = std::unique_ptr<list, list_release>;

// The output of the row's writer for the data parsed with the needs given,
// or a line that says why there is none. The input lives as long as the
// model, which may read its texts from it.
std::string written(const output_format &row, const parse_needs &needs, const kit::bytes &data,
                    const std::string &path) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture quiet(MESSAGE_WARNING);
    psion_file *parsed = nullptr;
    if (parse_psion_file_for(b.get(), needs, &parsed) != STATUS_OK) return "not parsed";
    psion_file_ptr file(parsed);
    if (row.writer(path.c_str(), file.get(), row.name) != 0) return "not written";
    return read_file(path);
}

std::vector<std::pair<std::string, kit::bytes>> documents() {
    std::vector<std::pair<std::string, kit::bytes>> all = kit::word_seed_files();
    constexpr size_t TEXT = 48 * 1024;
    all.emplace_back("short", kit::word_of_short_paragraphs(TEXT));
    all.emplace_back("varied", kit::word_of_varied_paragraphs(TEXT));
    all.emplace_back("dense", kit::word_of_dense_varied_paragraphs(TEXT));
    all.emplace_back("european", kit::word_of_european_paragraphs(TEXT));
    return all;
}

}  // namespace

TEST(WriterNeeds, EachTextTypeWritesFromItsOwnParseWhatItWritesFromTheWholeModel) {
    list_ptr formats(new_list(sizeof(output_format)));
    ASSERT_EQ(register_output_formats(formats.get()), STATUS_OK);
    temporary_directory folder;
    const std::string path = folder.path() + "/out";
    int compared = 0;
    for (const char *type : {"ASCII", "HTML3", "HTML4", "LaTeX", "RTF"}) {
        const output_format *row = find_output_format(formats.get(), type);
        ASSERT_NE(row, nullptr) << type;
        for (const auto &[name, data] : documents()) {
            SCOPED_TRACE(std::string(type) + " of " + name);
            const std::string whole = written(*row, parse_needs{}, data, path);
            if (whole == "not parsed" || whole == "not written") continue;
            EXPECT_EQ(written(*row, row->needs, data, path), whole);
            compared++;
        }
    }
    EXPECT_GT(compared, 40);
}

namespace {

kit::codes codes_of(void (*set)(kit::codes &)) {
    kit::codes c;
    set(c);
    return c;
}

// One paragraph of text whose runs have the lengths given, each with the
// codes of its own entry: runs of one list of codes are one layout record.
kit::bytes one_paragraph(const std::string &text, const std::vector<std::pair<uint32_t, kit::codes>> &runs) {
    kit::word_plan plan = kit::word_with({text});
    plan.layout->paragraphs[0].runs.clear();
    for (const auto &[length, codes] : runs) plan.layout->paragraphs[0].runs.push_back({length, codes, 0});
    return kit::word_file(plan);
}

}  // namespace

// Runs of one layout are written as one: a text cut into runs of the same
// codes comes out as the text of one run does, in every text type, with
// blanks, joining characters and a page break where the runs meet.
TEST(WriterNeeds, RunsOfOneLayoutComeOutAsOneRun) {
    list_ptr formats(new_list(sizeof(output_format)));
    ASSERT_EQ(register_output_formats(formats.get()), STATUS_OK);
    temporary_directory folder;
    const std::string path = folder.path() + "/out";
    const kit::codes bold = codes_of([](kit::codes &c) { c.bold(); });
    const kit::codes under = codes_of([](kit::codes &c) { c.underline().text_color(1, 2, 3); });
    const struct {
        const char *what;
        std::string text;
        std::vector<uint32_t> cuts;  // the lengths of the runs the text is cut into
        kit::codes codes;
    } cases[] = {
        {"blanks where the runs meet", "ab  cd   ef", {3, 1, 4, 4}, bold},
        {"dashes and quotes where the runs meet", "a--b``c''d", {2, 1, 3, 2, 3}, bold},
        {"underlined blanks", "a  b c", {2, 2, 3}, under},
        {"a page break where the runs meet", std::string("ab") + '\x08' + "cd", {2, 1, 2}, under},
        {"runs of no characters between", "abcd", {2, 0, 0, 3}, bold},
    };
    for (const char *type : {"ASCII", "HTML3", "HTML4", "LaTeX", "RTF"}) {
        const output_format *row = find_output_format(formats.get(), type);
        ASSERT_NE(row, nullptr) << type;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.what);
            std::vector<std::pair<uint32_t, kit::codes>> cut, whole;
            for (uint32_t length : c.cuts) cut.push_back({length, c.codes});
            whole.push_back({static_cast<uint32_t>(c.text.size()) + 1, c.codes});
            const std::string one = written(*row, row->needs, one_paragraph(c.text, whole), path);
            ASSERT_NE(one, "not parsed");
            EXPECT_EQ(written(*row, row->needs, one_paragraph(c.text, cut), path), one);
        }
    }
}

// The types that read less than the whole model say so: these are the
// parses the comparison above proves.
TEST(WriterNeeds, TheTypesThatReadLessSayWhatTheyLeaveOut) {
    list_ptr formats(new_list(sizeof(output_format)));
    ASSERT_EQ(register_output_formats(formats.get()), STATUS_OK);
    const output_format *latex = find_output_format(formats.get(), "LaTeX");
    const output_format *html3 = find_output_format(formats.get(), "HTML3");
    ASSERT_NE(latex, nullptr);
    ASSERT_NE(html3, nullptr);
    EXPECT_FALSE(latex->needs.whole_paragraph_layouts);
    EXPECT_EQ(latex->needs.character_fields,
              static_cast<unsigned>(CHARACTER_FIELD_ITALIC | CHARACTER_FIELD_BOLD | CHARACTER_FIELD_UNDERLINE));
    EXPECT_FALSE(html3->needs.whole_paragraph_layouts);
    EXPECT_TRUE(html3->needs.paragraph_alignment);
    EXPECT_EQ(html3->needs.character_fields & CHARACTER_FIELD_BACKGROUND_COLOR, 0u);
}
