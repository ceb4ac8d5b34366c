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
#include <map>
#include <string>
#include <vector>

#include "image_test_support.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::map<std::string, kit::bytes> realistic_files() {
    std::map<std::string, kit::bytes> files;
    for (auto &[name, file] : kit::realistic_picture_files()) files[name] = std::move(file);
    return files;
}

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

// Converts the file of each case (a name of the files) to its type, two at
// a time: some of them take hundreds of megabytes.
template <typename Case, size_t N>
typed_batch convert_cases(const temporary_directory &dir,
                          const std::map<std::string, kit::bytes> &files, const Case (&cases)[N]) {
    typed_batch b;
    for (const Case &c : cases) add_conversion(b, dir, c.file, files.at(c.file), c.type);
    b.results = convert_files(dir, b.batch, 2);
    return b;
}

}  // namespace

TEST(ImageTypes, RealisticPictureFilesConvertWithEveryFrameExact) {
    std::map<std::string, kit::bytes> files = realistic_files();
    // 1,500 icons take the writer more than 64 MB, well within the bound of
    // their 162 KB.
    std::vector<kit::picture_plan> icons;
    for (uint32_t i = 0; i < 1500; i++) icons.push_back(kit::icon_picture(i, 16, 16, 1));
    files["icons-1500-16x16-1bit.mbm"] = kit::mbm_file(icons);
    struct realistic_case {
        const char *file;
        const char *type;
        size_t frames;
        const char *size;  // of every frame
    };
    std::vector<realistic_case> cases = {
        {"icons-1000-16x16-1bit.mbm", "TIFF", 1000, "16 16"},
        {"icons-1000-16x16-1bit.mbm", "GIF", 1000, "16 16"},
        {"icons-1500-16x16-1bit.mbm", "TIFF", 1500, "16 16"},
        {"icons-500-32x32-4bit-rle.mbm", "TIFF", 500, "32 32"},
        {"blank-1024x1024-8bit-rle.mbm", "PNG", 1, "1024 1024"},
        {"drawing-1024x1024-8bit-rle.mbm", "PNG", 1, "1024 1024"},
        {"sketch-640x480-8bit.skt", "PNG", 1, "640 480"},
    };
    // In an instrumented build the sanitizer's allocator serves the library
    // too, and the GIF writer's thousand frames then take some 6 s of
    // processor time, several times that on a busy machine: that row is the
    // plain build's alone, and the pixels are read back from the TIFF.
    const size_t read_back = peak_is_measured() ? 1 : 0;
    if (!peak_is_measured()) cases.erase(cases.begin() + 1);
    temporary_directory dir;
    typed_batch b;
    for (const realistic_case &c : cases) add_conversion(b, dir, c.file, files.at(c.file), c.type);
    // All at once (together well within the machine's memory), and so are
    // the readings back: on a busy machine each waits its turn for a
    // processor, and one after the other they would wait many times over.
    b.results = convert_files(dir, b.batch, b.batch.size());
    const std::vector<program_result> &results = b.results;
    const std::vector<std::string> &outputs = b.outputs;
    for (size_t i = 0; i < b.batch.size(); i++) {
        SCOPED_TRACE(outputs[i]);
        ASSERT_EQ(results[i].exit_code, 0) << results[i].err;
        expect_within_bound(results[i], b.batch[i].file);
    }
    std::vector<std::future<std::vector<std::string>>> sizes;
    for (const std::string &output : outputs) {
        sizes.push_back(std::async(std::launch::async, [output] { return identify({output}, "%w %h"); }));
    }
    // The pixels of every frame, read back.
    icons.resize(1000);
    expect_greys(greys_read_back({outputs[read_back]}), icons);
    for (size_t i = 0; i < b.batch.size(); i++) {
        const realistic_case &c = cases[i];
        SCOPED_TRACE(outputs[i]);
        EXPECT_EQ(sizes[i].get(), std::vector<std::string>(c.frames, c.size));
    }
}

