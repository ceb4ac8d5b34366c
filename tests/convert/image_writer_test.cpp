// The image types as a user meets them, through the real tavdoc: pictures
// of every depth and both codings written in several formats and read back
// (by ImageMagick's own convert) as the expected greys; sequences where the
// format holds several images; refusals that leave no file; the library's
// failures ending with status 1; standard output; the -h listing; and text
// conversions that never load the image library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "kit.h"
#include "kit_picture.h"
#include "image_test_support.h"
#include "kit_word.h"
#include "run_program.h"
#include "tavdoc_run.h"
#include "temp_files.h"

using ::testing::HasSubstr;

namespace {

// Pictures of one size (a coalesced sequence keeps the first one's canvas).
std::vector<kit::picture_plan> every_depth_and_coding() {
    std::vector<kit::picture_plan> plans;
    for (uint32_t bits = 1; bits <= 8; bits++) {
        for (bool rle : {false, true}) plans.push_back(kit::grey_pattern(13, 5, bits, rle));
    }
    return plans;
}

// One way of writing the pictures: all in one file of a type of several
// images, or one a file of a type of one, each a picture of the file kind
// whose turn it is (MBM, Clipart, Sketch, in turn).
enum class written_as { all_in_one, mbm, clipart, sketch };

struct every_way_case {
    const char *type;
    written_as as;
};

void PrintTo(const every_way_case &c, std::ostream *out) {
    *out << c.type << " way " << static_cast<int>(c.as);
}

std::string every_way_name(const testing::TestParamInfo<every_way_case> &info) {
    static const char *const as_names[] = {"all_in_one", "one_a_file_from_MBM",
                                           "one_a_file_from_Clipart", "one_a_file_from_Sketch"};
    const char *type = info.param.type;
    // "tiff" beside "TIFF": the name in small letters, as the user may give it.
    const std::string lower = std::islower(static_cast<unsigned char>(type[0])) ? "_small_letters" : "";
    return std::string(type) + lower + "_" + as_names[static_cast<int>(info.param.as)];
}

// The cases of the types of several images and of those of one.
std::vector<every_way_case> every_way(const std::vector<const char *> &several,
                                      const std::vector<const char *> &single) {
    std::vector<every_way_case> cases;
    for (const char *type : several) cases.push_back({type, written_as::all_in_one});
    for (const char *type : single) {
        for (written_as as : {written_as::mbm, written_as::clipart, written_as::sketch})
            cases.push_back({type, as});
    }
    return cases;
}

// The outputs of write_every_way and the pictures each holds, in order.
struct written_every_way {
    std::vector<std::string> outputs;
    std::vector<kit::picture_plan> expected;
};

// Writes the pictures with tavdoc the case's way: all in one file, or the
// pictures whose turn is the case's file kind one per file. Every run must
// succeed quietly.
written_every_way write_every_way(const temporary_directory &dir,
                                  const std::vector<kit::picture_plan> &plans,
                                  const every_way_case &c) {
    std::vector<conversion> batch;
    written_every_way w;
    const std::string type = c.type;
    if (c.as == written_as::all_in_one) {
        w.outputs.push_back(dir.file("all." + type));
        batch.push_back({kit::mbm_file(plans), {"-T", type, "-o", w.outputs.back()}});
        w.expected = plans;
    }
    for (size_t i = 0; i < plans.size(); i++) {
        kit::bytes file;
        if (c.as == written_as::mbm && i % 3 == 0) {
            file = kit::mbm_file({plans[i]});
        } else if (c.as == written_as::clipart && i % 3 == 1) {
            file = kit::clipart_file({plans[i]});
        } else if (c.as == written_as::sketch && i % 3 == 2) {
            kit::sketch_plan sketch;
            sketch.picture = plans[i];
            file = kit::sketch_file(sketch);
        } else {
            continue;
        }
        w.outputs.push_back(dir.file("one." + std::to_string(i) + "." + type));
        batch.push_back({file, {"-T", type, "-o", w.outputs.back()}});
        w.expected.push_back(plans[i]);
    }
    std::vector<program_result> results = convert_files(dir, batch);
    for (size_t i = 0; i < batch.size(); i++) {
        SCOPED_TRACE(w.outputs[i]);
        EXPECT_EQ(results[i].exit_code, 0) << results[i].err;
        EXPECT_EQ(results[i].err, "");
    }
    return w;
}

// One test a type and way: the conversions and their reading back take
// seconds each in an instrumented build, and on a busy machine several
// times that.
class EveryDepthAndCoding : public testing::TestWithParam<every_way_case> {};
class ColourPicturesOfEveryModeAndCoding : public testing::TestWithParam<every_way_case> {};

}  // namespace

