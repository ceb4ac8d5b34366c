// The Paint Data Section: one picture of a Series 5 file (MBM, Sketch or
// Clipart), grey or in colour, read into three planes of red, green and
// blue, and the Jumptable Section of offsets with which MBM and Clipart
// files point at their pictures.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"

enum paint_colours {
    PICTURE_GREY,      // grey levels
    PICTURE_PALETTE,   // indices into the 16- or 256-colour palette
    PICTURE_CHANNELS,  // red, green and blue of 4 to 8 bits each: colours without number
};

struct paint_data_section {
    uint32_t x_size;    // width in pixels
    uint32_t y_size;    // height in pixels
    float real_x_size;  // real width in centimetres
    float real_y_size;  // real height in centimetres
    // x_size * y_size values 0.0 to 1.0 each, row by row from the top: the
    // red, green and blue of every pixel. A grey picture's three planes hold
    // the same values, its grey levels (0.0 black, 1.0 white).
    float *red;
    float *green;
    float *blue;
    // What the pixels stood for; the planes of a colour picture may differ.
    enum paint_colours colours;
    // The planes belong to an earlier picture of the same file (a jumptable
    // entry listed again) and are released with that one.
    bool shares_planes;
};

enum paint_data_compression : uint32_t {
    COMPRESSION_NONE = 0,
    // Byte runs: pictures of up to 8 bits, for which any stored value above
    // 0 counts as this.
    COMPRESSION_RLE = 1,
    // Runs of pixels, each scheme for its own depth only.
    COMPRESSION_RLE_12 = 2,
    COMPRESSION_RLE_16 = 3,
    COMPRESSION_RLE_24 = 4,
    COMPRESSION_RLE_32U = 5,  // 32 bits, the fourth byte unused
    COMPRESSION_RLE_32A = 6,  // 32 bits with alpha
};

// A list of u32 absolute file offsets, in stored order.
using jumptable_section = list;

// clipart: 1 when the two extra header words of a clipart picture follow
// the compression word, 0 for MBM and Sketch pictures.
status_code read_paint_data_section(const buffer *b, int level, uint32_t offset,
                                    uint32_t *length, int clipart, paint_data_section **result);

status_code read_jumptable_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   jumptable_section **result);

// What the pictures of one file have cost so far, held to the file's two
// budgets below.
struct picture_costs {
    uint64_t pixels;   // the pixels of every picture listed, and its charge
    uint64_t decoded;  // the units decoded from pixel data, row padding included
};

// How many pixels the pictures of one file may have in all. A converted
// file may take at most 128 times its size plus 64 MB (picture_memory_bound).
// Of that, the converter with the image library loaded takes some 24 MB
// before any picture; every pixel listed then costs at least 20 bytes, grey
// or colour: 12 in the model (three float planes) and 8 in the library's
// image of it (16 bits for each of red, green, blue and alpha), and every picture listed at
// least picture_charge_in_pixels more for the image that the writer makes of
// it (some 20 KB of the library's, whatever its size). The pixel budget is
// what that least cost leaves room for; what a type's encoder takes on top
// the image writer charges for the type it writes.
constexpr uint64_t picture_charge_in_pixels = 1024;
constexpr uint64_t converter_base_bytes = uint64_t{24} << 20;
constexpr uint64_t least_bytes_per_pixel = 20;
uint64_t picture_memory_bound(uint64_t file_length);
uint64_t picture_pixel_budget(const buffer *b);

// How many units the pictures of one file may decode to in all: 64 per
// byte of the file, the most that run-length data can give (two bytes for
// a run of 128 bytes; the runs of pixels give fewer, as their units take 2
// to 4 bytes). A unit is a byte of plain data or byte runs, a pixel of the
// pixel runs. Only pictures that share their data pass it.
uint64_t picture_decoding_budget(const buffer *b);

// Charges one picture of the given pixels to the file's costs; warns and
// refuses (STATUS_BAD_DATA) when that passes the pixel budget.
status_code charge_picture(const buffer *b, int depth, uint32_t offset, picture_costs *costs,
                           uint64_t pixels);

// read_paint_data_section for one picture of a file whose pictures so far
// cost costs, to which this one is charged when it is read.
status_code read_paint_data_within(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   int clipart, picture_costs *costs,
                                   paint_data_section **result);

paint_data_section *new_empty_paint_data_section();
void free_paint_data_section(paint_data_section *picture);
void free_paint_data_contents(paint_data_section *picture);
// The element routine for lists of paint_data_section.
void free_paint_data_element(void *picture);
void free_jumptable_section(jumptable_section *table);
