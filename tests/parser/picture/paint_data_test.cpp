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

// Deleter so that each decoded picture is released through free_paint_data_section when its
// read_result goes.
struct picture_release {
    void operator()(paint_data_section *p) const { free_paint_data_section(p); }
};
using picture_ptr = std::unique_ptr<paint_data_section, picture_release>;

// What one read produced: the status, the length reported, the adopted picture and the warning
// texts captured during the read.
struct read_result {
    status_code status;
    uint32_t length;
    picture_ptr picture;
    std::vector<std::string> warnings;
};

// Reads a section at offset 0 from a fresh buffer; length starts at 12345 so each test sees what
// the reader writes there, and the clipart flag is passed as 1 or 0.
read_result read_section(const kit::bytes &section, bool clipart = false, int verbosity = 2) {
    buffer_ptr b = make_buffer(section);
    diagnostics_capture capture(verbosity);
    paint_data_section *p = nullptr;
    uint32_t length = 12345;
    status_code status = read_paint_data_section(b.get(), 0, 0, &length, clipart ? 1 : 0, &p);
    return {status, length, picture_ptr(p), warning_texts(capture)};
}

// Reads a section that must read cleanly: no warning, all of it consumed.
read_result read_clean(const kit::picture_plan &plan) {
    kit::bytes section = kit::paint_data_section(plan);
    read_result r = read_section(section);
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.length, section.size());
    return r;
}

// Sets the size, depth, data and coding; other plan fields keep the values kit::picture_plan
// starts with.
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

// A colour picture of raw data, plain (compression 0) or in a pixel scheme.
kit::picture_plan colour_raw(uint32_t width, uint32_t height, uint32_t bits, kit::bytes data,
                             uint32_t compression, uint32_t colour = 1) {
    kit::picture_plan plan = raw_plan(width, height, bits, std::move(data));
    plan.colour = colour;
    plan.compression = compression;
    return plan;
}

std::vector<float> red_plane(const paint_data_section &p) {
    // The product is taken in size_t, so two 32-bit sizes cannot overflow before the copy.
    return std::vector<float>(p.red, p.red + static_cast<size_t>(p.x_size) * p.y_size);
}

// Grey pictures hold the same value in all three planes; the first mismatch stops the check and
// reports its index.
void expect_equal_planes(const paint_data_section &p) {
    size_t n = static_cast<size_t>(p.x_size) * p.y_size;
    for (size_t i = 0; i < n; i++) {
        ASSERT_EQ(p.red[i], p.green[i]) << i;
        ASSERT_EQ(p.red[i], p.blue[i]) << i;
    }
}

}  // namespace

TEST(PaintData, DataBytesUnpackLowBitsFirstAndSkipPadding) {
    // Each byte is unpacked from bit 0 upward, n bits to a pixel; a row ends at the width, and the
    // rest of its byte and of its line length is skipped. In the 2-bit case 0xE4 gives 00, 01, 10,
    // 11 from the bottom, that is 0, 1/3, 2/3, 1; 0xFD gives its low 01 as 1/3, and the two 0xAA
    // bytes are padding.
    struct unpack_case {
        const char *name;
        kit::picture_plan plan;
        std::vector<float> expected;
    };
    // In run-length data a byte below 0x80 repeats the next byte one more time than its value
    // (0x02: three copies), and 0xFE is followed by two literal bytes. The decoded bytes include
    // each row's padding, so in the last case 0x01 0x33 fills the first row's pixel and padding
    // byte, and 0xFE 0x44 0x00 fills the second row's.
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
        read_result r = read_clean(c.plan);
        ASSERT_NE(r.picture, nullptr);
        std::vector<float> plane = red_plane(*r.picture);
        ASSERT_EQ(plane.size(), c.expected.size());
        for (size_t i = 0; i < plane.size(); i++) EXPECT_FLOAT_EQ(plane[i], c.expected[i]) << i;
        expect_equal_planes(*r.picture);
    }
}