TEST_P(EveryDepthAndCoding, WritesTheExpectedGreys) {
    temporary_directory dir;
    std::vector<kit::picture_plan> plans = every_depth_and_coding();
    written_every_way w = write_every_way(dir, plans, GetParam());
    expect_greys(greys_read_back(w.outputs), w.expected);
    // Samples are written at 8 bits, which keep every grey level of a Psion
    // picture apart.
    if (std::string(GetParam().type) == "TIFF" || std::string(GetParam().type) == "tiff") {
        EXPECT_EQ(identify({w.outputs[0]}, "%z"), std::vector<std::string>(plans.size(), "8"));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageWriter, EveryDepthAndCoding,
                         testing::ValuesIn(every_way({"TIFF", "GIF", "tiff"}, {"PNG", "BMP"})),
                         every_way_name);

namespace {

// Colour pictures of every mode, plain and in their runs, 24-bit rows
// padded as the handheld pads them.
std::vector<kit::picture_plan> every_colour_mode_and_coding() {
    struct mode {
        uint32_t bits, colour;
    };
    std::vector<kit::picture_plan> plans;
    for (mode m : {mode{4, 1}, mode{8, 1}, mode{12, 1}, mode{16, 1}, mode{24, 1}, mode{32, 1},
                   mode{32, 2}, mode{32, 3}}) {
        for (bool rle : {false, true}) {
            plans.push_back(kit::colour_pattern(13, 5, m.bits, m.colour, rle));
            if (m.bits == 24) plans.back().line_length = 48;
        }
    }
    return plans;
}

}  // namespace

TEST_P(ColourPicturesOfEveryModeAndCoding, WriteTheirColours) {
    temporary_directory dir;
    std::vector<kit::picture_plan> plans = every_colour_mode_and_coding();
    written_every_way w = write_every_way(dir, plans, GetParam());
    expect_colours(colours_read_back(w.outputs), w.expected);
    // 8 bits a sample, in colour.
    if (std::string(GetParam().type) == "TIFF") {
        EXPECT_EQ(identify({w.outputs[0]}, "%z %[colorspace]"),
                  std::vector<std::string>(plans.size(), "8 sRGB"));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageWriter, ColourPicturesOfEveryModeAndCoding,
                         testing::ValuesIn(every_way({"TIFF", "GIF", "MNG"}, {"PNG", "BMP", "PPM"})),
                         every_way_name);

TEST(ImageWriter, GreyAndColourPicturesOfOneFileKeepTheirKinds) {
    // An icon file of grey pictures and colour ones: the grey ones stay
    // 8-bit grey, as grey pictures always came out, the colour ones colour.
    std::vector<kit::picture_plan> plans = {
        kit::grey_pattern(13, 5, 4), kit::colour_pattern(13, 5, 8),
        kit::grey_pattern(13, 5, 8, true), kit::colour_pattern(13, 5, 24, 1, true)};
    temporary_directory dir;
    std::string out = dir.file("mixed.tiff");
    program_result r = convert_file(dir, kit::mbm_file(plans), {"-T", "TIFF", "-o", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identify({out}, "%z %[colorspace]"),
              (std::vector<std::string>{"8 Gray", "8 sRGB", "8 Gray", "8 sRGB"}));
    expect_colours(colours_read_back({out}), plans);
}

TEST(ImageWriter, PicturesOfDifferentSizesKeepTheirOwnSizesAndPixels) {
    // As in an icon file: each picture at its own size and depth, a larger
    // one after a smaller one.
    const std::vector<kit::picture_plan> plans = {
        kit::grey_pattern(24, 24, 2), kit::grey_pattern(41, 43, 8, true), kit::grey_pattern(32, 32, 4)};
    std::vector<std::string> sizes;
    for (const kit::picture_plan &plan : plans) {
        sizes.push_back(std::to_string(plan.width) + " " + std::to_string(plan.height));
    }
    temporary_directory dir;
    std::vector<conversion> batch;
    std::vector<std::string> outputs;
    for (const char *kind : {"mbm", "clipart"}) {
        kit::bytes file = std::string(kind) == "mbm" ? kit::mbm_file(plans) : kit::clipart_file(plans);
        for (const char *type : {"TIFF", "GIF", "MNG", "PGM"}) {
            outputs.push_back(dir.file(std::string(kind) + "." + type));
            batch.push_back({file, {"-T", type, "-o", outputs.back()}});
        }
    }
    std::vector<program_result> results = convert_files(dir, batch);
    std::vector<kit::picture_plan> expected;
    std::vector<std::string> expected_sizes;
    for (size_t i = 0; i < batch.size(); i++) {
        SCOPED_TRACE(outputs[i]);
        ASSERT_EQ(results[i].exit_code, 0) << results[i].err;
        expected.insert(expected.end(), plans.begin(), plans.end());
        expected_sizes.insert(expected_sizes.end(), sizes.begin(), sizes.end());
    }
    EXPECT_EQ(identify(outputs, "%w %h"), expected_sizes);
    expect_greys(greys_read_back(outputs), expected);
    // The frames of a GIF lie on a canvas of the largest width and height,
    // so that a viewer cuts none of them to the first one's size.
    for (const char *kind : {"mbm", "clipart"}) {
        EXPECT_EQ(identify({dir.file(std::string(kind) + ".GIF")}, "%W %H"),
                  std::vector<std::string>(plans.size(), "41 43"))
            << kind;
    }
    // Pictures of one size come out as a coalesced sequence did: each frame
    // on a canvas of its own size.
    std::string equal = dir.file("equal.gif");
    program_result r = convert_file(dir, kit::mbm_file({plans[0], plans[0]}), {"-T", "GIF", "-o", equal});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identify({equal}, "%w %h %g"),
              std::vector<std::string>(2, "24 24 24x24+0+0"));
}

TEST(ImageWriter, TwoPicturesOfDifferentSizesLieOnACanvasOfTheLargestWidthAndHeight) {
    // Exactly two pictures, in either order, and one wider while the other
    // is taller: each frame of the GIF keeps its own size and pixels on a
    // canvas as wide as the widest and as tall as the tallest.
    const kit::picture_plan small = kit::grey_pattern(7, 5, 4);
    const kit::picture_plan large = kit::grey_pattern(19, 13, 8, true);
    const kit::picture_plan wide = kit::grey_pattern(23, 3, 2);
    const kit::picture_plan tall = kit::grey_pattern(4, 17, 1, true);
    struct pair_case {
        const char *name;
        kit::picture_plan first, second;
        const char *canvas;
    };
    const pair_case cases[] = {
        {"smaller first", small, large, "19 13"},
        {"larger first", large, small, "19 13"},
        {"wider, then taller", wide, tall, "23 17"},
    };
    temporary_directory dir;
    std::vector<conversion> batch;
    std::vector<std::string> outputs;
    for (const pair_case &c : cases) {
        outputs.push_back(dir.file(std::string(c.name) + ".gif"));
        batch.push_back({kit::mbm_file({c.first, c.second}), {"-T", "GIF", "-o", outputs.back()}});
    }
    std::vector<program_result> results = convert_files(dir, batch);
    for (size_t i = 0; i < batch.size(); i++) {
        const pair_case &c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(results[i].exit_code, 0) << results[i].err;
        auto size_of = [](const kit::picture_plan &plan) {
            return std::to_string(plan.width) + " " + std::to_string(plan.height);
        };
        EXPECT_EQ(identify({outputs[i]}, "%w %h"),
                  (std::vector<std::string>{size_of(c.first), size_of(c.second)}));
        EXPECT_EQ(identify({outputs[i]}, "%W %H %X %Y"),
                  std::vector<std::string>(2, std::string(c.canvas) + " +0 +0"));
        expect_greys(greys_read_back({outputs[i]}), {c.first, c.second});
    }
}

TEST(ImageWriter, TheFileWrittenIsTheFileNamed) {
    // Signs that the image library reads in a name it opens itself: scene
    // escapes, a scene or size in brackets, a format prefix, a list file, a
    // descriptor, standard output, a pipe.
    const char *names[] = {"x%d[0].gif", "a%%b.gif",  "p[0].gif", "x.gif[1]", "blank name.gif",
                           "-lead.gif",  "-",         "@at.gif",  "fd:1",     "png:in.gif",
                           "|cat >piped", "%03d.gif", "~x.gif"};
    kit::bytes file = kit::mbm_file({kit::grey_pattern(5, 4, 8), kit::grey_pattern(3, 2, 1)});
    temporary_directory dir;
    std::vector<conversion> batch;
    for (const char *name : names) {
        std::string out = dir.file("out." + std::to_string(batch.size()));
        ASSERT_TRUE(write_file(out + "/keep", ""));
        std::filesystem::remove(out + "/keep");
        batch.push_back({file, {"-T", "GIF", "-o", name}, out});
    }
    std::vector<program_result> results = convert_files(dir, batch);
    for (size_t i = 0; i < batch.size(); i++) {
        const char *name = names[i];
        SCOPED_TRACE(name);
        const program_result &r = results[i];
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        std::vector<std::string> written;
        for (const auto &entry : std::filesystem::directory_iterator(batch[i].cwd)) {
            written.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(written, std::vector<std::string>{name});
        EXPECT_EQ(read_file(batch[i].cwd + "/" + name).substr(0, 6), "GIF89a");
    }
    // A full path of such signs is written as it stands too.
    temporary_directory out;
    std::string named = out.file("dir%d[0]");
    ASSERT_TRUE(write_file(named + "/keep", ""));
    program_result r = convert_file(dir, file, {"-T", "TIFF", "-o", named + "/p%d.tif[0]"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // (Under a plain name, which the library's tool reads as it stands.)
    std::string plain = out.file("plain.tif");
    std::filesystem::rename(named + "/p%d.tif[0]", plain);
    EXPECT_EQ(identify({plain}, "%w %h"), (std::vector<std::string>{"5 4", "3 2"}));
}

TEST(ImageWriter, OtherFormatsWriteFilesOfTheirKind) {
    temporary_directory dir;
    kit::picture_plan plan = kit::grey_pattern(16, 8, 4, true);
    kit::sketch_plan sketch;
    sketch.picture = plan;
    struct format_case {
        const char *type;
        std::string signature;
        std::string name = "";  // of the output file, when not "out.<type>"
    };
    const format_case cases[] = {
        {"jpeg", "\xFF\xD8\xFF"}, {"XBM", "#define"}, {"PCX", "\x0A"},
        {"MNG", "\x8AMNG"},       {"PPM", "P6"},      {"PNG24", "\x89PNG"},
        // The library names XBM's identifiers after the file: the name as
        // it stands, its "%d" no scene number.
        {"XBM", "#define x_d_width 16\n", "x%d.xbm"},
    };
    for (const format_case &c : cases) {
        SCOPED_TRACE(c.type);
        std::string out = dir.file(c.name.empty() ? std::string("out.") + c.type : c.name);
        program_result r = convert_file(dir, kit::sketch_file(sketch), {"-T", c.type, "-o", out});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(out).substr(0, c.signature.size()), c.signature);
    }
}

TEST(ImageWriter, RefusalsLeaveNoFileAndEndWithStatusOne) {
    temporary_directory dir;
    kit::picture_plan plan = kit::grey_pattern(4, 3, 8);
    struct refusal_case {
        const char *name;
        kit::bytes file;
        const char *type;
        std::string err;
    };
    const refusal_case cases[] = {
        {"three pictures for a format of one image", kit::mbm_file({plan, plan, plan}), "png",
         "PNG holds one picture, this file has 3: TIFF and GIF hold them all\n"
         "Output format `PNG' not permitted for this file type\n"},
        {"five colour pictures for a format of one image",
         kit::clipart_file(std::vector<kit::picture_plan>(5, kit::colour_pattern(4, 3, 24))),
         "JPEG",
         "JPEG holds one picture, this file has 5: TIFF and GIF hold them all\n"
         "Output format `JPEG' not permitted for this file type\n"},
        {"an MBM file without pictures", kit::mbm_file({}), "TIFF",
         "Output format `TIFF' not permitted for this file type\n"},
        {"a Clipart file without pictures", kit::clipart_file({}), "GIF",
         "Output format `GIF' not permitted for this file type\n"},
        {"a text document as image", kit::word_file(kit::word_with({"Hello"})), "PNG",
         "Output format `PNG' not permitted for this file type\n"},
        {"a type no writer has", kit::mbm_file({plan}), "nope", "Unknown output type: `NOPE'\n"},
        {"a damaged picture", kit::mbm_file({kit::grey_pattern(0, 3, 8)}), "PNG",
         "Parse error\n"},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir.file(std::string("refused.") + c.type);
        program_result r = convert_file(dir, c.file, {"-s", "-T", c.type, "-o", out});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(out));
    }
    // An output file that exists keeps what it holds.
    std::string kept = dir.file("kept.png");
    write_file(kept, "old contents");
    program_result r = convert_file(dir, kit::word_file(kit::word_with({"Hello"})), {"-T", "PNG", "-o", kept});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(kept), "old contents");
}

TEST(ImageWriter, LibraryFailuresShowItsMessageAndEndWithStatusOne) {
    temporary_directory dir;
    std::string input = dir.file("picture.mbm");
    write_file(input, as_string(kit::mbm_file({kit::grey_pattern(40, 30, 8)})));
    struct failure_case {
        const char *name;
        std::vector<std::string> env;
        std::string output;
        const char *message;
    };
    const failure_case cases[] = {
        {"a write into a missing directory", {}, dir.file("missing/out.png"),
         "unable to open image"},
        {"a picture the library cannot build", {"MAGICK_WIDTH_LIMIT=8"}, dir.file("wide.png"),
         "width or height exceeds limit"},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        program_result r = run_tavdoc({"-T", "PNG", "-o", c.output, input}, "", c.env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err.rfind("Magick: ", 0), 0u) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << r.err;
        EXPECT_FALSE(file_exists(c.output));
    }
}

TEST(ImageWriter, WithoutOutputFileTheImageGoesToStandardOutputItself) {
    temporary_directory dir;
    std::string input = dir.file("picture.mbm");
    write_file(input, as_string(kit::mbm_file({kit::grey_pattern(9, 4, 8)})));
    program_result piped = run_tavdoc({"-T", "PNG", input}, "");
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out.substr(0, 4), "\x89PNG");

    // Appending redirections keep what the file held before.
    std::string appended = dir.file("appended");
    write_file(appended, "head");
    program_result r = run_program(
        {.path = TAVDOC_PATH, .arguments = {"-T", "PNG", input}, .output_path = appended});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(appended), "head" + piped.out);

    // Standard output on a full disk: the library's message, and status 1.
    r = run_program({.path = TAVDOC_PATH, .arguments = {"-T", "PNG", input}, .output_path = "/dev/full"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, testing::StartsWith("Magick: unable to write blob `-': No space left on device"));
    EXPECT_THAT(r.err, testing::EndsWith("Output format `PNG' not permitted for this file type\n"));
}

TEST(ImageWriter, HelpListsTheLibrarysWritableFormatsAfterTheTextTypes) {
    program_result r = run_tavdoc({"-h"}, "");
    ASSERT_EQ(r.exit_code, 0);
    size_t ascii = r.out.find("\n  ASCII          Plain text without much layout\n");
    size_t png = r.out.find("\n  PNG            Portable Network Graphics\n");
    size_t tiff = r.out.find("\n  TIFF           ");
    ASSERT_NE(ascii, std::string::npos);
    ASSERT_NE(png, std::string::npos);
    ASSERT_NE(tiff, std::string::npos);
    EXPECT_LT(ascii, png);
    EXPECT_LT(png, tiff);  // the library's order, sorted by name
}

TEST(ImageWriter, TextConversionsNeverLoadTheImageLibrary) {
    temporary_directory dir;
    std::string word = dir.file("letter.wrd");
    write_file(word, as_string(kit::word_file(kit::word_with({"Dear Ann"}))));
    std::string picture = dir.file("picture.mbm");
    write_file(picture, as_string(kit::mbm_file({kit::grey_pattern(3, 3, 8)})));
    struct load_case {
        std::vector<std::string> arguments;
        bool loads;
    };
    const load_case cases[] = {
        {{"-T", "ASCII", word}, false},
        {{"-T", "ascii", picture}, false},  // refused without the library too
        {{"-T", "PNG", picture}, true},
        {{"-T", "NOPE", word}, true},  // every type must be looked at
        {{"-h"}, true},
    };
    for (const load_case &c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[c.arguments.size() > 1 ? 1 : 0]);
        program_result r = run_tavdoc(c.arguments, "", {"LD_DEBUG=files"});
        EXPECT_EQ(r.err.find("libMagickCore") != std::string::npos, c.loads);
    }
}

