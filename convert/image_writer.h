// The image output types: one registry record per format that the image
// library can write, all sharing one writer, which builds library images
// from the pictures of MBM, Clipart and Sketch files and lets the library
// write them in the requested format.
#pragma once

#include "common/list.h"
#include "psion_file.h"
#include "common/status.h"

// Appends {name, description, write_image} for every format the library
// can write, in the library's order (sorted by name). Loading the library's
// format registry is costly, so this runs only when a type or the list of
// types is asked for that the text writers cannot answer.
status_code register_image_formats(list *formats);

// The writer of every image type: MBM, Clipart and Sketch files; -1 for any
// other file type (before anything is opened), for a refusal (no pictures,
// several pictures for a format of one image, a type the library does not
// know, a name too long) and for a picture the library failed to build or
// write, or an output file that could not be opened or written, which a
// message of the library's kind ("Magick: ...") on standard error reports
// first. Pictures of one size are written as a coalesced sequence would be;
// pictures of different sizes keep their own sizes. The output file is the
// one named, whatever signs its name holds.
int write_image(const char *output_name, const psion_file *file, const char *type_name);
