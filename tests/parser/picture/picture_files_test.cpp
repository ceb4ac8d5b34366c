// MBM, Clipart and Sketch files as the parse entry reads them: pictures in
// jumptable order, empty jumptables, repeated entries read once and held
// to the file's pixel budget, costly shapes held to the budgets of pixels
// and of decoded bytes, the clipart preamble, the Sketch section's form, cuts and
// required sections, releases of partial files, and every cut of a kit file.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kit_picture.h"
#include "parsed_file.h"
#include "parser_support.h"
#include "picture/picture_files.h"
#include "psion_file.h"
#include "trace_support.h"

namespace {

template <typename T>
const T *document(const parsed &p, uint8_t type) {
    return p.file && p.file->type == type ? static_cast<const T *>(p.file->file) : nullptr;
}

const paint_data_section *mbm_picture(const parsed &p, uint32_t i) {
    return list_at<paint_data_section>(document<mbm_file>(p, FILE_TYPE_MBM)->pictures, i);
}

}  // namespace

TEST(PictureFiles, MbmPicturesComeInJumptableOrder) {
    std::vector<kit::picture_plan> plans = {kit::grey_pattern(2, 1, 8), kit::grey_pattern(3, 2, 4),
                                            kit::grey_pattern(5, 1, 1, true)};
    parsed p = parse(kit::mbm_file(plans, {2, 0, 1}));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_TRUE(p.warnings.empty());
    const mbm_file *mbm = document<mbm_file>(p, FILE_TYPE_MBM);
    ASSERT_NE(mbm, nullptr);
    ASSERT_EQ(get_list_length(mbm->pictures), 3u);
    EXPECT_EQ(mbm_picture(p, 0)->x_size, 5u);
    EXPECT_EQ(mbm_picture(p, 1)->x_size, 2u);
    EXPECT_EQ(mbm_picture(p, 2)->x_size, 3u);
    EXPECT_EQ(mbm_picture(p, 2)->red[4], kit::grey_of(plans[1].values[4], 4));
}

TEST(PictureFiles, EmptyJumptablesGiveEmptyLists) {
    parsed mbm = parse(kit::mbm_file({}));
    ASSERT_EQ(mbm.status, STATUS_OK);
    EXPECT_EQ(get_list_length(document<mbm_file>(mbm, FILE_TYPE_MBM)->pictures), 0u);
    parsed clipart = parse(kit::clipart_file({}));
    ASSERT_EQ(clipart.status, STATUS_OK);
    EXPECT_EQ(get_list_length(document<clipart_file>(clipart, FILE_TYPE_CLIPART)->sections), 0u);
}

TEST(PictureFiles, JumptableEntriesPointingAnywhereFailCleanly) {
    kit::bytes file = kit::mbm_file({kit::grey_pattern(3, 2, 8)});
    // The jumptable lies at the end: its count, then the one entry.
    const size_t entry = file.size() - 4;
    struct pointer_case {
        const char *name;
        uint32_t offset;
    };
    const pointer_case cases[] = {
        {"past the end", static_cast<uint32_t>(file.size())},
        {"at the last byte", static_cast<uint32_t>(file.size() - 1)},
        {"far past the end", 0xFFFFFFF0},
        {"at the header", 0},
        {"at the jumptable itself", static_cast<uint32_t>(entry - 4)},
        {"into the picture's data", 0x14 + 0x28},
    };
    for (const pointer_case &c : cases) {
        SCOPED_TRACE(c.name);
        kit::bytes damaged = file;
        for (int i = 0; i < 4; i++) damaged[entry + i] = static_cast<uint8_t>(c.offset >> (8 * i));
        parsed p = parse(damaged);
        EXPECT_EQ(p.status, STATUS_BAD_DATA);
        EXPECT_EQ(p.file, nullptr);
        ASSERT_GE(p.warnings.size(), 3u);
        EXPECT_EQ(p.warnings[p.warnings.size() - 2], "Reading of MBM File failed");
    }
}