TEST(PaintData, KitPicturesOfEveryDepthAndCodingReadBackTheirGreys) {
    // Every depth from 1 to 8, plain and run-length, with rows either at the plan's own line
    // length or widened by three padding bytes.
    for (uint32_t bits = 1; bits <= 8; bits++) {
        for (bool rle : {false, true}) {
            for (uint32_t padding : {0u, 3u}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, rle " << rle << ", padding "
                                                << padding);
                kit::picture_plan plan = kit::grey_pattern(13, 5, bits, rle);
                // Pixels per byte: 8 / bits rounds down, so 3 bits gives 2, and 5 to 8 bits give
                // 1.
                uint32_t k = 8 / bits;
                // The bytes a row of 13 pixels fills, plus the padding: at 2 bits (13 + 3) / 4 =
                // 4, so 7 in all; at 1 bit 2 + 3 = 5.
                plan.line_length = padding == 0 ? 0 : (13 + k - 1) / k + padding;
                // The physical width is read back as real_x_size.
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
    // With the clipart flag the kit writes eight more bytes before the data, and the reader must
    // be given the same flag to find the data.
    kit::bytes section = kit::paint_data_section(plan, true);
    read_result r = read_section(section, true);
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.length, section.size());
    EXPECT_EQ(r.picture->red[5], kit::grey_of(plan.values[5], 8));

    section[0x28] = 0;  // the first clipart word
    r = read_section(section, true);
    ASSERT_EQ(r.status, STATUS_OK);
    // A changed clipart word warns with the wording (ignoring), which differs from the (ignored)
    // used for the other prologue words.
    EXPECT_EQ(r.warnings, std::vector<std::string>{
                              "Paint data section prologue has unknown values (ignoring)"});
}

TEST(PaintData, OddHeaderValuesWarnAndReadOn) {
    kit::picture_plan offset = kit::grey_pattern(3, 2, 8);
    offset.data_offset = 0x30;
    // As run-length data, 0x01 0x7F is two copies of 0x7F, which red[1] shows below.
    kit::picture_plan compression = raw_plan(2, 1, 8, {0x01, 0x7F}, true);
    compression.compression = 2;
    // (At 2 bits no colour mode exists: the colour word is an unknown value.)
    kit::picture_plan prologue = kit::grey_pattern(2, 1, 2);
    // Colour word 2 at 8 bits is read as the palette, with a warning.
    kit::picture_plan odd_colour = kit::colour_pattern(2, 1, 8, 2);
    kit::picture_plan negative_colour = kit::grey_pattern(2, 1, 8);
    // All bits set reads as grey, with a prologue warning rather than a colour warning.
    negative_colour.colour = 0xFFFFFFFF;
    // Each section carries odd header values; each odd value must warn once, and the read must
    // still consume the whole section.
    struct odd_case {
        const char *name;
        kit::bytes section;
        std::vector<std::string> warnings;
    };
    kit::bytes with_prologue = kit::paint_data_section(prologue);
    // Bytes 28 and 32 hold the two prologue words; setting both to 1 gives one warning for each.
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
        {"colour word 2 at 8 bits: the palette", kit::paint_data_section(odd_colour),
         {"Paint data section has an unknown colour value, taken as colour"}},
        {"a negative colour word: grey", kit::paint_data_section(negative_colour),
         {"Paint data section prologue has unknown values (ignored)"}},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_section(c.section);
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.warnings, c.warnings);
        EXPECT_EQ(r.length, c.section.size());
    }
    // The pixels show that the warned sections were still decoded: the data found at offset 0x30,
    // compression 2 taken as run-length, colour word 2 as the palette, and the all-ones word as
    // grey.
    read_result r = read_section(kit::paint_data_section(offset));
    EXPECT_EQ(r.picture->red[4], kit::grey_of(offset.values[4], 8));
    r = read_section(kit::paint_data_section(compression));
    EXPECT_EQ(r.picture->red[1], kit::grey_of(0x7F, 8));
    r = read_section(kit::paint_data_section(odd_colour));
    EXPECT_NE(r.picture->colours, PICTURE_GREY);
    EXPECT_EQ(r.picture->red[1], kit::colour_of(odd_colour, odd_colour.values[1]).red / 255.0f);
    r = read_section(kit::paint_data_section(negative_colour));
    EXPECT_EQ(r.picture->colours, PICTURE_GREY);
    EXPECT_EQ(r.picture->red[1], kit::grey_of(negative_colour.values[1], 8));
    expect_equal_planes(*r.picture);
}

