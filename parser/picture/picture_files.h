// The records of the three picture files (MBM, Clipart, Sketch) with their
// readers, constructors and release routines. Every picture is a Paint Data
// Section; MBM and Clipart files reach theirs through a jumptable.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "picture/paint_data_section.h"
#include "common/status.h"

struct mbm_file {
    list *pictures;  // of paint_data_section, by value, in jumptable order
};

struct clipart_section {
    paint_data_section *picture;
    // The picture belongs to an earlier section of the same file (a
    // jumptable entry listed again) and is released with that one.
    bool shares_picture;
};

struct clipart_file {
    list *sections;  // of clipart_section, by value, in jumptable order
};

struct sketch_section {
    uint16_t form_hor_size;
    uint16_t form_ver_size;
    uint16_t picture_hor_offset;
    uint16_t picture_ver_offset;
    uint16_t displayed_hor_size;  // the picture's x_size, cut to 16 bits
    uint16_t displayed_ver_size;  // the picture's y_size, cut to 16 bits
    float hor_magnification;      // stored value / 1000
    float ver_magnification;
    float left_cut;    // stored cut * 6 / displayed_hor_size (0 when that size is 0)
    float right_cut;
    float top_cut;     // stored cut * 6 / displayed_ver_size (0 when that size is 0)
    float bottom_cut;
    paint_data_section *picture;
};

struct sketch_file {
    sketch_section *sketch;
};

// File readers: offset is where the body behind the header begins (16 for
// MBM and Sketch files, 4 for Clipart files).
status_code read_mbm_file(const buffer *b, int level, uint32_t offset, mbm_file **result);
status_code read_clipart_file(const buffer *b, int level, uint32_t offset, clipart_file **result);
status_code read_sketch_file(const buffer *b, int level, uint32_t offset, sketch_file **result);

status_code read_sketch_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                sketch_section **result);

mbm_file *new_empty_mbm_file();
clipart_file *new_empty_clipart_file();
sketch_file *new_empty_sketch_file();
sketch_section *new_empty_sketch_section();
list *new_empty_mbm_picture_list();
list *new_empty_clipart_section_list();

void free_mbm_file(mbm_file *file);
void free_mbm_picture_list(list *pictures);
void free_clipart_file(clipart_file *file);
void free_clipart_section(clipart_section *section);
void free_clipart_section_contents(clipart_section *section);
void free_clipart_section_list(list *sections);
void free_sketch_file(sketch_file *file);
void free_sketch_section(sketch_section *section);
