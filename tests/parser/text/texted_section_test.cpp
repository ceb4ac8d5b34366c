// The TextEd section reader: the jumptable entries, the Text section behind
// it, the Layout section it points to, and a wrong body id.
#include <gtest/gtest.h>

#include "kit_word.h"
#include "text/paragraph.h"
#include "parser_support.h"
#include "text/texted_section.h"
#include "trace_support.h"

namespace {

// Holds one read's outputs with its warning and trace lines; the destructor frees the section.
struct read_texted {
    status_code status;
    texted_section *section = nullptr;
    uint32_t length = 0;
    uint32_t text_end = 0;  // where the jumptable and text end in the written bytes
    std::vector<std::string> warnings;
    std::vector<std::string> lines;
    ~read_texted() { free_texted_section(section); }
    // Counts the in-line elements of paragraph i, which are the runs a Layout section gives it.
    uint32_t runs(uint32_t i) const {
        return get_list_length(list_at<paragraph>(section->paragraphs, i)->in_lines);
    }
};

void read_section(read_texted &r, const kit::texted_plan &plan) {
    kit::writer w;
    kit::deferred_sections deferred;
    kit::write_texted_section(w, plan, deferred);
    // Taken before the deferred sections are written, so it marks where the TextEd section's own
    // bytes end and the deferred ones begin.
    r.text_end = w.position();
    deferred.write(w);
    buffer_ptr b = make_buffer(w.finish());
    // Default character and paragraph layouts are handed to the reader and freed once it returns.
    character_layout *c = new_default_character_layout();
    paragraph_layout *p = new_default_paragraph_layout();
    diagnostics_capture capture;
    r.status = read_texted_section(b.get(), 0, 0, &r.length, &r.section, c, p);
    r.warnings = warning_texts(capture);
    r.lines = trace_lines(capture);
    free_character_layout(c);
    free_paragraph_layout(p);
}

// Looks for the text anywhere within each trace line.
bool has_line(const read_texted &r, const std::string &text) {
    for (const std::string &line : r.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(TextedSection, TheLayoutEntryAppliesTheLayoutSection) {
    // The plan gives the paragraph texts, the Layout section to write, any extra jumptable entries
    // and the body id.
    kit::texted_plan plan{{"ab", "c"}, kit::plain_layout({"ab", "c"}, false), {}, kit::texted_body};
    read_texted r;
    read_section(r, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.length, r.text_end);  // the Layout section is not counted
    EXPECT_EQ(get_list_length(r.section->paragraphs), 2u);
    // One run on the first paragraph shows that the Layout section was applied.
    EXPECT_EQ(r.runs(0), 1u);
}

TEST(TextedSection, EntriesOtherThanLayoutAreNotRead) {
    struct entry_case {
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        std::vector<std::string> warnings;
        const char *debug;
    };
    // Offsets appear in the trace in hex, so 40 shows as 00000028 and 99 as 00000063. An Unknown
    // entry at 0 gives no warning, but one at 40 does.
    entry_case cases[] = {
        {{}, {}, "Going to read the text"},
        {{{kit::texted_layout, 0}}, {}, "Found Layout section at 00000000"},
        {{{kit::texted_unknown, 0}}, {}, "Found Unknown section at 00000000"},
        {{{kit::texted_unknown, 40}},
         {"Unknown section in TextEd jumptable has real offset (ignoring)"},
         "Found Unknown section at 00000028"},
        {{{kit::texted_replacement, 99}}, {}, "Found Replacement section at 00000063"},
        {{{0x10000777, 5}}, {"Unknown section in TextEd jumptable (ignoring)"},
         "Section ID 10000777 at offset 00000005"},
    };
    // With no Layout section in the plan, even a Layout entry at offset 0 is reported as found yet
    // gives the paragraph no run. In every case the length stops at the text's end.
    for (const entry_case &c : cases) {
        kit::texted_plan plan{{"x"}, std::nullopt, c.entries, kit::texted_body};
        read_texted r;
        read_section(r, plan);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.warnings, c.warnings);
        EXPECT_TRUE(has_line(r, c.debug)) << c.debug;
        EXPECT_EQ(r.length, r.text_end);
        EXPECT_EQ(r.runs(0), 0u);
    }
}

TEST(TextedSection, OnlyTheLastLayoutEntryCounts) {
    // The first entry points at the text itself, which is no Layout section.
    kit::texted_plan plan{{"ab"}, kit::plain_layout({"ab"}, false), {{kit::texted_layout, 12}},
                          kit::texted_body};
    read_texted r;
    read_section(r, plan);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    // The single run shows that the Layout section was applied, and the earlier entry pointing at
    // the text gave no warning.
    EXPECT_EQ(r.runs(0), 1u);
}

TEST(TextedSection, AWrongBodyIdFails) {
    kit::texted_plan plan{{"x"}, std::nullopt, {}, 0x10000085};
    read_texted r;
    read_section(r, plan);
    // A body id other than the expected one fails the read and leaves no section.
    EXPECT_EQ(r.status, STATUS_BAD_DATA);
    EXPECT_EQ(r.section, nullptr);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"Page header section body id not found",
                                                    "Reading of TextEd Section failed"}));
    // The trace gives the id that was read and the one expected, both in hex.
    EXPECT_TRUE(has_line(r, "Page body id: read 10000085, expected 1000005c"));
}