TEST(PaintData, DamagedPicturesAreRefusedWithTheirWarnings) {
    // Every refusal ends with this warning, after the ones that name the cause.
    const std::string failed = "Reading of Paint Data Section failed";
    kit::picture_plan too_many_bits = kit::grey_pattern(2, 1, 8);
    too_many_bits.stored_bits = 9;
    kit::picture_plan no_bits = kit::grey_pattern(2, 1, 8);
    no_bits.stored_bits = 0;
    kit::picture_plan wrapped = kit::grey_pattern(2, 1, 8);
    wrapped.size = 0x20;  // below D: S - D wraps around
    // Deep pictures: without colour, with a colour word of no mode, in a
    // compression that cannot be read or that belongs to another depth.
    kit::picture_plan deep_grey = kit::colour_pattern(2, 1, 12);
    // Colour word 0 means no colour, which the reader refuses for 12-bit pixels.
    deep_grey.colour = 0;
    kit::picture_plan alpha_4 = kit::colour_pattern(2, 1, 32, 1);
    alpha_4.colour = 4;
    kit::picture_plan negative = kit::colour_pattern(2, 1, 24);
    negative.colour = 0x80000000;
    // A deep colour picture in the given compression, with everything else as colour_pattern
    // writes it.
    auto compressed = [](uint32_t bits, uint32_t compression) {
        kit::picture_plan plan = kit::colour_pattern(2, 1, bits);
        plan.compression = compression;
        return kit::paint_data_section(plan);
    };
    const std::string unreadable = "Paint data section has a compression type that cannot be read";
    // Pixel-scheme cases traced: 0xFE announces two 3-byte pixels where five bytes remain,
    // compression 6 wants a 4-byte unit where three remain, and the 12-bit scheme reads 2-byte
    // words, so a byte left alone fails.
    struct damage_case {
        const char *name;
        kit::bytes section;
        std::vector<std::string> warnings;
    };
    // Run-length cases traced: 0x00 0x05 is one pixel, then 0xFC announces four literal bytes
    // where one is left; 0x7F 0x01 gives 128 of the 300 pixels needed; 0x04 0x05 gives five where
    // four are needed. An 8-bit 3x2 picture has six pixel bytes, so a seventh is one too many.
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
        {"12 bits without colour", kit::paint_data_section(deep_grey),
         {"Picture has too many colors", failed}},
        {"32 bits with colour word 4", kit::paint_data_section(alpha_4),
         {"Picture has too many colors", failed}},
        {"24 bits with a negative colour word", kit::paint_data_section(negative),
         {"Picture has too many colors", failed}},
        {"24 bits of palette compression", compressed(24, 7), {unreadable, failed}},
        {"32 bits of an extended bitmap", compressed(32, 8), {unreadable, failed}},
        {"24 bits in byte runs", compressed(24, 1), {unreadable, failed}},
        {"16 bits in the 24-bit scheme", compressed(16, 4), {unreadable, failed}},
        {"32 bits without alpha in the scheme with alpha", compressed(32, 6), {unreadable, failed}},
        {"pixel runs whose last literal run announces more units than remain",
         kit::paint_data_section(colour_raw(2, 1, 24, {0xFE, 1, 2, 3, 4, 5}, 4)),
         {"Corrupted picture data", "Corrupted picture data!", failed}},
        {"a pixel run whose unit is cut short",
         kit::paint_data_section(colour_raw(1, 1, 32, {0x01, 1, 2, 3}, 6, 2)),
         {"Corrupted picture data", "Corrupted picture data!", failed}},
        {"12-bit words with a byte alone at the end",
         kit::paint_data_section(colour_raw(1, 1, 12, {0x00, 0x01, 0x05}, 2)),
         {"Corrupted picture data", "Corrupted picture data!", failed}},
        {"pixel runs that end inside a pixel",
         kit::paint_data_section(colour_raw(1, 2, 24, {0x02, 1, 2, 3}, 4)),
         {"Corrupted picture data!", failed}},
        {"plain data that end inside a pixel",
         kit::paint_data_section(colour_raw(1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0)),
         {"Corrupted picture data!", failed}},
        {"16-bit runs that decode to too many pixels",
         kit::paint_data_section(colour_raw(1, 3, 16, {0x03, 1, 2}, 3)),
         {"Corrupted picture data!", "Corrupted picture data!", failed}},
        {"plain 24-bit data too few for the pixels",
         kit::paint_data_section(colour_raw(4, 4, 24, {1, 2, 3, 4, 5, 6}, 0)),
         {"Corrupted picture data!", failed}},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_section(c.section);
        EXPECT_EQ(r.status, STATUS_BAD_DATA);
        EXPECT_EQ(r.picture, nullptr);
        // A refused read reports length 0 and no picture, whatever was decoded before the fault.
        EXPECT_EQ(r.length, 0u);
        // The whole list is compared, so each damaged section must name its cause in order, some
        // causes twice, before the failure line.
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
    // 2^16 by 2^16 is 2^32 pixels; three float planes of them would take 48 GiB, made from two
    // bytes of data.
    kit::picture_plan huge_plain = raw_plan(0x10000, 0x10000, 1, {0xFF, 0xFF});
    // 32768 squared is 2^30 pixels, but 64 runs of two stored bytes each decode to only 128 bytes,
    // 8192 bytes in all.
    kit::picture_plan huge_runs = raw_plan(0x8000, 0x8000, 1, {}, true);
    for (int i = 0; i < 64; i++) huge_runs.data.insert(huge_runs.data.end(), {0x7F, 0xFF});
    // The pixel count, (2^32 - 1)^2, only just fits in 64 bits, and the byte count of its planes
    // does not.
    kit::picture_plan overflowing = raw_plan(0xFFFFFFFF, 0xFFFFFFFF, 8, {1});
    kit::picture_plan beyond_file = raw_plan(1000, 1000, 8, {1, 2, 3});
    // The section claims a million bytes of data past its header, where three are present, so the
    // first warning is the read past the end.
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
        // Only the first warning is pinned, and it names the cause of the refusal.
        EXPECT_EQ(r.warnings.front(), c.warning);
    }
}

