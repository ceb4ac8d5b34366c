// The memory of the document model stays in proportion to the file: layouts
// that paragraphs, runs and styles take unchanged are shared, not copied; a
// layout that codes change is a copy of its own; a file that would make the
// readers copy a large part over and over fails cleanly. The hostile files
// are converted by the real tavdoc, whose peak memory is bounded by
// 128 x the file + 64 MB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/record_arena.h"
#include "kit_word.h"
#include "text/paragraph.h"
#include "parser_support.h"
#include "psion_file.h"
#include "run_program.h"
#include "temp_files.h"
#include "text/word_file.h"

namespace {

struct psion_file_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_file_ptr = std::unique_ptr<psion_file, psion_file_release>;

psion_file_ptr parse(const kit::bytes &data) {
    buffer_ptr b = make_buffer(data);
    psion_file *f = nullptr;
    EXPECT_EQ(parse_psion_file(b.get(), &f), STATUS_OK);
    return psion_file_ptr(f);
}

const paragraph &paragraph_of(const psion_file_ptr &f, uint32_t i) {
    return *list_at<paragraph>(static_cast<word_file *>(f->file)->paragraphs, i);
}


struct conversion {
    program_result result;
    size_t file_size;
};

conversion convert(const kit::bytes &data) {
    temporary_directory directory;
    std::string path = directory.file("hostile.wrd");
    EXPECT_TRUE(write_file(path, std::string(data.begin(), data.end())));
    program_result result = run_program(
        {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", "-o", "/dev/null", path}});
    EXPECT_TRUE(result.finished);
    return {result, data.size()};
}

void expect_within_bound(const conversion &c) {
    if (!peak_is_measured()) return;
    long bound_kilobytes = static_cast<long>(128 * c.file_size / 1024) + 64 * 1024;
    EXPECT_LE(c.result.peak_kilobytes, bound_kilobytes)
        << "file of " << c.file_size << " bytes";
}

// This program's resident set now, from the kernel's status of it.
long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

TEST(ModelMemory, ParagraphsThatTakeAStyleUnchangedShareItsLayouts) {
    psion_file_ptr f = parse(kit::word_with_shared_tabs(3, 3));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    const word_style *normal = static_cast<word_file *>(f->file)->styles->normal;
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(paragraph_of(f, i).base_paragraph, normal->paragraph) << i;
        EXPECT_EQ(paragraph_of(f, i).base_character, normal->character) << i;
    }
    EXPECT_EQ(get_list_length(normal->paragraph->tabs->extras), 3u);
}

TEST(ModelMemory, ALayoutThatCodesChangeIsACopyOfItsOwn) {
    // Every paragraph adds a tab of its own to the normal style's three.
    psion_file_ptr f = parse(kit::word_with_shared_tabs(3, 2, true));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    const word_style *normal = static_cast<word_file *>(f->file)->styles->normal;
    EXPECT_EQ(get_list_length(normal->paragraph->tabs->extras), 3u);
    const paragraph_layout *first = paragraph_of(f, 0).base_paragraph;
    const paragraph_layout *second = paragraph_of(f, 1).base_paragraph;
    EXPECT_NE(first, normal->paragraph);
    EXPECT_NE(second, first);
    EXPECT_NE(first->tabs, normal->paragraph->tabs);
    EXPECT_NE(second->tabs, first->tabs);
    EXPECT_EQ(get_list_length(first->tabs->extras), 4u);
    EXPECT_EQ(get_list_length(second->tabs->extras), 4u);
    // The character layout, which no code changed, is still the style's.
    EXPECT_EQ(paragraph_of(f, 0).base_character, normal->character);
}

// A copy of a layout that codes change shares what they leave with the
// layout it copies: a paragraph's bullet and borders, a run's font.
TEST(ModelMemory, ACopyOfALayoutSharesTheBulletBordersAndFontThatItsCodesLeave) {
    kit::word_plan plan = kit::word_with({"Hello", "Hello", "Hello"});
    auto &elements = plan.layout->paragraphs;
    elements[0].paragraph.top_border(kit::border_bytes(1, 2.0, kit::color_bytes(255, 0, 0)));
    elements[1].paragraph.bullet(kit::bullet_bytes(
        12, '>', true, kit::color_bytes(0, 0, 255), kit::font_bytes("Courier New", 2)));
    elements[2].paragraph.indent_left(1.0);
    kit::codes bold;
    bold.bold();
    elements[0].runs = {{6, bold, 0}};
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    const word_style *normal = static_cast<word_file *>(f->file)->styles->normal;
    const paragraph_layout *style = normal->paragraph;
    const paragraph_layout *bordered = paragraph_of(f, 0).base_paragraph;
    const paragraph_layout *bulleted = paragraph_of(f, 1).base_paragraph;
    const paragraph_layout *indented = paragraph_of(f, 2).base_paragraph;
    EXPECT_EQ(bordered->top_border->kind, BORDER_SOLID);
    EXPECT_EQ(bordered->top_border->color->red, 255);
    EXPECT_EQ(style->top_border->kind, BORDER_NONE);
    EXPECT_EQ(style->top_border->color->red, 0);
    EXPECT_NE(bordered->top_border, style->top_border);
    EXPECT_EQ(bordered->bullet, style->bullet);
    EXPECT_EQ(bulleted->bullet->on, 1);
    EXPECT_STREQ(bulleted->bullet->font->name, "Courier New");
    EXPECT_EQ(style->bullet->on, 0);
    EXPECT_STREQ(style->bullet->font->name, "Times New Roman");
    EXPECT_NE(bulleted->bullet, style->bullet);
    EXPECT_EQ(bulleted->top_border, style->top_border);
    EXPECT_NE(indented, style);
    EXPECT_EQ(indented->bullet, style->bullet);
    EXPECT_EQ(indented->left_border, style->left_border);
    EXPECT_EQ(style->indent_left, 0.0f);
    const character_layout *run = list_at<in_line_layout>(paragraph_of(f, 0).in_lines, 0)->layout;
    EXPECT_EQ(run->bold, 1);
    EXPECT_EQ(normal->character->bold, 0);
    EXPECT_EQ(run->font, normal->character->font);
}

TEST(ModelMemory, RunsOfTheSameFormatShareOneLayoutAndLieInABlockOfTheirNumber) {
    kit::word_plan plan = kit::word_with({"Hello world", "Hello again"});
    kit::codes bold;
    bold.bold();
    for (auto &element : plan.layout->paragraphs) element.runs = {{5, bold, 0}, {7, {}, 0}};
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    auto run = [&](uint32_t p, uint32_t r) {
        return list_at<in_line_layout>(paragraph_of(f, p).in_lines, r)->layout;
    };
    EXPECT_EQ(run(0, 0)->bold, 1);
    EXPECT_EQ(run(0, 0), run(1, 0));
    EXPECT_EQ(run(0, 1)->bold, 0);
    EXPECT_NE(run(0, 0), run(0, 1));
    // The runs of a paragraph lie in a block of their number, cut in one
    // record with their list.
    EXPECT_EQ(paragraph_of(f, 0).in_lines->capacity, 2u);
    const list *runs = paragraph_of(f, 1).in_lines;
    EXPECT_EQ(runs->data, reinterpret_cast<const char *>(runs) + sizeof(list));
}

// A parse makes the model's small records in an arena of the file's own,
// released with it: the layouts that codes gave, the run lists and their
// blocks, the fonts. A writer's copy of a layout is the heap's, released by
// the writer while the model lives on.
TEST(ModelMemory, AParsedDocumentsRecordsLieInItsArenaAndAWritersCopiesInTheHeap) {
    kit::word_plan plan = kit::word_with({"Hello world", "Hello again"});
    plan.layout->paragraphs[0].paragraph.indent_left(1.0);
    kit::codes format;
    format.bold().font("Courier New", 2);
    for (auto &element : plan.layout->paragraphs) element.runs = {{5, format, 0}, {7, {}, 0}};
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    ASSERT_NE(f->arena, nullptr);
    const paragraph &first = paragraph_of(f, 0);
    const character_layout *run = list_at<in_line_layout>(first.in_lines, 0)->layout;
    record_arena *before = use_record_arena(f->arena);
    EXPECT_TRUE(arena_holds(first.base_paragraph));
    EXPECT_TRUE(arena_holds(first.base_paragraph->tabs));
    EXPECT_TRUE(arena_holds(first.in_lines));
    EXPECT_TRUE(arena_holds(first.in_lines->data));
    EXPECT_TRUE(arena_holds(run));
    EXPECT_TRUE(arena_holds(run->font));
    use_record_arena(before);
    character_layout *copy = clone_character_layout(run);
    paragraph_layout *paragraph_copy = clone_paragraph_layout(first.base_paragraph);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(paragraph_copy, nullptr);
    EXPECT_STREQ(copy->font->name, "Courier New");
    before = use_record_arena(f->arena);
    EXPECT_FALSE(arena_holds(copy));
    EXPECT_FALSE(arena_holds(copy->font));
    EXPECT_FALSE(arena_holds(paragraph_copy));
    use_record_arena(before);
    free_character_layout(copy);
    free_paragraph_layout(paragraph_copy);
    EXPECT_EQ(run->bold, 1);
}

// A Layout section that fails half-way through, after many paragraphs and
// runs took layouts of their own, fails the parse; what it made goes with
// the file's arena, and nothing is released twice or left behind (the
// instrumented build checks both).
TEST(ModelMemory, AFileThatFailsHalfWayThroughItsLayoutSectionReleasesEverything) {
    std::vector<std::string> texts(400, "Hello world");
    kit::word_plan plan = kit::word_with(texts);
    for (uint32_t i = 0; i < 400; i++) {
        auto &element = plan.layout->paragraphs[i];
        element.paragraph.indent_left(0.01 * i).top_border(
            kit::border_bytes(1, 1.0 + i, kit::color_bytes(i % 256, 0, 0)));
        kit::codes format;
        format.font_size(8 + i % 40).font("Arial", 1);
        if (i == 200) format.element(0x1C, {1});  // a size of one byte: past the list's end
        element.runs = {{5, format, 0}, {7, {}, 0}};
    }
    buffer_ptr b = make_buffer(kit::word_file(plan));
    diagnostics_capture capture(MESSAGE_WARNING);
    psion_file *f = nullptr;
    EXPECT_NE(parse_psion_file(b.get(), &f), STATUS_OK);
    EXPECT_EQ(f, nullptr);
    bool layout_failed = false;
    for (const captured_line &line : capture.lines)
        if (line.text.find("Reading of Layout Section failed") != std::string::npos) layout_failed = true;
    EXPECT_TRUE(layout_failed);
}

// Codes that name a font read before take a share of it, in runs and
// bullets alike; and the extra tabs that a paragraph's codes add lie in a
// block of exactly their number, not the sixteen a list grows by.
TEST(ModelMemory, AFontNamedAgainIsOneFontAndOwnTabsLieInABlockOfTheirNumber) {
    kit::word_plan plan = kit::word_with({"Hello", "Hello", "Hello"});
    kit::codes courier, tabbed;
    courier.font("Courier New", 2);
    tabbed.extra_tab(1.5, 0).extra_tab(3.0, 1);
    tabbed.bullet(kit::bullet_bytes(12, '>', true, kit::color_bytes(0, 0, 255),
                                    kit::font_bytes("Arial", 1)));
    for (size_t i = 0; i < plan.layout->paragraphs.size(); i++) {
        kit::paragraph_element_plan &element = plan.layout->paragraphs[i];
        element.paragraph = tabbed;
        element.paragraph.indent_left(static_cast<double>(i));  // a list of each paragraph's own
        kit::codes run = courier;
        run.font_size(10.0 + static_cast<double>(i));
        element.runs = {{6, run, 0}};
    }
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    const auto run_layout = [&](uint32_t i) {
        return list_at<in_line_layout>(paragraph_of(f, i).in_lines, 0)->layout;
    };
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(run_layout(i)->font->name, "Courier New");
        EXPECT_EQ(run_layout(i)->font, run_layout(0)->font);
        EXPECT_NE(run_layout(i), i ? run_layout(0) : nullptr);
        const paragraph_layout *layout = paragraph_of(f, i).base_paragraph;
        EXPECT_STREQ(layout->bullet->font->name, "Arial");
        EXPECT_EQ(layout->bullet->font, paragraph_of(f, 0).base_paragraph->bullet->font);
        EXPECT_EQ(get_list_length(layout->tabs->extras), 2u);
        EXPECT_EQ(layout->tabs->extras->capacity, 2u);
    }
}

// The memo of codes lists keeps the lists that a section meets first, up
// to its number of entries: a later list that repeats one of them takes a
// share of its layout, one that repeats a list met after them a layout of
// its own, equal to the first one's.
TEST(ModelMemory, TheMemoKeepsTheListsMetFirstUpToItsNumberOfEntries) {
    constexpr uint32_t distinct = (1u << 14) + 200;
    std::vector<std::string> texts(distinct + 10, "ab");
    kit::word_plan plan = kit::word_with(texts);
    const auto sized = [](uint32_t k) {
        kit::codes codes;
        codes.font_size(1.0 + static_cast<double>(k) / 20.0);
        return codes;
    };
    for (uint32_t i = 0; i < distinct + 8; i++)
        plan.layout->paragraphs[i].runs = {{3, sized(i), 0}};
    plan.layout->paragraphs[distinct + 8].runs = {{3, sized(0), 0}};
    plan.layout->paragraphs[distinct + 9].runs = {{3, sized(distinct - 100), 0}};
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    const auto run_layout = [&](uint32_t i) {
        return list_at<in_line_layout>(paragraph_of(f, i).in_lines, 0)->layout;
    };
    EXPECT_EQ(run_layout(distinct + 8), run_layout(0));
    EXPECT_NE(run_layout(distinct + 9), run_layout(distinct - 100));
    EXPECT_EQ(compare_character_layout(run_layout(distinct + 9), run_layout(distinct - 100)), 0);
}

TEST(ModelMemory, EmptyParagraphsShareOneBlockOfTexts) {
    psion_file_ptr f = parse(kit::word_of_empty_paragraphs(3));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, FILE_TYPE_WORD);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_STREQ(paragraph_of(f, i).text, "") << i;
        EXPECT_EQ(get_list_length(paragraph_of(f, i).replacements), 0u);
        EXPECT_EQ(get_list_length(paragraph_of(f, i).in_lines), 0u);
    }
    EXPECT_EQ(paragraph_of(f, 1).text, paragraph_of(f, 0).text + 1);
}

