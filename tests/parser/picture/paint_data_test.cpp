// The Paint Data Section and the Jumptable Section: pixels of every depth
// unpacked from plain and run-length data (padding bits and bytes skipped),
// the header's warnings, the refusals of damaged data, and the sizes checked
// against the data before anything is allocated for them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit_picture.h"
#include "picture/paint_data_section.h"
#include "parser_support.h"
#include "trace_support.h"

namespace {

struct picture_release {
    void operator()(paint_data_section *p) const { free_paint_data_section(p); }
};
using picture_ptr = std::unique_ptr<paint_data_section, picture_release>;

struct read_result {
    status_code status;
    uint32_t length;
    picture_ptr picture;
    std::vector<std::string> warnings;
};

read_result read_section(const kit::bytes &section, bool clipart = false, int verbosity = 2) {
    buffer_ptr b = make_buffer(section);
    diagnostics_capture capture(verbosity);
    paint_data_section *p = nullptr;
    uint32_t length = 12345;
    status_code status = read_paint_data_section(b.get(), 0, 0, &length, clipart ? 1 : 0, &p);
    return {status, length, picture_ptr(p), warning_texts(capture)};
}

kit::picture_plan raw_plan(uint32_t width, uint32_t height, uint32_t bits, kit::bytes data,
                           bool rle = false) {
    kit::picture_plan plan;
    plan.width = width;
    plan.height = height;
    plan.bits = bits;
    plan.data = std::move(data);
    plan.rle = rle;
    return plan;
}

std::vector<float> red_plane(const paint_data_section &p) {
    return std::vector<float>(p.red, p.red + static_cast<size_t>(p.x_size) * p.y_size);
}

void expect_equal_planes(const paint_data_section &p) {
    size_t n = static_cast<size_t>(p.x_size) * p.y_size;
    for (size_t i = 0; i < n; i++) {
        ASSERT_EQ(p.red[i], p.green[i]) << i;
        ASSERT_EQ(p.red[i], p.blue[i]) << i;
    }
}

}  // namespace

TEST(PaintData, DataBytesUnpackLowBitsFirstAndSkipPadding) {
    struct unpack_case {
        const char *name;
        kit::picture_plan plan;
        std::vector<float> expected;
    };
    const unpack_case cases[] = {
        {"3x2 one bit, five high bits of each byte padding",
         raw_plan(3, 2, 1, {0x05, 0x02}),
         {1, 0, 1, 0, 1, 0}},
        {"4 bits: 0xF3 is 3/15 then 15/15", raw_plan(2, 1, 4, {0xF3}), {0.2f, 1.0f}},
        {"8 bits: 0x80 is 128/255", raw_plan(1, 1, 8, {0x80}), {128.0f / 255}},
        {"2 bits, 5 wide, line length 4: two pixel bytes and two padding bytes",
         raw_plan(5, 2, 2, {0xE4, 0xFD, 0xAA, 0xAA, 0x1B, 0x02, 0x55, 0x55}),
         {0, 1.0f / 3, 2.0f / 3, 1, 1.0f / 3, 1, 2.0f / 3, 1.0f / 3, 0, 2.0f / 3}},
        {"3 bits: two pixels per byte, the top two bits unused", raw_plan(2, 1, 3, {0xFF}),
         {1, 1}},
        {"run of three", raw_plan(3, 1, 8, {0x02, 0xFF}, true), {1, 1, 1}},
        {"two literal bytes", raw_plan(2, 1, 8, {0xFE, 0x11, 0x22}, true),
         {0x11 / 255.0f, 0x22 / 255.0f}},
        {"run-length rows with a padding byte each",
         raw_plan(1, 2, 8, {0x01, 0x33, 0xFE, 0x44, 0x00}, true),
         {0x33 / 255.0f, 0x44 / 255.0f}},
    };
    for (const unpack_case &c : cases) {
        SCOPED_TRACE(c.name);
        kit::bytes section = kit::paint_data_section(c.plan);
        read_result r = read_section(section);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(r.length, section.size());
        std::vector<float> plane = red_plane(*r.picture);
        ASSERT_EQ(plane.size(), c.expected.size());
        for (size_t i = 0; i < plane.size(); i++) EXPECT_FLOAT_EQ(plane[i], c.expected[i]) << i;
        expect_equal_planes(*r.picture);
    }
}

TEST(PaintData, KitPicturesOfEveryDepthAndCodingReadBackTheirGreys) {
    for (uint32_t bits = 1; bits <= 8; bits++) {
        for (bool rle : {false, true}) {
            for (uint32_t padding : {0u, 3u}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, rle " << rle << ", padding "
                                                << padding);
                kit::picture_plan plan = kit::grey_pattern(13, 5, bits, rle);
                uint32_t k = 8 / bits;
                plan.line_length = padding == 0 ? 0 : (13 + k - 1) / k + padding;
                plan.real_width = 2.54;
                read_result r = read_section(kit::paint_data_section(plan));
                ASSERT_EQ(r.status, STATUS_OK);
                EXPECT_TRUE(r.warnings.empty());
                EXPECT_EQ(r.picture->x_size, 13u);
                EXPECT_EQ(r.picture->y_size, 5u);
                EXPECT_FLOAT_EQ(r.picture->real_x_size, 2.54f);
                std::vector<float> plane = red_plane(*r.picture);
                for (size_t i = 0; i < plane.size(); i++) {
                    ASSERT_EQ(plane[i], kit::grey_of(plan.values[i], bits)) << i;
                }
                expect_equal_planes(*r.picture);
            }
        }
    }
}

