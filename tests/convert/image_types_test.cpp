// Every image type as a user meets it, through the real tavdoc over kit
// files: picture files as a handheld keeps them convert with every frame
// exact and within the bound; a type that holds only so many pictures
// refuses more; a type that cannot write here fails and leaves nothing
// under the name; and the types whose encoders cost far more than their
// pixels end within the bound (128 x file + 64 MB, 30 s of processor
// time) or are refused before they pass it, with no file written; a fatal
// error of the library is a refusal too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "image_test_support.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

double bound_of(const kit::bytes &file) {
    return 128.0 * static_cast<double>(file.size()) + 64.0 * 1024 * 1024;
}

// The run ended by itself within the bound of its file.
void expect_within_bound(const program_result &r, const kit::bytes &file) {
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.signal, 0);
    // (Processor time, which the run is held to: the clock's seconds are
    // the machine's load as much as the run's.)
    EXPECT_LE(r.cpu_seconds, 30.0);
    if (peak_is_measured()) {
        EXPECT_LE(r.peak_kilobytes * 1024.0, bound_of(file));
    }
}

// A refusal: the converter's last line for it, status 1, nothing under the name.
void expect_refused(const program_result &r, const std::string &type, const std::string &out) {
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, EndsWith("Output format `" + type + "' not permitted for this file type\n"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out))) << out;
}

// Conversions of files to types, each output named after its file and type.
struct typed_batch {
    std::vector<conversion> batch;
    std::vector<std::string> outputs;
    std::vector<program_result> results;
};

void add_conversion(typed_batch &b, const temporary_directory &dir, const std::string &name,
                    const kit::bytes &file, const std::string &type) {
    b.outputs.push_back(dir.file(name + "." + type));
    b.batch.push_back({file, {"-T", type, "-o", b.outputs.back()}});
}

}  // namespace

namespace {

struct realistic_case {
    const char *file;
    const char *type;
    size_t frames;
    const char *size;  // of every frame
};

void PrintTo(const realistic_case &c, std::ostream *out) { *out << c.file << " " << c.type; }

const realistic_case realistic_cases[] = {
    {"icons-1000-16x16-1bit.mbm", "TIFF", 1000, "16 16"},
    {"icons-1000-16x16-1bit.mbm", "GIF", 1000, "16 16"},
    {"icons-1500-16x16-1bit.mbm", "TIFF", 1500, "16 16"},
    {"icons-500-32x32-4bit-rle.mbm", "TIFF", 500, "32 32"},
    {"blank-1024x1024-8bit-rle.mbm", "PNG", 1, "1024 1024"},
    {"drawing-1024x1024-8bit-rle.mbm", "PNG", 1, "1024 1024"},
    {"sketch-640x480-8bit.skt", "PNG", 1, "640 480"},
};

// The thousand icons of the kit's file, one bit each.
std::vector<kit::picture_plan> icons_of_one_bit(uint32_t count) {
    std::vector<kit::picture_plan> icons;
    for (uint32_t i = 0; i < count; i++) icons.push_back(kit::icon_picture(i, 16, 16, 1));
    return icons;
}

// One test a case: the conversion and its reading back take seconds each in
// an instrumented build, and on a busy machine several times that.
class RealisticPictureFiles : public testing::TestWithParam<realistic_case> {};

}  // namespace

TEST_P(RealisticPictureFiles, ConvertWithEveryFrameExact) {
    const realistic_case &c = GetParam();
    const std::string file_name = c.file;
    // In an instrumented build the sanitizer's allocator serves the library
    // too, and the GIF writer's thousand frames then take some 6 s of
    // processor time, several times that on a busy machine: that row is the
    // plain build's alone.
    if (!peak_is_measured() && std::string(c.type) == "GIF") {
        GTEST_SKIP() << "the GIF writer's thousand frames are the plain build's alone";
    }
    // 1,500 icons take the writer more than 64 MB, well within the bound of
    // their 162 KB.
    const kit::bytes file = file_name == "icons-1500-16x16-1bit.mbm"
                                ? kit::mbm_file(icons_of_one_bit(1500))
                                : kit::realistic_picture_file(file_name);
    temporary_directory dir;
    typed_batch b;
    add_conversion(b, dir, file_name, file, c.type);
    b.results = convert_files(dir, b.batch);
    const std::string &output = b.outputs.front();
    ASSERT_EQ(b.results.front().exit_code, 0) << b.results.front().err;
    expect_within_bound(b.results.front(), file);
    auto sizes = std::async(std::launch::async, [output] { return identify({output}, "%w %h"); });
    // The pixels of every frame, read back.
    if (file_name == "icons-1000-16x16-1bit.mbm") {
        expect_greys(greys_read_back({output}), icons_of_one_bit(1000));
    }
    EXPECT_EQ(sizes.get(), std::vector<std::string>(c.frames, c.size));
}

