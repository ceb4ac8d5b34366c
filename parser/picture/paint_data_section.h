// The Paint Data Section: one greyscale picture of a Series 5 file (MBM,
// Sketch or Clipart), read into three equal planes of grey values, and the
// Jumptable Section of offsets with which MBM and Clipart files point at
// their pictures.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"

struct paint_data_section {
    uint32_t x_size;    // width in pixels
    uint32_t y_size;    // height in pixels
    float real_x_size;  // real width in centimetres
    float real_y_size;  // real height in centimetres
    // x_size * y_size grey values 0.0 (black) to 1.0 (white) each, row by
    // row from the top; the three planes hold the same values.
    float *red;
    float *green;
    float *blue;
};

enum paint_data_compression : uint32_t {
    COMPRESSION_NONE = 0,
    COMPRESSION_RLE = 1,  // any other stored value counts as this
};

// A list of u32 absolute file offsets, in stored order.
using jumptable_section = list;

// clipart: 1 when the two extra header words of a clipart picture follow
// the compression word, 0 for MBM and Sketch pictures.
status_code read_paint_data_section(const buffer *b, int level, uint32_t offset,
                                    uint32_t *length, int clipart, paint_data_section **result);

status_code read_jumptable_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   jumptable_section **result);

// How many pixels the pictures of one file may have in all: three per byte
// of the file, plus half a mebipixel (over three Series 5 screens) for small
// run-length files. Every pixel costs the model twelve bytes and the image
// writer about as much again, so a small file never makes the converter
// allocate far beyond its size (at most 128 times it, plus 64 MB).
uint64_t picture_pixel_budget(const buffer *b);

// Warns and refuses (STATUS_BAD_DATA) when the pixels of a file's pictures
// so far exceed the budget; STATUS_OK otherwise.
status_code check_picture_budget(const buffer *b, int depth, uint32_t offset, uint64_t pixels);

paint_data_section *new_empty_paint_data_section();
void free_paint_data_section(paint_data_section *picture);
void free_paint_data_contents(paint_data_section *picture);
// The element routine for lists of paint_data_section.
void free_paint_data_element(void *picture);
void free_jumptable_section(jumptable_section *table);