TEST(PaintData, AClipartPictureHasItsDataEightBytesLater) {
    kit::picture_plan plan = kit::grey_pattern(4, 2, 8);
    kit::bytes section = kit::paint_data_section(plan, true);
    read_result r = read_section(section, true);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.length, section.size());
    EXPECT_EQ(r.picture->red[5], kit::grey_of(plan.values[5], 8));

    section[0x28] = 0;  // the first clipart word
    r = read_section(section, true);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.warnings, std::vector<std::string>{
                              "Paint data section prologue has unknown values (ignoring)"});
}

TEST(PaintData, OddHeaderValuesWarnAndReadOn) {
    kit::picture_plan offset = kit::grey_pattern(3, 2, 8);
    offset.data_offset = 0x30;
    kit::picture_plan compression = raw_plan(2, 1, 8, {0x01, 0x7F}, true);
    compression.compression = 2;
    kit::picture_plan prologue = kit::grey_pattern(2, 1, 8);
    struct odd_case {
        const char *name;
        kit::bytes section;
        std::vector<std::string> warnings;
    };
    kit::bytes with_prologue = kit::paint_data_section(prologue);
    with_prologue[28] = 1;
    with_prologue[32] = 1;
    const odd_case cases[] = {
        {"data offset 0x30", kit::paint_data_section(offset),
         {"Paint data section data offset has unexpected value"}},
        {"compression 2 decoded as RLE", kit::paint_data_section(compression),
         {"Paint data section has unknown compression type, assuming RLE"}},
        {"both prologue words", with_prologue,
         {"Paint data section prologue has unknown values (ignored)",
          "Paint data section prologue has unknown values (ignored)"}},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_section(c.section);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.warnings, c.warnings);
        EXPECT_EQ(r.length, c.section.size());
    }
    read_result r = read_section(kit::paint_data_section(offset));
    EXPECT_EQ(r.picture->red[4], kit::grey_of(offset.values[4], 8));
    r = read_section(kit::paint_data_section(compression));
    EXPECT_EQ(r.picture->red[1], kit::grey_of(0x7F, 8));
}