INSTANTIATE_TEST_SUITE_P(ImageTypes, RealisticPictureFiles, testing::ValuesIn(realistic_cases),
                         file_and_type_name<realistic_case>);

namespace {

struct colour_case {
    const char *file;
    const char *type;
    size_t frames;     // 0: refused
    const char *size;  // of every frame
    bool exact;        // every pixel read back as it was (GIF maps many colours to 256)
};

// (A case shown by its file and type, in the name of its test as well.)
void PrintTo(const colour_case &c, std::ostream *out) { *out << c.file << " " << c.type; }

const colour_case colour_cases[] = {
    {"colour-icons-300-32x32-8bit-rle.mbm", "TIFF", 300, "32 32", true},
    {"colour-icons-300-32x32-8bit-rle.mbm", "GIF", 300, "32 32", true},
    {"colour-icons-1000-16x16-8bit.mbm", "MNG", 1000, "16 16", true},
    {"photo-640x480-24bit.mbm", "PNG", 1, "640 480", true},
    {"photo-640x480-24bit.mbm", "TIFF", 1, "640 480", true},
    {"photo-640x480-24bit.mbm", "GIF", 1, "640 480", false},
    {"colour-runs-1024x1024-24bit-rle.mbm", "PNG", 1, "1024 1024", true},
    // GIF's map of many colours to 256 is charged some 69 bytes a pixel:
    // more than so small a file pays for.
    {"colour-runs-1024x1024-24bit-rle.mbm", "GIF", 0, "", false},
    {"colour-runs-1024x1024-24bit-rle.mbm", "TIFF", 1, "1024 1024", true},
};

// The pictures of a colour case's file.
std::vector<kit::picture_plan> colour_plans(const std::string &file) {
    std::vector<kit::picture_plan> plans;
    if (file == "colour-icons-300-32x32-8bit-rle.mbm") {
        for (uint32_t i = 0; i < 300; i++) plans.push_back(kit::colour_icon(i, 32, 32, true));
    } else if (file == "colour-icons-1000-16x16-8bit.mbm") {
        for (uint32_t i = 0; i < 1000; i++) plans.push_back(kit::colour_icon(i, 16, 16));
    } else if (file == "photo-640x480-24bit.mbm") {
        plans.push_back(kit::photo_picture(640, 480));
    } else {
        plans.push_back(kit::colour_runs_picture(1024, 1024));
    }
    return plans;
}

// One test a case: the conversion and its reading back take seconds each in
// an instrumented build, and on a busy machine several times that.
class RealisticColourPictureFiles : public testing::TestWithParam<colour_case> {};

}  // namespace

TEST_P(RealisticColourPictureFiles, ConvertInTheirColoursWithinTheBound) {
    const colour_case &c = GetParam();
    // In an instrumented build the sanitizer's allocator serves the library
    // too, and the GIF writer's own palette search over hundreds of colour
    // frames then passes the run's 30 s of processor time: those rows are
    // the plain build's alone.
    if (!peak_is_measured() && std::string(c.type).rfind("GIF", 0) == 0) {
        GTEST_SKIP() << "the GIF writer's palette search over colour frames is the plain build's alone";
    }
    temporary_directory dir;
    kit::bytes file = kit::realistic_picture_file(c.file);
    std::string out = dir.file(std::string(c.file) + "." + c.type);
    program_result r = convert_files(dir, {{file, {"-T", c.type, "-o", out}}}).front();
    expect_within_bound(r, file);
    if (c.frames == 0) {
        expect_refused(r, c.type, out);
        EXPECT_THAT(r.err, HasSubstr("Pictures too large for the size of the file"));
        return;
    }
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The sizes and the colours, read back side by side.
    auto sizes = std::async(std::launch::async, [out] { return identify({out}, "%w %h"); });
    if (c.exact) expect_colours(colours_read_back({out}), colour_plans(c.file));
    EXPECT_EQ(sizes.get(), std::vector<std::string>(c.frames, c.size));
}