TEST(ImageWriter, TheLargestPictureASmallFileMayHoldStaysWithinTheMemoryBound) {
    // Half a mebipixel from about a kilobyte of run-length data: the most
    // that the pixel budget allows so small a file. Written as one image and
    // as a coalesced sequence of two, each run's peak stays within 128 times
    // the file plus 64 MB.
    if (!peak_is_measured())
        GTEST_SKIP() << "an instrumented tavdoc's shadow memory is no measure of its own";
    temporary_directory dir;
    struct bound_case {
        const char *type;
        int pictures;
    };
    for (bound_case c : {bound_case{"PNG", 1}, {"GIF", 2}, {"TIFF", 2}}) {
        SCOPED_TRACE(c.type);
        const char *type = c.type;
        kit::picture_plan plan = kit::grey_pattern(1024, 512 / c.pictures, 1, true);
        plan.values.assign(plan.values.size(), 1);
        kit::bytes file = kit::mbm_file(std::vector<kit::picture_plan>(c.pictures, plan));
        program_result r = convert_file(dir, file, {"-T", type, "-o", dir.file("large")});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_LE(r.peak_kilobytes * 1024.0, 128.0 * file.size() + 64.0 * 1024 * 1024);
    }
}

namespace {

// Small files that once took gigabytes or minutes: a picture listed
// thousands of times, thousands of tiny pictures, a large picture then tiny
// ones, run-length data of mostly row padding, pictures over each other's
// data. Each converts, or is refused as the budgets say before anything is
// written, with its peak within 128 times the file plus 64 MB.
struct cost_outcome {
    int status;
    const char *message;  // in standard error
};
const cost_outcome converts{0, ""};
const cost_outcome too_large{1, "Pictures too large for the size of the file"};
const cost_outcome damaged{1, "Corrupted picture data!"};
const cost_outcome one_image_format{1, "Output format `PNG' not permitted for this file type\n"};

struct costly_shape {
    const char *name;  // of kit::costly_picture_files(true)
    cost_outcome tiff_and_gif;
    cost_outcome png;
};

// (A shape shown by its name, in the name of its test as well.)
void PrintTo(const costly_shape &c, std::ostream *out) { *out << c.name; }

// Converts the shapes to TIFF, GIF and PNG in dir (outputs named
// "<shape>.<TYPE>") and checks each outcome and peak.
void expect_costly_outcomes(const temporary_directory &dir, const std::vector<costly_shape> &shapes) {
    std::vector<conversion> batch;
    std::vector<cost_outcome> expected;
    std::vector<std::string> outputs;
    for (const costly_shape &c : shapes) {
        kit::bytes file = kit::costly_picture_file(c.name);
        for (const char *type : {"TIFF", "GIF", "PNG"}) {
            outputs.push_back(dir.file(std::string(c.name) + "." + type));
            batch.push_back({file, {"-T", type, "-o", outputs.back()}});
            expected.push_back(std::string(type) == "PNG" ? c.png : c.tiff_and_gif);
        }
    }
    std::vector<program_result> results = convert_files(dir, batch);
    for (size_t i = 0; i < batch.size(); i++) {
        SCOPED_TRACE(outputs[i]);
        const program_result &r = results[i];
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, expected[i].status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(expected[i].message));
        if (expected[i].status == 0) {
            EXPECT_TRUE(file_exists(outputs[i]));
        } else {
            EXPECT_FALSE(file_exists(outputs[i]));
            if (expected[i].message != one_image_format.message) {
                EXPECT_THAT(r.err, testing::EndsWith("Parse error\n"));
            }
        }
        if (peak_is_measured()) {
            EXPECT_LE(r.peak_kilobytes * 1024.0, 128.0 * batch[i].file.size() + 64.0 * 1024 * 1024);
        }
    }
}

}  // namespace

