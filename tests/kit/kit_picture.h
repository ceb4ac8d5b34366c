// The test kit for pictures: Paint Data Sections of every depth, plain or
// run-length coded, and whole MBM, Clipart and Sketch files built from
// descriptions whose defaults make a small valid file.
//
// API (namespace kit, on top of kit.h):
//   picture_plan                  one picture: size, bits per pixel, colour word, the
//                                 pixel values (0 to 2^bits - 1, row by row), coding,
//                                 line length, real size; stored header words can be
//                                 overridden
//   grey_pattern(w, h, bits)      a plan whose values run through every level of the depth
//   grey_of(value, bits)          the grey a pixel value stands for (value / (2^bits - 1))
//   colour_pattern(w, h, bits, colour)   a colour plan (4 or 8 bits: palette indices;
//                                 12, 16, 24, 32: packed channels) of many colours
//   colour_of(plan, value)        the 8-bit red, green, blue a value stands for, grey or
//                                 colour (the palettes as the handheld's tables list them)
//   bytes_per_pixel(bits)         2 to 4 for 12 to 32 bits, 0 for up to 8
//   run_scheme(bits, colour)      the compression word of the depth's run-length scheme
//   pixel_rows(plan)              the unpacked data: rows of line_length bytes, the
//                                 first pixel of a byte in its lowest bits, pixels of
//                                 2 to 4 bytes low byte first
//   run_length(data)              data coded in byte runs (repeats of 2 or more, else
//                                 literals); pixel_runs(data, scheme) in pixel runs
//   paint_data_section(plan, clipart)   the stored section (clipart: the two extra words)
//   mbm_file(plans), clipart_file(plans)   files with a jumptable of their pictures;
//   mbm_file(plans, entries)      one whose jumptable lists them by index, in any order
//   sketch_plan, sketch_file(plan)   a Sketch file: form, picture, magnifications, cuts;
//                                 sections left out or table entries of your own
//   picture_seed_files()          the fuzzer's seeds of the picture readers
//   costly_picture_files(full)    small files that would cost a careless converter far
//                                 more than their size (repeats, many tiny pictures, a
//                                 large picture then tiny ones, run-length data that decode
//                                 to far more than they take, pictures over each other's
//                                 data); full: at the sizes that once took gigabytes or
//                                 minutes, else small ones for seeds;
//                                 costly_picture_file(name) one of the full ones alone
//   icon_picture, line_drawing    realistic pictures: icons that differ, a drawing of lines
//   realistic_picture_files()     icon files, screens, drawings and sketches as a handheld
//                                 keeps them; realistic_picture_file(name) one alone
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"

namespace kit {

constexpr uint32_t section_sketch = 0x1000007D;
constexpr uint32_t section_clipart = 0x10000040;

struct picture_plan {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t bits = 8;
    uint32_t colour = 0;           // the stored colour word: 0 grey, 1 colour, 2 and 3 alpha
    std::vector<uint32_t> values;  // width * height pixel values; missing ones are 0
    bool rle = false;
    uint32_t line_length = 0;  // 0: the shortest row that holds the pixels
    double real_width = 1.0;   // centimetres
    double real_height = 1.0;
    // Stored header words other than the ones the data give.
    std::optional<uint32_t> size;         // S
    std::optional<uint32_t> data_offset;  // D (the data then start there)
    std::optional<uint32_t> compression;
    std::optional<uint32_t> stored_bits;
    bytes data;  // when not empty: the stored pixel data as they stand
};

picture_plan grey_pattern(uint32_t width, uint32_t height, uint32_t bits, bool rle = false);
float grey_of(uint32_t value, uint32_t bits);

struct rgb {
    uint8_t red, green, blue;
    bool operator==(const rgb &) const = default;
};

picture_plan colour_pattern(uint32_t width, uint32_t height, uint32_t bits, uint32_t colour = 1,
                            bool rle = false);
rgb colour_of(const picture_plan &plan, uint32_t value);
uint32_t bytes_per_pixel(uint32_t bits);
uint32_t run_scheme(uint32_t bits, uint32_t colour);

bytes pixel_rows(const picture_plan &plan);
bytes run_length(const bytes &data);
// Decoded rows coded in the pixel runs of a scheme (2: 12-bit words; 3, 4,
// 5, 6: a signed marker and units of 2, 3, 3 (of 4 decoded) or 4 bytes).
bytes pixel_runs(const bytes &data, uint32_t scheme);
bytes paint_data_section(const picture_plan &plan, bool clipart = false);

bytes mbm_file(const std::vector<picture_plan> &pictures);
// The pictures laid out in order, the jumptable listing them by index (any
// order, repeats, or none).
bytes mbm_file(const std::vector<picture_plan> &pictures, const std::vector<int> &entries);
bytes clipart_file(const std::vector<picture_plan> &pictures);

struct sketch_plan {
    picture_plan picture;
    uint16_t form_width = 320;
    uint16_t form_height = 200;
    uint16_t offset_x = 0;
    uint16_t offset_y = 0;
    uint16_t hor_magnification = 1000;  // stored: times 1000
    uint16_t ver_magnification = 1000;
    uint32_t cuts[4] = {0, 0, 0, 0};  // left, right, top, bottom as stored
    std::string application = "Paint.app";
    bool with_sketch_section = true;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // more section table entries
};

bytes sketch_file(const sketch_plan &plan);

std::vector<std::pair<std::string, bytes>> picture_seed_files();

// A 1 x 1 picture of 8 bits, coded as runs of 128 bytes: run_bytes of data
// decode to 64 times as many, all but the first of them row padding.
picture_plan padded_picture(uint32_t run_bytes);
// An MBM file of count pictures of 1 x 1 whose data reach to the end of the
// file, each lying in the data of the one before: literal runs step over
// the headers behind, then run_bytes of runs of 128 follow. Every picture
// is sound, but each decodes nearly all of the file.
bytes overlapping_mbm_file(uint32_t count, uint32_t run_bytes);
std::vector<std::pair<std::string, bytes>> costly_picture_files(bool full);
// One file of costly_picture_files(true), made alone (std::out_of_range: none of that name).
bytes costly_picture_file(const std::string &name);

// An icon of its own: a frame and a figure that differ from icon to icon.
picture_plan icon_picture(uint32_t index, uint32_t width, uint32_t height, uint32_t bits,
                          bool rle = false);
// A white picture with a few black lines across it, as a sketch holds.
picture_plan line_drawing(uint32_t width, uint32_t height, uint32_t bits, bool rle = true);
// A colour icon of its own: 8-bit palette indices, some hundred colours
// that differ from icon to icon.
picture_plan colour_icon(uint32_t index, uint32_t width, uint32_t height, bool rle = false);
// A photograph as a 24-bit picture: smooth gradients with noise over them,
// nearly every pixel a colour of its own; plain, as runs would not shrink it.
picture_plan photo_picture(uint32_t width, uint32_t height);
// A 24-bit picture of runs of 128 pixels, each run a colour of its own: the
// most colours for the fewest bytes that the pixel runs can give.
picture_plan colour_runs_picture(uint32_t width, uint32_t height);
// Picture files as a handheld keeps them (icon files, screens, drawings,
// sketches, in grey and in colour), each of which converts in every type that can hold it, and the
// files of many pictures that find the types that hold only a fixed number,
// and a picture wider and one taller than 16 bits can say.
std::vector<std::pair<std::string, bytes>> realistic_picture_files();
// One file of realistic_picture_files(), made alone (std::out_of_range: none of that name).
bytes realistic_picture_file(const std::string &name);

}  // namespace kit