TEST(ImageTypes, RealisticColourPictureFilesConvertInTheirColoursWithinTheBound) {
    std::map<std::string, kit::bytes> files = realistic_files();
    struct colour_case {
        const char *file;
        const char *type;
        size_t frames;     // 0: refused
        const char *size;  // of every frame
        bool exact;        // every pixel read back as it was (GIF maps many colours to 256)
    };
    const colour_case cases[] = {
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
    temporary_directory dir;
    typed_batch b = convert_cases(dir, files, cases);
    std::vector<kit::picture_plan> icons;
    for (uint32_t i = 0; i < 300; i++) icons.push_back(kit::colour_icon(i, 32, 32, true));
    std::vector<kit::picture_plan> small_icons;
    for (uint32_t i = 0; i < 1000; i++) small_icons.push_back(kit::colour_icon(i, 16, 16));
    const std::map<std::string, std::vector<kit::picture_plan>> plans = {
        {"colour-icons-300-32x32-8bit-rle.mbm", icons},
        {"colour-icons-1000-16x16-8bit.mbm", small_icons},
        {"photo-640x480-24bit.mbm", {kit::photo_picture(640, 480)}},
        {"colour-runs-1024x1024-24bit-rle.mbm", {kit::colour_runs_picture(1024, 1024)}},
    };
    for (size_t i = 0; i < b.batch.size(); i++) {
        const colour_case &c = cases[i];
        SCOPED_TRACE(b.outputs[i]);
        expect_within_bound(b.results[i], b.batch[i].file);
        if (c.frames == 0) {
            expect_refused(b.results[i], c.type, b.outputs[i]);
            EXPECT_THAT(b.results[i].err, HasSubstr("Pictures too large for the size of the file"));
            continue;
        }
        ASSERT_EQ(b.results[i].exit_code, 0) << b.results[i].err;
        EXPECT_EQ(identify({b.outputs[i]}, "%w %h"), std::vector<std::string>(c.frames, c.size));
        if (c.exact) expect_colours(colours_read_back({b.outputs[i]}), plans.at(c.file));
    }
}

TEST(ImageTypes, ATypeRefusesMorePicturesOrWiderOrTallerOnesThanItHolds) {
    std::map<std::string, kit::bytes> files = realistic_files();
    struct count_case {
        const char *file;
        const char *type;
        size_t frames;  // 0: refused
        const char *told = nullptr;  // the line before the refusal's
    };
    std::vector<kit::picture_plan> most;
    for (uint32_t i = 0; i < 1023; i++) most.push_back(kit::icon_picture(i, 16, 16, 8));
    files["icons-1023"] = kit::mbm_file(most);
    most.resize(256);
    files["icons-256"] = kit::mbm_file(most);
    files["icons-2"] = kit::mbm_file({most[0], most[1]});
    files["4216x1"] = kit::mbm_file({kit::grey_pattern(4216, 1, 1, true)});
    files["1x4216"] = kit::mbm_file({kit::grey_pattern(1, 4216, 1)});
    files["4217x1"] = kit::mbm_file({kit::grey_pattern(4217, 1, 1, true)});
    files["1x4217"] = kit::mbm_file({kit::grey_pattern(1, 4217, 1)});
    const count_case cases[] = {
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
        {"icons-2", "DDS", 0,
         "DDS holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "DXT1", 0,
         "DXT1 holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "DXT5", 0,
         "DXT5 holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "EPT3", 0,
         "EPT3 holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "HDR", 0,
         "HDR holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "PDB", 0,
         "PDB holds one picture, this file has 2: TIFF and GIF hold them all"},
        {"icons-2", "VIPS", 0,
         "VIPS holds one picture, this file has 2: TIFF and GIF hold them all"},
        // HEIC's encoder gives a broken file for a picture wider or taller
        // than 4,216 pixels (unless it is tall or wide enough as well).
        {"4216x1", "HEIC", 1},
        {"1x4216", "HEIC", 1},
        {"4217x1", "HEIC", 0},
        {"1x4217", "HEIC", 0},
    };
    temporary_directory dir;
    // The HEVC encoder keeps a block of its own to the end of a run, which
    // an instrumented build would count as the converter's leak.
    write_file(dir.file("leaks.supp"), "leak:libx265.so\n");
    const char *leak_options = getenv("LSAN_OPTIONS");
    std::string kept_leak_options = leak_options != nullptr ? leak_options : "";
    setenv("LSAN_OPTIONS", ("suppressions=" + dir.file("leaks.supp")).c_str(), 1);
    typed_batch b = convert_cases(dir, files, cases);
    if (leak_options != nullptr) {
        setenv("LSAN_OPTIONS", kept_leak_options.c_str(), 1);
    } else {
        unsetenv("LSAN_OPTIONS");
    }
    const std::vector<program_result> &results = b.results;
    const std::vector<std::string> &outputs = b.outputs;
    for (size_t i = 0; i < b.batch.size(); i++) {
        const count_case &c = cases[i];
        SCOPED_TRACE(outputs[i]);
        expect_within_bound(results[i], b.batch[i].file);
        if (c.frames == 0) {
            expect_refused(results[i], c.type, outputs[i]);
            // A file of more pictures than the type holds is told what holds them.
            std::string told = c.told == nullptr ? "" : std::string(c.told) + "\n";
            EXPECT_EQ(results[i].err, told + "Output format `" + c.type +
                                          "' not permitted for this file type\n");
        } else {
            ASSERT_EQ(results[i].exit_code, 0) << results[i].err;
            EXPECT_EQ(identify({outputs[i]}, "%w %h").size(), c.frames);
        }
    }
}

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

TEST(ImageTypes, CostlyEncodersEndWithinTheBoundOrAreRefusedBeforeIt) {
    std::map<std::string, kit::bytes> files = realistic_files();
    // Some 190 greys: PALM maps them to its palette through a colour map of
    // some 130 MB, however small the picture.
    files["greys-64x64"] = kit::mbm_file({kit::grey_pattern(64, 64, 8)});
    // Random greys, which SIXEL takes some 13 s a megapixel to write.
    kit::picture_plan noise = kit::grey_pattern(1600, 1600, 8);
    uint32_t seed = 1;
    for (uint32_t &value : noise.values) {
        seed = seed * 1103515245 + 12345;
        value = static_cast<uint8_t>(seed >> 16);
    }
    files["noise-1600x1600"] = kit::mbm_file({noise});
    struct costly_case {
        const char *file;
        const char *type;
    };
    const costly_case cases[] = {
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
    temporary_directory dir;
    typed_batch b = convert_cases(dir, files, cases);
    const std::vector<program_result> &results = b.results;
    const std::vector<std::string> &outputs = b.outputs;
    for (size_t i = 0; i < b.batch.size(); i++) {
        SCOPED_TRACE(outputs[i]);
        expect_within_bound(results[i], b.batch[i].file);
        if (results[i].exit_code == 0) {
            EXPECT_GT(std::filesystem::file_size(outputs[i]), 0u);
        } else {
            expect_refused(results[i], cases[i].type, outputs[i]);
            EXPECT_THAT(results[i].err, HasSubstr("Pictures too large for the size of the file"));
        }
    }
}

TEST(ImageTypes, APictureDirectoryIsWrittenInTheFormatOfTheNamesExtension) {
    // VID writes its directory of pictures in the format that the output
    // name's extension names; without one it would write itself again and
    // again, so such a name is refused before anything is written. (Its
    // thumbnails and labels take some 160 MB: a file of 2 MB pays for them.)
    kit::bytes file = kit::mbm_file({kit::icon_picture(0, 1024, 1024, 8), kit::icon_picture(1, 1024, 1024, 8)});
    struct name_case {
        const char *name;
        const char *signature;  // none: refused
    };
    const name_case cases[] = {
        {"directory.gif", "GIF89a"}, {"directory.png", "\x89PNG"},
        {"directory.mbm", nullptr},  {"directory", nullptr},
    };
    temporary_directory dir;
    typed_batch b;
    for (const name_case &c : cases) {
        b.outputs.push_back(dir.file(c.name));
        b.batch.push_back({file, {"-T", "VID", "-o", b.outputs.back()}});
    }
    std::vector<program_result> results = convert_files(dir, b.batch, 2);
    for (size_t i = 0; i < b.batch.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        expect_within_bound(results[i], file);
        if (cases[i].signature == nullptr) {
            expect_refused(results[i], "VID", b.outputs[i]);
        } else {
            ASSERT_EQ(results[i].exit_code, 0) << results[i].err;
            EXPECT_THAT(read_file(b.outputs[i]), StartsWith(cases[i].signature));
        }
    }
    // Standard output has no extension either.
    program_result r = convert_file(dir, file, {"-T", "VID"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
}

TEST(ImageTypes, ALibraryLimitThatEndsTheRunIsARefusalThatLeavesNoFile) {
    // The library ends the program on a fatal error, such as its time
    // limit passed: the writer's handler removes the output first and ends
    // the run as a refusal. A stricter limit of the library's own
    // configuration (here one second from the environment) stays: 300 icons
    // take JBIG some ten seconds.
    temporary_directory dir;
    std::string input = dir.file("icons.mbm");
    write_file(input, as_string(realistic_files().at("icons-300-16x16-8bit.mbm")));
    std::string out = dir.file("icons.jbig");
    program_result r = run_tavdoc({"-T", "JBIG", "-o", out, input}, "", {"MAGICK_TIME_LIMIT=1"});
    EXPECT_THAT(r.err, StartsWith("Magick: time limit exceeded"));
    expect_refused(r, "JBIG", out);
    EXPECT_LT(r.cpu_seconds, 5.0);
}