TEST(PictureFiles, RepeatedEntriesCannotMultiplyAPictureBeyondTheBudget) {
    // One picture of 256 KB listed again and again: read once, but each
    // entry becomes an image of its own in the writer, so the file is
    // refused once the total passes its budget instead of growing with
    // every entry.
    kit::picture_plan big = kit::grey_pattern(512, 512, 8);
    parsed few = parse(kit::mbm_file({big}, {0, 0, 0}));
    ASSERT_EQ(few.status, STATUS_OK);
    EXPECT_EQ(get_list_length(document<mbm_file>(few, FILE_TYPE_MBM)->pictures), 3u);

    parsed many = parse(kit::mbm_file({big}, std::vector<int>(100, 0)));
    EXPECT_EQ(many.status, STATUS_BAD_DATA);
    EXPECT_EQ(many.file, nullptr);
    ASSERT_GE(many.warnings.size(), 3u);
    EXPECT_EQ(many.warnings[0], "Pictures too large for the size of the file");
    EXPECT_EQ(many.warnings[1], "Reading of MBM File failed");
    EXPECT_EQ(many.warnings[2], "Reading of Psion File failed");
}

TEST(PictureFiles, AnOffsetListedAgainIsReadOnceAndShared) {
    kit::picture_plan first = kit::grey_pattern(4, 3, 4, true), second = kit::grey_pattern(2, 2, 8);
    // MBM: the pictures of entries 2 and 3 are entry 0's, entry 4's is entry 1's.
    buffer_ptr b = make_buffer(kit::mbm_file({first, second}, {0, 1, 0, 0, 1}));
    diagnostics_capture capture(MESSAGE_DEBUG);
    psion_file *f = nullptr;
    ASSERT_EQ(parse_psion_file(b.get(), &f), STATUS_OK);
    psion_file_ptr owned(f);
    const list *pictures = static_cast<const mbm_file *>(f->file)->pictures;
    ASSERT_EQ(get_list_length(pictures), 5u);
    const int owner[] = {0, 1, 0, 0, 1};
    for (uint32_t i = 0; i < 5; i++) {
        const paint_data_section *p = list_at<paint_data_section>(pictures, i);
        const paint_data_section *o = list_at<paint_data_section>(pictures, owner[i]);
        EXPECT_EQ(p->red, o->red) << i;
        EXPECT_EQ(p->x_size, o->x_size) << i;
        EXPECT_EQ(p->shares_planes, static_cast<int>(i) != owner[i]) << i;
    }
    // Each picture is read once; a repeated entry says whose picture it takes.
    size_t reads = 0, reuses = 0;
    for (const std::string &line : trace_lines(capture)) {
        reads += line.find("Going to read a paint data section") != std::string::npos;
        reuses += line.find("--> Reusing the picture section read at ") != std::string::npos;
    }
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(reuses, 3u);

    // Clipart: sections listed again share the section's picture.
    kit::bytes clipart = kit::clipart_file({first, second});
    // The jumptable stands at offset 4: entry 1 is made to list section 0 again.
    for (int i = 0; i < 4; i++) clipart[12 + i] = clipart[8 + i];
    parsed p = parse(clipart);
    ASSERT_EQ(p.status, STATUS_OK);
    const list *sections = document<clipart_file>(p, FILE_TYPE_CLIPART)->sections;
    ASSERT_EQ(get_list_length(sections), 2u);
    EXPECT_EQ(list_at<clipart_section>(sections, 0)->picture,
              list_at<clipart_section>(sections, 1)->picture);
    EXPECT_TRUE(list_at<clipart_section>(sections, 1)->shares_picture);
}