// The hostile shapes at sizes where copying the tabs for every paragraph, or
// a dozen allocations per paragraph end, passes the bound many times over.
TEST(ModelMemory, HostileFilesConvertWithinTheMemoryBound) {
    struct hostile {
        const char *name;
        kit::bytes data;
    } const cases[] = {
        {"4000 tabs times 4000 paragraphs", kit::word_with_shared_tabs(4000, 4000)},
        {"TextEd: 4000 tabs times 4000 paragraphs", kit::texted_with_shared_tabs(4000, 4000)},
        {"400000 paragraph ends", kit::word_of_empty_paragraphs(400000)},
    };
    for (const hostile &h : cases) {
        SCOPED_TRACE(h.name);
        conversion c = convert(h.data);
        EXPECT_EQ(c.result.exit_code, 0) << c.result.err;
        expect_within_bound(c);
    }
}

// Documents whose bytes are nearly all paragraph ends, layout codes or
// tabs: whatever a file holds, its model and conversion take at most 64 x
// the file + 16 MB.
TEST(ModelMemory, DegenerateFilesConvertWithinSixtyFourTimesTheFile) {
    if (!peak_is_measured()) GTEST_SKIP() << "the sanitizers' shadow memory swamps the peak";
    struct degenerate {
        const char *name;
        kit::bytes (*document)(uint32_t);
        uint32_t paragraphs;
    } const cases[] = {
        {"paragraph ends", kit::word_of_empty_paragraphs, 1000000},
        {"paragraphs of layout alone", kit::word_of_layout_only_paragraphs, 60000},
        {"paragraphs of tabs", kit::word_of_tab_paragraphs, 60000},
    };
    for (const degenerate &d : cases) {
        SCOPED_TRACE(d.name);
        conversion c = convert(d.document(d.paragraphs));
        EXPECT_EQ(c.result.exit_code, 0) << c.result.err;
        // A peak no higher than this program's tells nothing of tavdoc's
        // (the child counts its parent's pages until it becomes tavdoc).
        if (c.result.peak_kilobytes > resident_kilobytes()) {
            EXPECT_LE(c.result.peak_kilobytes, static_cast<long>(64 * c.file_size / 1024) + 16 * 1024)
                << "file of " << c.file_size << " bytes";
        }
    }
}