TEST(PaintData, TraceShowsTheStepsAndEveryPixel) {
    // 3 pixels of 4 bits in two bytes: 0x21 gives 1 and 2, the low half of 0xF3 gives 3, which is
    // 0.2 of 15, and its high half 0x0f is padding. The data end at 0x29, so the section is 42
    // bytes in all.
    buffer_ptr b = make_buffer(kit::paint_data_section(raw_plan(3, 1, 4, {0x21, 0xF3})));
    // Debug verbosity is needed for the per-pixel lines.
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
    // A count word, then that many offset words, kept in stored order rather than sorted: two
    // entries take 12 bytes and none take 4.
    const table_case cases[] = {
        {{0, 0, 0, 0}, STATUS_OK, {}, 4},
        {kit::writer{}.u32(2).u32(0x30).u32(0x10).data, STATUS_OK, {0x30, 0x10}, 12},
        {kit::writer{}.u32(3).u32(0x30).u32(0x10).data, STATUS_BAD_DATA, {}, 0},
        {kit::writer{}.u32(0xFFFFFFFF).u32(1).data, STATUS_BAD_DATA, {}, 0},
    };
    // A count of 3 with two words present, or of 0xFFFFFFFF with one, must be refused with length
    // 0 and no table.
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

namespace {

// Each plane must hold its channel byte divided by 255, exactly, pixel by pixel.
void expect_colours(const paint_data_section &p, const std::vector<kit::rgb> &expected) {
    ASSERT_EQ(static_cast<size_t>(p.x_size) * p.y_size, expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(p.red[i], expected[i].red / 255.0f) << i;
        ASSERT_EQ(p.green[i], expected[i].green / 255.0f) << i;
        ASSERT_EQ(p.blue[i], expected[i].blue / 255.0f) << i;
    }
}

}  // namespace

TEST(PaintData, ColourPixelsOfEveryModeAndSchemeUnpackToTheirColours) {
    // Traced: the 12-bit word 0x035A holds red 3, green 5 and blue 0xA, each times 17, giving 51,
    // 85, 170. In 5-6-5, 0x8410 has red 16, green 32, blue 16, and repeating the top bits below
    // gives 132, 130, 132. For the premultiplied pixel with alpha 51, red is 51 * 255 / 51 = 255
    // and blue 17 * 255 / 51 = 85; alpha 0 gives black.
    struct colour_case {
        const char *name;
        kit::picture_plan plan;
        std::vector<kit::rgb> expected;
    };
    // One 24-bit pixel per row, padded to 12 bytes: three colour bytes and nine zeros.
    kit::bytes padded_rows = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 0x52 gives palette indices 2, then 5. The 12-bit word 0x3ABC gives colour A, B, C and, from
    // its top four bits, three repeats, so four pixels. In 24-bit runs 0x01 is two copies of the
    // next pixel and 0xFE is two literal pixels.
    const colour_case cases[] = {
        // The palettes' entries as the handheld's tables list them.
        {"4 bits: 16-colour entries", colour_raw(4, 1, 4, {0x52, 0xFE}, 0),
         {{128, 0, 0}, {255, 0, 0}, {170, 170, 170}, {255, 255, 255}}},
        {"8 bits: 256-colour entries of the cube and of the shades between",
         colour_raw(8, 1, 8, {5, 107, 108, 113, 128, 143, 148, 255}, 0),
         {{255, 0, 0}, {255, 255, 102}, {17, 17, 17}, {17, 0, 0},
          {0, 0, 136}, {136, 136, 136}, {0, 0, 153}, {255, 255, 255}}},
        {"8 bits in byte runs", colour_raw(3, 1, 8, {0x02, 200}, 1),
         std::vector<kit::rgb>(3, {204, 102, 204})},
        {"12 bits: 0x0RGB, each channel 17 times", colour_raw(1, 1, 12, {0x5A, 0x03}, 0),
         {{51, 85, 170}}},
        {"16 bits: 5-6-5, the top bits repeated below",
         colour_raw(4, 1, 16, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84}, 0),
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 130, 132}}},
        {"24 bits: blue, green, red", colour_raw(1, 1, 24, {0x10, 0x20, 0x30}, 0),
         {{0x30, 0x20, 0x10}}},
        {"24 bits: rows padded to 12 bytes", colour_raw(1, 2, 24, padded_rows, 0),
         {{3, 2, 1}, {6, 5, 4}}},
        {"32 bits, a byte unused", colour_raw(1, 1, 32, {1, 2, 3, 0}, 0), {{3, 2, 1}}},
        {"32 bits, alpha not kept", colour_raw(1, 1, 32, {1, 2, 3, 0}, 0, 2), {{3, 2, 1}}},
        {"32 bits, premultiplied colour divided by alpha",
         colour_raw(2, 1, 32, {17, 34, 51, 51, 9, 9, 9, 0}, 0, 3), {{255, 170, 85}, {0, 0, 0}}},
        {"12-bit words: a pixel and its repeats", colour_raw(4, 1, 12, {0xBC, 0x3A}, 2),
         std::vector<kit::rgb>(4, {170, 187, 204})},
        {"16-bit runs", colour_raw(2, 1, 16, {0x01, 0x1F, 0x00}, 3), {{0, 0, 255}, {0, 0, 255}}},
        {"24-bit runs: a repeat, then literals",
         colour_raw(4, 1, 24, {0x01, 1, 2, 3, 0xFE, 4, 5, 6, 7, 8, 9}, 4),
         {{3, 2, 1}, {3, 2, 1}, {6, 5, 4}, {9, 8, 7}}},
        {"32-bit runs without alpha: units of three bytes",
         colour_raw(2, 1, 32, {0x01, 1, 2, 3}, 5), {{3, 2, 1}, {3, 2, 1}}},
        {"32-bit runs with alpha: units of four bytes",
         colour_raw(1, 1, 32, {0xFF, 1, 2, 3, 4}, 6, 2), {{3, 2, 1}}},
    };
    for (const colour_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_result r = read_clean(c.plan);
        ASSERT_NE(r.picture, nullptr);
        EXPECT_NE(r.picture->colours, PICTURE_GREY);
        expect_colours(*r.picture, c.expected);
    }
}