namespace {

// Small files that list far more pictures than their size pays for, or
// whose pictures decode the same data again and again.
struct cost_case {
    const char *name;
    kit::bytes (*file)();
    const char *warning;
};

// (A case shown by its words, in the name of its test as well.)
void PrintTo(const cost_case &c, std::ostream *out) { *out << c.name; }

kit::bytes dot_listed_10000() { return kit::mbm_file({kit::grey_pattern(1, 1, 8)}, std::vector<int>(10000, 0)); }
kit::bytes distinct_dots_5000() {
    return kit::mbm_file(std::vector<kit::picture_plan>(5000, kit::grey_pattern(1, 1, 8)));
}
kit::bytes overlapping_20000() { return kit::overlapping_mbm_file(20000, 2); }
kit::bytes overlapping_1000_over_1m() { return kit::overlapping_mbm_file(1000, 1 << 20); }
// Two pictures over 114 run bytes decode 40 + 128 x 114 = 14,632 bytes
// together, just over 64 times the 228 bytes of the file (14,592).
kit::bytes overlapping_just_over() { return kit::overlapping_mbm_file(2, 114); }

const cost_case cost_cases[] = {
    {"one picture listed 10,000 times", dot_listed_10000, "Pictures too large for the size of the file"},
    {"5,000 distinct tiny pictures", distinct_dots_5000, "Pictures too large for the size of the file"},
    {"20,000 pictures over each other's data", overlapping_20000, "Corrupted picture data!"},
    {"1,000 pictures over 1 MB of long runs", overlapping_1000_over_1m, "Corrupted picture data!"},
    {"two pictures whose shared runs decode just over 64 times the file", overlapping_just_over,
     "Corrupted picture data!"},
};

// One test a shape: some take seconds each in an instrumented build, and on
// a busy machine several times that.
class CostlyShapes : public testing::TestWithParam<cost_case> {};

}  // namespace

TEST_P(CostlyShapes, AreRefusedAsTheirBudgetsSay) {
    parsed p = parse(GetParam().file());
    EXPECT_EQ(p.status, STATUS_BAD_DATA);
    ASSERT_FALSE(p.warnings.empty());
    EXPECT_EQ(p.warnings.front(), GetParam().warning);
}