TEST(ModelMemory, ManyParagraphsConvertWithinALimitOfAddressSpace) {
    // A million paragraph ends peak at about 90 MB: the arena that their
    // records come from, growing by blocks of at most 32 MB, must leave the
    // rest of the address space to them and to later growths.
    if (!peak_is_measured()) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
    temporary_directory directory;
    std::string path = directory.file("ends.wrd");
    kit::bytes data = kit::word_of_empty_paragraphs(1000000);
    ASSERT_TRUE(write_file(path, std::string(data.begin(), data.end())));
    program_result result = run_program(
        {.path = "/bin/sh",
         .arguments = {"-c", "ulimit -v 200000 && exec \"$0\" -T ASCII -o /dev/null \"$1\"",
                       TAVDOC_PATH, path}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(ModelMemory, AFileThatWouldCopyTabsWithoutEndFailsCleanly) {
    // Each of 4000 paragraphs adds one tab to the normal style's 4000: its
    // layout needs a copy of them all.
    conversion c = convert(kit::word_with_shared_tabs(4000, 4000, true));
    EXPECT_EQ(c.result.exit_code, 1);
    EXPECT_THAT(c.result.out + c.result.err, testing::HasSubstr("Parse error"));
    expect_within_bound(c);
}

// Paragraphs and runs whose codes lists repeat share the layout that the
// first gave, however many other formats lie between them, and whether or
// not the reading traces them.
TEST(ModelMemory, RepeatedCodesListsShareOneLayoutAtEveryVerbosity) {
    kit::word_plan plan = kit::word_with({});
    plan.texts.clear();
    plan.layout->paragraphs.clear();
    for (uint32_t i = 0; i < 24; i++) {
        plan.texts.push_back("Hello world");
        kit::paragraph_element_plan element{12, 0, {}, 0, {}, std::nullopt};
        element.paragraph.horizontal_justify(1).indent_left(0.5 * (i % 12));
        kit::codes format;
        format.font_size(8 + i % 12);
        element.runs = {{5, format, 0}, {7, {}, 0}};
        plan.layout->paragraphs.push_back(std::move(element));
    }
    for (int level : {MESSAGE_WARNING, MESSAGE_DEBUG}) {
        SCOPED_TRACE(level);
        diagnostics_capture capture(level);
        psion_file_ptr f = parse(kit::word_file(plan));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->type, FILE_TYPE_WORD);
        auto run = [&](uint32_t p) {
            return list_at<in_line_layout>(paragraph_of(f, p).in_lines, 0)->layout;
        };
        for (uint32_t i = 0; i < 12; i++) {
            EXPECT_EQ(paragraph_of(f, i + 12).base_paragraph, paragraph_of(f, i).base_paragraph) << i;
            EXPECT_EQ(run(i + 12), run(i)) << i;
            EXPECT_FLOAT_EQ(run(i + 12)->font_size, 8.0f + i);
            EXPECT_NEAR(paragraph_of(f, i + 12).base_paragraph->indent_left, 0.5 * i, 0.01);
        }
        EXPECT_NE(paragraph_of(f, 1).base_paragraph, paragraph_of(f, 0).base_paragraph);
        EXPECT_NE(run(1), run(0));
    }
}

TEST(ModelMemory, ARepeatedCodesListThatWarnsWarnsEveryTime) {
    kit::word_plan plan = kit::word_with({"Hello", "Hello", "Hello"});
    kit::codes odd;
    odd.super_sub(7);  // out of range: a warning
    for (auto &element : plan.layout->paragraphs) element.runs = {{6, odd, 0}};
    diagnostics_capture capture(MESSAGE_WARNING);
    psion_file_ptr f = parse(kit::word_file(plan));
    ASSERT_NE(f, nullptr);
    size_t warnings = 0;
    for (const captured_line &line : capture.lines)
        if (line.text.find("Unknown super_sub argument") != std::string::npos) warnings++;
    EXPECT_EQ(warnings, 3u);
}

namespace {

struct shape_bound {
    const char *shape;
    long times_file_percent;  // of the file's kilobytes
};

const shape_bound shape_bounds[] = {{"long", 119},         {"short", 139},   {"varied", 190},
                                    {"dense-varied", 190}, {"european", 190}};

void PrintTo(const shape_bound &b, std::ostream *out) { *out << b.shape; }

std::string shape_bound_name(const testing::TestParamInfo<shape_bound> &info) {
    std::string name;
    for (const char *c = info.param.shape; *c != '\0'; c++) name += *c == '-' ? '_' : *c;
    return name;
}

// One test a shape: making and converting 8 MB takes seconds in an
// instrumented build, and on a busy machine several times that.
class TheBenchmarksShapes : public testing::TestWithParam<shape_bound> {};

}  // namespace

// The benchmark's shapes: the model of a document of short paragraphs,
// each with its own layout codes and runs of varied formats, is no larger
// than that of long ones, nor is one whose codes lists hardly repeat: the
// conversion peaks below 2 x the file + 16 MB, and those whose lists hardly
// repeat below 1.9 x the file + 4 MB (the layouts that their lists give
// shared by value, in records without padding, a frame's sides copied one
// at a time). Each shape also stays within
// a few per cent of what its model takes with its records in the file's
// arena (some 3 MB of program beside the text and the records): records
// made one by one on the heap, with its headers and rounding, pass it. A
// second varied document, from another seed with more runs and tabs, keeps
// the first from being the only one of its kind that meets the bounds. The
// kit program writes the files, so that this program stays small.
// The sanitizers' build measures no peak but still makes and converts the
// whole 8 MB: the size of the file is what sends the arena to its large
// first block and its growth beyond it, and the sections' large blocks,
// whose every byte the sanitizers then watch; a smaller file would leave
// them unchecked there.
TEST_P(TheBenchmarksShapes, PeakBelowTwiceTheFile) {
    const shape_bound &bound = GetParam();
    temporary_directory directory;
    std::string path = directory.file("shape.wrd");
    program_result made = run_program({.path = TAVKIT_PATH, .arguments = {bound.shape, path}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    long file_kilobytes = static_cast<long>(std::filesystem::file_size(path) / 1024);
    // The child starts as a copy of this program, whose pages count in
    // its peak until it becomes tavdoc: a peak no higher than this
    // program's tells nothing of tavdoc's.
    const long before = resident_kilobytes();
    program_result converted = run_program(
        {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", "-o", "/dev/null", path}});
    EXPECT_EQ(converted.exit_code, 0) << converted.err;
    if (peak_is_measured() && converted.peak_kilobytes > before) {
        EXPECT_LE(converted.peak_kilobytes, 2 * file_kilobytes + 16 * 1024);
        EXPECT_LE(converted.peak_kilobytes,
                  file_kilobytes * bound.times_file_percent / 100 + 4 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(ModelMemory, TheBenchmarksShapes, testing::ValuesIn(shape_bounds),
                         shape_bound_name);

// A text writer reads the paragraphs' texts from the file as it writes
// them, so that the model holds no copy of them: a document of long
// paragraphs, whose texts are nearly all of it, peaks at three quarters of
// the file and 6 MB (the program, the model, the window of 2 MB the texts
// are read through), where a copy beside the model took the whole file more;
// HTML 4.0 keeps its markup in a large page of 2 MB more.
TEST(ModelMemory, TextWritersHoldNoCopyOfTheTexts) {
    temporary_directory directory;
    std::string path = directory.file("long.wrd");
    program_result made = run_program({.path = TAVKIT_PATH, .arguments = {"long", path}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const long file_kilobytes = static_cast<long>(std::filesystem::file_size(path) / 1024);
    const long before = resident_kilobytes();
    for (const char *type : {"ASCII", "HTML3", "HTML4", "LaTeX"}) {
        SCOPED_TRACE(type);
        program_result converted = run_program(
            {.path = TAVDOC_PATH, .arguments = {"-T", type, "-o", "/dev/null", path}});
        EXPECT_EQ(converted.exit_code, 0) << converted.err;
        const long markup = std::string(type) == "HTML4" ? 2 * 1024 : 0;
        if (peak_is_measured() && converted.peak_kilobytes > before) {
            EXPECT_LE(converted.peak_kilobytes, file_kilobytes * 3 / 4 + 6 * 1024 + markup);
        }
    }
}

// The model's memory comes in large pages: converting 8 MB of text to plain
// text takes at most 150 page faults and 15 a megabyte of the file, where
// blocks of small pages, or large blocks not aligned to large pages, take
// thousands. So do documents of paragraphs that are all layout codes or
// tabs, whose tables of the Layout section (the in-line counts, the
// layouts made) grown in small pages took twice that.
TEST(ModelMemory, TheShapesTakeAFewPageFaultsAMegabyte) {
    if (!peak_is_measured()) GTEST_SKIP() << "the sanitizers' shadow memory faults on its own";
    if (!large_pages_offered()) GTEST_SKIP() << "the kernel gives no large pages";
    for (const char *shape : {"long", "varied", "european", "layout-only", "tabs"}) {
        SCOPED_TRACE(shape);
        temporary_directory directory;
        std::string path = directory.file("shape.wrd");
        program_result made = run_program({.path = TAVKIT_PATH, .arguments = {shape, path}});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        const double file_megabytes =
            static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
        program_result converted = run_program(
            {.path = TAVDOC_PATH, .arguments = {"-T", "ASCII", "-o", "/dev/null", path}});
        EXPECT_EQ(converted.exit_code, 0) << converted.err;
        EXPECT_LE(static_cast<double>(converted.minor_faults), 150 + 15 * file_megabytes);
    }
}