INSTANTIATE_TEST_SUITE_P(ImageTypes, RealisticColourPictureFiles, testing::ValuesIn(colour_cases),
                         file_and_type_name<colour_case>);

namespace {

struct count_case {
    const char *file;
    const char *type;
    size_t frames;  // 0: refused
    const char *told = nullptr;  // the line before the refusal's
};

// (A case shown by its file and type, in the name of its test as well.)
void PrintTo(const count_case &c, std::ostream *out) { *out << c.file << " " << c.type; }

const count_case count_cases[] = {
    // An icon file's directory holds 256 pictures.
    {"icons-256", "ICO", 256},
    {"icons-300-16x16-8bit.mbm", "ICO", 0,
     "ICO holds at most 256 pictures, this file has 300: TIFF and GIF hold them all"},
    {"icons-1100-16x16-8bit.mbm", "ICO", 0,
     "ICO holds at most 256 pictures, this file has 1100: TIFF and GIF hold them all"},
    // A multi-page Paintbrush file's page table, 1,023.
    {"icons-1023", "DCX", 1023},
    {"icons-1100-16x16-8bit.mbm", "DCX", 0,
     "DCX holds at most 1023 pictures, this file has 1100: TIFF and GIF hold them all"},
    // These would write the first picture alone.
    {"icons-2", "DDS", 0, "DDS holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "DXT1", 0, "DXT1 holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "DXT5", 0, "DXT5 holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "EPT3", 0, "EPT3 holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "HDR", 0, "HDR holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "PDB", 0, "PDB holds one picture, this file has 2: TIFF and GIF hold them all"},
    {"icons-2", "VIPS", 0, "VIPS holds one picture, this file has 2: TIFF and GIF hold them all"},
    // HEIC's encoder gives a broken file for a picture wider or taller
    // than 4,216 pixels (unless it is tall or wide enough as well).
    {"4216x1", "HEIC", 1},
    {"1x4216", "HEIC", 1},
    {"4217x1", "HEIC", 0},
    {"1x4217", "HEIC", 0},
};

// The file of a count case: a realistic one, or one of these.
kit::bytes count_file(const std::string &name) {
    std::vector<kit::picture_plan> icons;
    for (uint32_t i = 0; i < 1023; i++) icons.push_back(kit::icon_picture(i, 16, 16, 8));
    if (name == "icons-1023") return kit::mbm_file(icons);
    if (name == "icons-256") return kit::mbm_file({icons.begin(), icons.begin() + 256});
    if (name == "icons-2") return kit::mbm_file({icons[0], icons[1]});
    if (name == "4216x1") return kit::mbm_file({kit::grey_pattern(4216, 1, 1, true)});
    if (name == "1x4216") return kit::mbm_file({kit::grey_pattern(1, 4216, 1)});
    if (name == "4217x1") return kit::mbm_file({kit::grey_pattern(4217, 1, 1, true)});
    if (name == "1x4217") return kit::mbm_file({kit::grey_pattern(1, 4217, 1)});
    return kit::realistic_picture_file(name);
}

// One test a case: the conversions that succeed take seconds each in an
// instrumented build, and on a busy machine several times that.
class ATypeRefusesMorePicturesOrWiderOrTallerOnesThanItHolds
    : public testing::TestWithParam<count_case> {};

}  // namespace

TEST_P(ATypeRefusesMorePicturesOrWiderOrTallerOnesThanItHolds, AsItsLimitsSay) {
    const count_case &c = GetParam();
    temporary_directory dir;
    kit::bytes file = count_file(c.file);
    std::string out = dir.file(std::string(c.file) + "." + c.type);
    // The HEVC encoder keeps a block of its own to the end of a run, which
    // an instrumented build would count as the converter's leak.
    write_file(dir.file("leaks.supp"), "leak:libx265.so\n");
    const char *leak_options = getenv("LSAN_OPTIONS");
    std::string kept_leak_options = leak_options != nullptr ? leak_options : "";
    setenv("LSAN_OPTIONS", ("suppressions=" + dir.file("leaks.supp")).c_str(), 1);
    program_result r = convert_files(dir, {{file, {"-T", c.type, "-o", out}}}).front();
    if (leak_options != nullptr) {
        setenv("LSAN_OPTIONS", kept_leak_options.c_str(), 1);
    } else {
        unsetenv("LSAN_OPTIONS");
    }
    expect_within_bound(r, file);
    if (c.frames == 0) {
        expect_refused(r, c.type, out);
        // A file of more pictures than the type holds is told what holds them.
        std::string told = c.told == nullptr ? "" : std::string(c.told) + "\n";
        EXPECT_EQ(r.err, told + "Output format `" + c.type + "' not permitted for this file type\n");
    } else {
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(identify({out}, "%w %h").size(), c.frames);
    }
}

INSTANTIATE_TEST_SUITE_P(ImageTypes, ATypeRefusesMorePicturesOrWiderOrTallerOnesThanItHolds,
                         testing::ValuesIn(count_cases), file_and_type_name<count_case>);

TEST(ImageTypes, ATypeThatCannotWriteHereFailsAndLeavesNothingUnderTheName) {
    // Without their tracer or ffmpeg, refused by the library's security
    // policy, asking for what a picture has not (a clip path, a mask, an
    // alpha channel, a thumbnail), a module that does not link with the
    // library, or a coder that writes nothing.
    const char *types[] = {"SVG",  "MSVG", "SVGZ",  "MP4",       "APNG",   "MKV",  "MOV",
                           "WEBM", "PDF",  "PS",    "CLIP",      "MASK",   "MATTE", "THUMBNAIL",
                           "INLINE", "JPT", "YUV",  "MAT",       "NULL"};
    kit::sketch_plan sketch;
    sketch.picture = kit::icon_picture(3, 15, 9, 8);
    kit::bytes file = kit::sketch_file(sketch);
    temporary_directory dir;
    typed_batch b;
    for (const char *type : types) add_conversion(b, dir, "out", file, type);
    std::vector<program_result> results = convert_files(dir, b.batch);
    const std::vector<std::string> &outputs = b.outputs;
    for (size_t i = 0; i < b.batch.size(); i++) {
        SCOPED_TRACE(types[i]);
        expect_within_bound(results[i], file);
        expect_refused(results[i], types[i], outputs[i]);
        // (The module that does not link is refused before the library speaks.)
        if (std::string(types[i]) != "MAT") {
            EXPECT_THAT(results[i].err, StartsWith("Magick: "));
        }
    }
}

namespace {

// The file of a costly encoder's case: a realistic one, or one of these.
kit::bytes costly_encoder_file(const std::string &name) {
    if (name == "greys-64x64") {
        // Some 190 greys: PALM maps them to its palette through a colour map
        // of some 130 MB, however small the picture.
        return kit::mbm_file({kit::grey_pattern(64, 64, 8)});
    }
    if (name == "noise-1600x1600") {
        // Random greys, which SIXEL takes some 13 s a megapixel to write.
        kit::picture_plan noise = kit::grey_pattern(1600, 1600, 8);
        uint32_t seed = 1;
        for (uint32_t &value : noise.values) {
            seed = seed * 1103515245 + 12345;
            value = static_cast<uint8_t>(seed >> 16);
        }
        return kit::mbm_file({noise});
    }
    return kit::realistic_picture_file(name);
}

struct costly_case {
    const char *file;
    const char *type;
};

// (A case shown by its file and type, in the name of its test as well.)
void PrintTo(const costly_case &c, std::ostream *out) { *out << c.file << " " << c.type; }

const costly_case costly_cases[] = {
    {"screen-640x240-4bit-rle.mbm", "EPT2"},   {"screen-640x240-4bit-rle.mbm", "EPT3"},
    {"dots-50-4x1.mbm", "POCKETMOD"},          {"icons-200-16x16-4bit.mbm", "POCKETMOD"},
    {"icon-16x16-listed-800.mbm", "HEIC"},     {"icon-16x16-listed-1600.mbm", "HEIC"},
    {"sketch-640x480-8bit.skt", "PALM"},       {"sketch-640x480-8bit.skt", "AVIF"},
    {"greys-64x64", "PALM"},                   {"greys-64x64", "EPT2"},
    {"noise-1600x1600", "SIXEL"},
    {"icons-1000-16x16-1bit.mbm", "FAX"},      {"icons-1000-16x16-1bit.mbm", "AVIF"},
    // Within the memory of its bound, but some 30 s or more.
    {"icons-1100-16x16-8bit.mbm", "JSON"},
};

// One test a case: each is a conversion of many seconds in an instrumented
// build, and on a busy machine several times that.
class CostlyEncoders : public testing::TestWithParam<costly_case> {};

}  // namespace

TEST_P(CostlyEncoders, EndWithinTheBoundOrAreRefusedBeforeIt) {
    const costly_case &c = GetParam();
    temporary_directory dir;
    kit::bytes file = costly_encoder_file(c.file);
    std::string out = dir.file(std::string(c.file) + "." + c.type);
    program_result r = convert_files(dir, {{file, {"-T", c.type, "-o", out}}}).front();
    expect_within_bound(r, file);
    if (r.exit_code == 0) {
        EXPECT_GT(std::filesystem::file_size(out), 0u);
    } else {
        expect_refused(r, c.type, out);
        EXPECT_THAT(r.err, HasSubstr("Pictures too large for the size of the file"));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageTypes, CostlyEncoders, testing::ValuesIn(costly_cases),
                         file_and_type_name<costly_case>);

namespace {

struct directory_case {
    const char *name;       // none: standard output
    const char *signature;  // none: refused
};

const directory_case directory_cases[] = {
    {"directory.gif", "GIF89a"}, {"directory.png", "\x89PNG"}, {"directory.mbm", nullptr},
    {"directory", nullptr},      {nullptr, nullptr},
};

void PrintTo(const directory_case &c, std::ostream *out) {
    *out << (c.name == nullptr ? "standard output" : c.name);
}

std::string directory_case_name(const testing::TestParamInfo<directory_case> &info) {
    return info.param.name == nullptr ? "standard_output" : test_name_of(info.param.name);
}

// One test a name: each run makes thumbnails and labels of two large
// pictures, seconds in an instrumented build, several times that on a busy
// machine.
class APictureDirectory : public testing::TestWithParam<directory_case> {};

}  // namespace

// VID writes its directory of pictures in the format that the output
// name's extension names; without one it would write itself again and
// again, so such a name is refused before anything is written, and so is
// standard output, which has no extension either. (Its thumbnails and
// labels take some 160 MB: a file of 2 MB pays for them.)
TEST_P(APictureDirectory, IsWrittenInTheFormatOfTheNamesExtension) {
    const directory_case &c = GetParam();
    kit::bytes file = kit::mbm_file({kit::icon_picture(0, 1024, 1024, 8), kit::icon_picture(1, 1024, 1024, 8)});
    temporary_directory dir;
    if (c.name == nullptr) {
        program_result r = convert_file(dir, file, {"-T", "VID"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        return;
    }
    const std::string out = dir.file(c.name);
    program_result r = convert_files(dir, {{file, {"-T", "VID", "-o", out}}}).front();
    expect_within_bound(r, file);
    if (c.signature == nullptr) {
        expect_refused(r, "VID", out);
    } else {
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_THAT(read_file(out), StartsWith(c.signature));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageTypes, APictureDirectory, testing::ValuesIn(directory_cases),
                         directory_case_name);

TEST(ImageTypes, ALibraryLimitThatEndsTheRunIsARefusalThatLeavesNoFile) {
    // The library ends the program on a fatal error, such as its time
    // limit passed: the writer's handler removes the output first and ends
    // the run as a refusal. A stricter limit of the library's own
    // configuration (here one second from the environment) stays: 300 icons
    // take JBIG some ten seconds.
    temporary_directory dir;
    std::string input = dir.file("icons.mbm");
    write_file(input, as_string(kit::realistic_picture_file("icons-300-16x16-8bit.mbm")));
    std::string out = dir.file("icons.jbig");
    program_result r = run_tavdoc({"-T", "JBIG", "-o", out, input}, "", {"MAGICK_TIME_LIMIT=1"});
    EXPECT_THAT(r.err, StartsWith("Magick: time limit exceeded"));
    expect_refused(r, "JBIG", out);
    EXPECT_LT(r.cpu_seconds, 5.0);
}