namespace {

const costly_shape refused_shapes[] = {
    {"repeated-10000.mbm", too_large, too_large},
    {"repeated-30000.mbm", too_large, too_large},
    {"repeated-100000.mbm", too_large, too_large},
    {"distinct-5000.mbm", too_large, too_large},
    {"padding-64k-16384.mbm", too_large, too_large},
    {"overlapping-20000.mbm", damaged, damaged},
    {"overlapping-1000-1m.mbm", damaged, damaged},
};

const costly_shape converting_shapes[] = {
    // Half a mebipixel then 99 tiny pictures fit the charges of TIFF and GIF.
    {"large-then-99-tiny.mbm", converts, one_image_format},
    {"smaller-large-then-99-tiny.mbm", converts, one_image_format},
    {"padding-1m-1000.mbm", converts, one_image_format},
};

std::string shape_name(const testing::TestParamInfo<costly_shape> &info) {
    return test_name_of(info.param.name);
}

// One test a shape: its three conversions take seconds each in an
// instrumented build, and on a busy machine several times that.
class CostlyPictureFilesAreRefused : public testing::TestWithParam<costly_shape> {};
class CostlyPictureFilesThatConvert : public testing::TestWithParam<costly_shape> {};

}  // namespace

TEST_P(CostlyPictureFilesAreRefused, WithinTheMemoryBound) {
    temporary_directory dir;
    expect_costly_outcomes(dir, {GetParam()});
}

TEST_P(CostlyPictureFilesThatConvert, StayWithinTheMemoryBound) {
    temporary_directory dir;
    const std::string name = GetParam().name;
    expect_costly_outcomes(dir, {GetParam()});
    // The frames are all there, each at its own size.
    if (name == "padding-1m-1000.mbm") {
        EXPECT_EQ(identify({dir.file(name + ".TIFF")}, "%w %h"), std::vector<std::string>(1000, "1 1"));
    } else {
        std::vector<std::string> sizes = identify({dir.file(name + ".GIF")}, "%w %h");
        ASSERT_EQ(sizes.size(), 100u);
        EXPECT_EQ(sizes[0], name == "large-then-99-tiny.mbm" ? "1024 512" : "1024 384");
        EXPECT_EQ(sizes[99], "1 1");
    }
}

INSTANTIATE_TEST_SUITE_P(ImageWriter, CostlyPictureFilesAreRefused, testing::ValuesIn(refused_shapes),
                         shape_name);
INSTANTIATE_TEST_SUITE_P(ImageWriter, CostlyPictureFilesThatConvert,
                         testing::ValuesIn(converting_shapes), shape_name);