TEST(PaintData, DamagedPicturesAreRefusedWithTheirWarnings) {
    const std::string failed = "Reading of Paint Data Section failed";
    kit::picture_plan too_many_bits = kit::grey_pattern(2, 1, 8);
    too_many_bits.stored_bits = 9;
    kit::picture_plan no_bits = kit::grey_pattern(2, 1, 8);
    no_bits.stored_bits = 0;
    kit::picture_plan wrapped = kit::grey_pattern(2, 1, 8);
    wrapped.size = 0x20;  // below D: S - D wraps around
    struct damage_case {
        const char *name;
        kit::bytes section;
        std::vector<std::string> warnings;
    };
    const damage_case cases[] = {
        {"9 bits per pixel", kit::paint_data_section(too_many_bits),
         {"Picture has too many colors", failed}},
        {"0 bits per pixel", kit::paint_data_section(no_bits), {"Picture has no color bits", failed}},
        {"width 0", kit::paint_data_section(raw_plan(0, 2, 8, {})), {"Picture has no pixels", failed}},
        {"height 0", kit::paint_data_section(raw_plan(2, 0, 8, {1, 2})),
         {"Picture has no pixels", failed}},
        {"last marker announces more literal bytes than remain",
         kit::paint_data_section(raw_plan(3, 1, 8, {0x00, 0x05, 0xFC, 0x01}, true)),
         {"Corrupted picture data", "Corrupted picture data!", failed}},
        {"seventh byte of a 3x2 picture lies beyond it",
         kit::paint_data_section(raw_plan(3, 2, 8, {1, 2, 3, 4, 5, 6, 7})),
         {"Corrupted picture data!", "Corrupted picture data!", failed}},
        {"section size below the data offset", kit::paint_data_section(wrapped),
         {"Trying byte read past the end of the file", failed}},
        {"data cut short", kit::paint_data_section(raw_plan(4, 4, 8, {1, 2, 3})),
         {"Corrupted picture data!", failed}},
        {"run-length data that decode to too few pixels",
         kit::paint_data_section(raw_plan(300, 1, 8, {0x7F, 0x01}, true)),
         {"Corrupted picture data!", failed}},
        {"run-length data that decode to too many pixels",
         kit::paint_data_section(raw_plan(2, 2, 8, {0x04, 0x05}, true)),
         {"Corrupted picture data!", "Corrupted picture data!", failed}},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_section(c.section);
        EXPECT_EQ(r.status, STATUS_BAD_DATA);
        EXPECT_EQ(r.picture, nullptr);
        EXPECT_EQ(r.length, 0u);
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

TEST(PaintData, SizesFromASmallFileNeverReserveMemoryBeyondIt) {
    // Each of these would ask for gigabytes of planes if believed.
    struct size_case {
        const char *name;
        kit::picture_plan plan;
        const char *warning;
    };
    kit::picture_plan huge_plain = raw_plan(0x10000, 0x10000, 1, {0xFF, 0xFF});
    kit::picture_plan huge_runs = raw_plan(0x8000, 0x8000, 1, {}, true);
    for (int i = 0; i < 64; i++) huge_runs.data.insert(huge_runs.data.end(), {0x7F, 0xFF});
    kit::picture_plan overflowing = raw_plan(0xFFFFFFFF, 0xFFFFFFFF, 8, {1});
    kit::picture_plan beyond_file = raw_plan(1000, 1000, 8, {1, 2, 3});
    beyond_file.size = 0x28 + 1000000;
    const size_case cases[] = {
        {"65536 x 65536 from two bytes", huge_plain, "Pictures too large for the size of the file"},
        {"32768 x 32768 from 64 long runs", huge_runs,
         "Pictures too large for the size of the file"},
        {"a pixel count that overflows 64 bits of bytes", overflowing,
         "Pictures too large for the size of the file"},
        {"data said to run far past the end", beyond_file,
         "Trying byte read past the end of the file"},
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_section(kit::paint_data_section(c.plan));
        EXPECT_EQ(r.status, STATUS_BAD_DATA);
        ASSERT_FALSE(r.warnings.empty());
        EXPECT_EQ(r.warnings.front(), c.warning);
    }
}

TEST(PaintData, TraceShowsTheStepsAndEveryPixel) {
    buffer_ptr b = make_buffer(kit::paint_data_section(raw_plan(3, 1, 4, {0x21, 0xF3})));
    diagnostics_capture capture(MESSAGE_DEBUG);
    paint_data_section *p = nullptr;
    ASSERT_EQ(read_paint_data_section(b.get(), 0, 0, nullptr, 0, &p), STATUS_OK);
    free_paint_data_section(p);
    std::vector<std::string> lines = trace_lines(capture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "00000000 => Going to read a paint data section");
    EXPECT_TRUE(capture.contains("--> Line length: 0002 bytes"));
    EXPECT_TRUE(capture.contains("--> Pixel 0002: (0002,0000) value 03, color 0.200000"));
    EXPECT_TRUE(capture.contains("--> Skipping padding: 0f"));
    EXPECT_EQ(lines.back(), "00000029 => End of paint data section (total length: 0000002a)");
}

TEST(Jumptable, OffsetsInStoredOrderAndCountsTheDataCannotHold) {
    struct table_case {
        kit::bytes data;
        status_code status;
        std::vector<uint32_t> offsets;
        uint32_t length;
    };
    const table_case cases[] = {
        {{0, 0, 0, 0}, STATUS_OK, {}, 4},
        {kit::writer{}.u32(2).u32(0x30).u32(0x10).data, STATUS_OK, {0x30, 0x10}, 12},
        {kit::writer{}.u32(3).u32(0x30).u32(0x10).data, STATUS_BAD_DATA, {}, 0},
        {kit::writer{}.u32(0xFFFFFFFF).u32(1).data, STATUS_BAD_DATA, {}, 0},
    };
    for (const table_case &c : cases) {
        buffer_ptr b = make_buffer(c.data);
        diagnostics_capture capture(2);
        jumptable_section *table = nullptr;
        uint32_t length = 99;
        EXPECT_EQ(read_jumptable_section(b.get(), 0, 0, &length, &table), c.status);
        EXPECT_EQ(length, c.length);
        if (c.status != STATUS_OK) {
            EXPECT_EQ(table, nullptr);
            EXPECT_EQ(warning_texts(capture).back(), "Reading of Jumptable Section failed");
            continue;
        }
        std::vector<uint32_t> offsets;
        for (uint32_t i = 0; i < get_list_length(table); i++) offsets.push_back(*list_at<uint32_t>(table, i));
        EXPECT_EQ(offsets, c.offsets);
        free_jumptable_section(table);
    }
}

TEST(PaintData, DataThatStopInARowsPaddingCountItsRestInTheReport) {
    // Rows of 4 bytes, 1 of them a pixel; the last run announces three
    // literal bytes where two remain, so the data end inside the padding of
    // the second row: its last byte still counts in the final report.
    kit::picture_plan plan = raw_plan(1, 2, 8, {0x04, 0x10, 0xFD, 0x20, 0x21}, true);
    buffer_ptr b = make_buffer(kit::paint_data_section(plan));
    diagnostics_capture capture(MESSAGE_DEBUG);
    paint_data_section *p = nullptr;
    EXPECT_EQ(read_paint_data_section(b.get(), 0, 0, nullptr, 0, &p), STATUS_BAD_DATA);
    EXPECT_TRUE(capture.contains(
        "Picsize: 00000002, Datasize: 00000005, Pixelnr: 00000002,Datanr: 00000006"));
}