TEST(PaintData, KitColourPicturesOfEveryModeAndCodingReadBackTheirColours) {
    struct mode {
        uint32_t bits;
        uint32_t colour;
    };
    // Each depth with colour word 1, and 32 bits also with colour words 2 and 3.
    for (mode m : {mode{4, 1}, mode{8, 1}, mode{12, 1}, mode{16, 1}, mode{24, 1}, mode{32, 1},
                   mode{32, 2}, mode{32, 3}}) {
        for (bool rle : {false, true}) {
            for (bool padded : {false, true}) {
                SCOPED_TRACE(testing::Message() << m.bits << " bits, colour " << m.colour << ", rle "
                                                << rle << ", padded " << padded);
                kit::picture_plan plan = kit::colour_pattern(37, 5, m.bits, m.colour, rle);
                // Rows as the handheld pads them: whole words, 24 bits to 12 bytes.
                uint32_t row = m.bits <= 8 ? (37 * m.bits + 7) / 8 : 37 * kit::bytes_per_pixel(m.bits);
                // Rounded up to whole words, 19 to 20, or for 24 bits to a multiple of twelve
                // bytes, 111 to 120.
                if (padded) plan.line_length = m.bits == 24 ? (row + 11) / 12 * 12 : (row + 3) / 4 * 4;
                read_result r = read_section(kit::paint_data_section(plan));
                ASSERT_EQ(r.status, STATUS_OK);
                EXPECT_TRUE(r.warnings.empty());
                // Up to 8 bits the colours come from the palette; above that they come from the
                // channels.
                EXPECT_EQ(r.picture->colours, m.bits <= 8 ? PICTURE_PALETTE : PICTURE_CHANNELS);
                std::vector<kit::rgb> expected;
                for (uint32_t value : plan.values) expected.push_back(kit::colour_of(plan, value));
                expect_colours(*r.picture, expected);
            }
        }
    }
}

