// What writing pictures in each image type costs the converter, as the
// image benchmark (tests/bench/image_type_bench.cpp) measured it, what each
// type can hold, and the check that holds a file's pictures to both before
// the writer builds anything: to the bound of the file's size, 128 times
// the file plus 64 MB and 30 seconds. The parser has already held the
// pictures to the least that any type costs; a type's encoder may take far
// more than its pixels (a PostScript preview, an AV1 encoder), and some
// types hold only so many pictures or pictures only so wide and tall. (Most
// of those the library refuses itself: 256 pixels for icons, and every type
// past the 16,000 of its security policy.)
#pragma once

#include <cstdint>

struct image_type_cost {
    const char *name;                // the type; none in the last row, which holds for every other
    uint32_t bytes_per_pixel;        // for every pixel listed, the model's and the library's included
    uint32_t kilobytes_per_picture;  // for every picture listed, besides its pixels
    uint32_t kilobytes_base;         // once, beyond the converter's own base
    uint32_t microseconds_per_picture;
    uint32_t nanoseconds_per_pixel;
    // For every pixel of a picture of colour channels, in place of
    // bytes_per_pixel where it is more: the types that map such colours to
    // a palette of their own keep a tree of the colours and the errors they
    // spread. (Palette and grey pictures have 256 colours at most, which
    // every type's palette holds.)
    uint32_t bytes_per_channel_pixel = 0;
    // Likewise, in place of nanoseconds_per_pixel where it is more: the
    // types that write a line of text for every pixel take longer over a
    // colour of its own than over a grey.
    uint32_t nanoseconds_per_channel_pixel = 0;
};

enum image_type_reach {
    TYPE_HOLDS_WHAT_FITS,  // no limit of its own
    TYPE_HOLDS_AT_MOST,    // most_pictures pictures
    TYPE_NEEDS_EXTENSION,  // writes in the format that the output name's extension names
    TYPE_CANNOT_WRITE,     // cannot write here at all
};

struct image_type_limit {
    const char *name;  // the type; none in the last row
    image_type_reach reach;
    uint32_t most_pictures;
    uint32_t most_side;  // pixels wide or tall that a picture may have; 0: no limit of its own
};

// The rows of a type (its name upper-cased, as the writer receives it).
const image_type_cost &find_image_type_cost(const char *type_name);
const image_type_limit &find_image_type_limit(const char *type_name);

// What a file asks the writer to make: every picture listed, a repeated
// one as often as it is listed, for each becomes an image of its own.
struct picture_load {
    uint64_t pictures;
    uint64_t pixels;
    uint32_t longest_side = 0;      // the greatest width or height of a picture
    uint64_t channel_pixels = 0;    // of the pixels, those of pictures of colour channels
};

// What writing the load in the type is charged, in bytes and seconds.
uint64_t charged_bytes(const image_type_cost &cost, const picture_load &load);
double charged_seconds(const image_type_cost &cost, const picture_load &load);

enum image_cost_verdict {
    IMAGE_COST_FITS,
    IMAGE_COST_NOT_HELD,   // more pictures or larger ones than the type holds, or none at all
    IMAGE_COST_TOO_LARGE,  // the type would pass the file's bound
};

// The verdict on writing the load in the type for a file of the given
// length, whose output name has (or has not) an extension that names a
// writable format; a load too large is reported ("Pictures too large for
// the size of the file") with what it would cost.
image_cost_verdict check_image_cost(const char *type_name, const picture_load &load,
                                    uint64_t file_length, bool writable_extension);

// The seconds of processor time that a conversion may take (the run's
// limit, image_limits.h), and the limit of the charge below them: room for
// a processor slower than the benchmark's.
constexpr uint64_t conversion_seconds = 30;
constexpr double charged_seconds_limit = 20;