namespace {

// A case's words as a test's name: letters and digits, a space an underscore.
std::string cost_case_name(const testing::TestParamInfo<cost_case> &case_info) {
    std::string name;
    for (const char *c = case_info.param.name; *c != 0; c++) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        if (*c == ' ') name += '_';
    }
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(PictureFiles, CostlyShapes, testing::ValuesIn(cost_cases), cost_case_name);

TEST(PictureFiles, CostlyShapesWithinTheirBudgetsRead) {
    // Pictures that lie over each other are each sound: a few of them read.
    parsed few = parse(kit::overlapping_mbm_file(20, 2));
    ASSERT_EQ(few.status, STATUS_OK);
    EXPECT_EQ(get_list_length(document<mbm_file>(few, FILE_TYPE_MBM)->pictures), 20u);
    // Two run bytes fewer: 14,376 bytes of a 226-byte file, within 64 times it (14,464).
    kit::bytes within = kit::overlapping_mbm_file(2, 112);
    ASSERT_EQ(within.size(), 226u);
    EXPECT_EQ(parse(within).status, STATUS_OK);
    // A picture's run-length data may decode to 64 times their size.
    parsed padded = parse(kit::mbm_file({kit::padded_picture(64 * 1024)}, {0, 0, 0}));
    ASSERT_EQ(padded.status, STATUS_OK);
}

TEST(PictureFiles, ClipartSectionsCheckTheirPreambleAndKeepThePicture) {
    kit::bytes file = kit::clipart_file({kit::grey_pattern(6, 2, 2), kit::grey_pattern(3, 3, 1)});
    parsed p = parse(file);
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_TRUE(p.warnings.empty());
    const clipart_file *clipart = document<clipart_file>(p, FILE_TYPE_CLIPART);
    ASSERT_EQ(get_list_length(clipart->sections), 2u);
    const paint_data_section *second = list_at<clipart_section>(clipart->sections, 1)->picture;
    EXPECT_EQ(second->x_size, 3u);
    EXPECT_EQ(second->y_size, 3u);

    // The first section starts behind the 4-byte header and the jumptable.
    const uint32_t first = 4 + 4 + 8;
    struct preamble_case {
        uint32_t word;
        uint8_t value;
        bool warned;
    };
    for (preamble_case c : {preamble_case{4, 8, false}, {4, 4, true}, {0, 0x41, true},
                            {1, 3, true}, {2, 1, true}, {3, 1, true}}) {
        SCOPED_TRACE(c.word);
        kit::bytes changed = file;
        changed[first + 4 * c.word] = c.value;
        parsed q = parse(changed);
        ASSERT_EQ(q.status, STATUS_OK);
        EXPECT_EQ(q.warnings, c.warned ? std::vector<std::string>{"Unexpected value in clipart "
                                                                  "section preamble (ignored)"}
                                       : std::vector<std::string>{});
    }
}

TEST(PictureFiles, AFailingSecondClipartPictureReleasesTheFirst) {
    kit::picture_plan bad = kit::grey_pattern(3, 2, 8);
    bad.stored_bits = 12;
    parsed p = parse(kit::clipart_file({kit::grey_pattern(4, 4, 8), bad}));
    EXPECT_EQ(p.status, STATUS_BAD_DATA);
    EXPECT_EQ(p.file, nullptr);
    EXPECT_EQ(p.warnings,
              (std::vector<std::string>{"Picture has too many colors",
                                        "Reading of Paint Data Section failed",
                                        "Reading of Clipart File failed",
                                        "Reading of Psion File failed"}));
}

TEST(PictureFiles, SketchSectionKeepsFormMagnificationsAndCuts) {
    kit::sketch_plan plan;
    plan.picture = kit::grey_pattern(640, 480, 1, true);
    plan.form_width = 700;
    plan.offset_x = 12;
    plan.hor_magnification = 1000;
    plan.ver_magnification = 2000;
    plan.cuts[0] = 640;
    plan.cuts[3] = 240;
    parsed p = parse(kit::sketch_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_TRUE(p.warnings.empty());
    const sketch_section *s = document<sketch_file>(p, FILE_TYPE_SKETCH)->sketch;
    EXPECT_EQ(s->form_hor_size, 700);
    EXPECT_EQ(s->form_ver_size, 200);
    EXPECT_EQ(s->picture_hor_offset, 12);
    EXPECT_EQ(s->displayed_hor_size, 640);
    EXPECT_EQ(s->displayed_ver_size, 480);
    EXPECT_FLOAT_EQ(s->hor_magnification, 1.0f);
    EXPECT_FLOAT_EQ(s->ver_magnification, 2.0f);
    EXPECT_FLOAT_EQ(s->left_cut, 6.0f);
    EXPECT_FLOAT_EQ(s->right_cut, 0.0f);
    EXPECT_FLOAT_EQ(s->bottom_cut, 3.0f);
    EXPECT_EQ(s->picture->red[641], kit::grey_of(plan.picture.values[641], 1));
}

TEST(PictureFiles, SketchCutsOverADisplayedSizeOfZeroAreZero) {
    // 65536 pixels wide: the displayed size, cut to 16 bits, is 0.
    kit::sketch_plan plan;
    plan.picture = kit::grey_pattern(65536, 1, 1, true);
    plan.cuts[0] = 100;
    plan.cuts[2] = 6;
    parsed p = parse(kit::sketch_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    const sketch_section *s = document<sketch_file>(p, FILE_TYPE_SKETCH)->sketch;
    EXPECT_EQ(s->displayed_hor_size, 0);
    EXPECT_EQ(s->left_cut, 0.0f);
    EXPECT_FLOAT_EQ(s->top_cut, 36.0f);
}

TEST(PictureFiles, SketchFilesNeedTheirSectionsAndPaintsName) {
    kit::sketch_plan no_sketch;
    no_sketch.with_sketch_section = false;
    kit::sketch_plan longer_name;
    longer_name.application = "Paint.appx";
    kit::sketch_plan word_name;
    word_name.application = "Word.app";
    struct sketch_case {
        const char *name;
        kit::bytes file;
        std::string warning;
    };
    const sketch_case cases[] = {
        {"no Sketch section", kit::sketch_file(no_sketch),
         "Sketch section not found in the section table"},
        {"one more character", kit::sketch_file(longer_name),
         "Application ID section contains unexpected data"},
        {"another name", kit::sketch_file(word_name),
         "Application ID section contains unexpected data"},
    };
    for (const sketch_case &c : cases) {
        SCOPED_TRACE(c.name);
        parsed p = parse(c.file);
        EXPECT_EQ(p.status, STATUS_BAD_DATA);
        EXPECT_EQ(p.file, nullptr);
        ASSERT_EQ(p.warnings.size(), 3u);
        EXPECT_EQ(p.warnings[0], c.warning);
        EXPECT_EQ(p.warnings[1], "Reading of Scketch File failed");  // sic
    }
}

TEST(PictureFiles, ASketchFileWithAnUnknownSectionReadsAfterAWarning) {
    kit::sketch_plan plan;
    plan.picture = kit::grey_pattern(4, 4, 2);
    plan.entries = {{0x10000999, 5}};
    parsed p = parse(kit::sketch_file(plan));
    ASSERT_EQ(p.status, STATUS_OK);
    EXPECT_EQ(p.warnings,
              std::vector<std::string>{"Found unknown section in the Section Table (ignoring)"});
    EXPECT_EQ(document<sketch_file>(p, FILE_TYPE_SKETCH)->sketch->picture->red[15],
              kit::grey_of(plan.picture.values[15], 2));
}

TEST(PictureFiles, EmptyDocumentsOfThePictureTypes) {
    psion_file *mbm = new_empty_psion_file(FILE_TYPE_MBM);
    ASSERT_NE(mbm, nullptr);
    const list *pictures = static_cast<mbm_file *>(mbm->file)->pictures;
    ASSERT_EQ(get_list_length(pictures), 1u);
    EXPECT_EQ(list_at<paint_data_section>(pictures, 0)->x_size, 0u);
    EXPECT_NE(list_at<paint_data_section>(pictures, 0)->red, nullptr);
    free_psion_file(mbm);

    psion_file *sketch = new_empty_psion_file(FILE_TYPE_SKETCH);
    ASSERT_NE(sketch, nullptr);
    const sketch_section *s = static_cast<sketch_file *>(sketch->file)->sketch;
    EXPECT_EQ(s->form_hor_size, 320);
    EXPECT_EQ(s->form_ver_size, 200);
    EXPECT_EQ(s->hor_magnification, 1.0f);
    EXPECT_NE(s->picture, nullptr);
    free_psion_file(sketch);

    psion_file *clipart = new_empty_psion_file(FILE_TYPE_CLIPART);
    ASSERT_NE(clipart, nullptr);
    EXPECT_EQ(get_list_length(static_cast<clipart_file *>(clipart->file)->sections), 0u);
    free_psion_file(clipart);
}

TEST(PictureFiles, EveryCutOfAKitPictureFileEndsCleanly) {
    for (const auto &[name, data] : kit::picture_seed_files()) {
        SCOPED_TRACE(name);
        for (size_t size = 0; size < data.size(); size++) {
            buffer_ptr b = make_buffer(kit::bytes(data.begin(), data.begin() + size));
            diagnostics_capture capture(MESSAGE_DEBUG);  // every report formatted too
            psion_file *f = nullptr;
            status_code status = parse_psion_file(b.get(), &f);
            if (status == STATUS_OK) {
                // Only a cut header reads as no Psion file at all.
                ASSERT_NE(f, nullptr) << size;
                EXPECT_EQ(f->type, FILE_TYPE_UNKNOWN) << size;
                free_psion_file(f);
            } else {
                EXPECT_EQ(f, nullptr) << size;
                EXPECT_EQ(status, STATUS_BAD_DATA) << size;
            }
        }
        parsed whole = parse(data);
        EXPECT_EQ(whole.status, STATUS_OK);
        EXPECT_TRUE(whole.warnings.empty());
    }
}