TEST(PaintData, GreyPicturesSayTheyAreGrey) {
    // Every depth up to 8 with the plan's grey colour word reads as grey.
    for (uint32_t bits = 1; bits <= 8; bits++) {
        read_result r = read_section(kit::paint_data_section(kit::grey_pattern(5, 2, bits)));
        ASSERT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.picture->colours, PICTURE_GREY) << bits;
    }
}

TEST(PaintData, PixelRunsCountAsUnitsInTheFilesDecodingBudget) {
    // A blank 24-bit picture in runs of 128 pixels decodes 96 bytes for each
    // byte stored, but 32 pixels: well within the 64 units a byte may give.
    kit::picture_plan blank = kit::colour_pattern(1024, 256, 24, 1, true);
    blank.values.assign(blank.values.size(), 0x336699);
    kit::bytes section = kit::paint_data_section(blank);
    // The stored section is less than 1/64 of the decoded bytes, so a budget counted in bytes
    // would refuse it; only counting pixels lets it pass.
    ASSERT_LT(section.size() * 64, 1024u * 256 * 3);
    read_result r = read_section(section);
    ASSERT_EQ(r.status, STATUS_OK);
    // The very last pixel is decoded too, with red 0x33 of the repeated value.
    EXPECT_EQ(r.picture->red[1024 * 256 - 1], 0x33 / 255.0f);
}

TEST(PaintData, TraceShowsTheColoursOfEveryPixel) {
    // 0x01 repeats the pixel 0, 0, 255 twice; read as blue, green, red that is pure red, traced as
    // ff0000 and 1.0, 0.0, 0.0.
    kit::picture_plan plan = colour_raw(2, 1, 24, {0x01, 0, 0, 255}, 4);
    buffer_ptr b = make_buffer(kit::paint_data_section(plan));
    diagnostics_capture capture(MESSAGE_DEBUG);
    paint_data_section *p = nullptr;
    ASSERT_EQ(read_paint_data_section(b.get(), 0, 0, nullptr, 0, &p), STATUS_OK);
    free_paint_data_section(p);
    EXPECT_TRUE(capture.contains("--> Colors: 16M colours"));
    EXPECT_TRUE(capture.contains("--> Compression: RLE"));
    EXPECT_TRUE(capture.contains(
        "--> Pixel 0001: (0001,0000) value ff0000, color 1.000000,0.000000,0.000000"));
}
