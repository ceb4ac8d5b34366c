// The bounds of one image write. The library's own resource limits (memory,
// map, disk, list length, one thread) are set from the file's budget, and
// the run's processor time is held to the conversion's seconds: a backstop
// behind the charges of image_costs.h, so that no encoder runs or grows
// without end, counted by the work done rather than the clock (the
// library's time limit, the clock's, is left as its configuration sets it),
// so that a busy machine refuses nothing a quiet one converts. And the
// output is guarded: a write that fails, by the library's word, by a fatal
// error that would end the program on the spot, by the processor time
// passed, or by leaving the named file missing, replaced or empty, leaves
// nothing under the name.
#pragma once

#include <cstdint>
#include <cstdio>

#include "image_costs.h"
#include "image_library.h"

// Sets the library's limits for writing the load for a file of the given
// length.
void set_image_limits(const image_library *magick, const picture_load &load,
                      uint64_t file_length);

// Installs the writer's error handlers (once): each reports as the
// library's own would, an error is noted for image_error_reported, and a
// fatal one removes the guarded output and ends the run as a refusal
// ("Output format `TYPE' not permitted for this file type", status 1).
// Limits the run to conversion_seconds of processor time, past which it
// ends the same way ("Magick: time limit exceeded (processor time).").
void guard_image_errors(const image_library *magick, const char *type_name);

// Guards the output file that the writer opened on path: from now on a
// fatal error removes it.
void guard_image_output(const char *path, FILE *file);

// Whether the write failed although the library returned success: the
// guarded regular file is no longer the one under the name (a delegate that
// failed leaves its temporary there, or nothing) or is empty.
bool image_write_failed();

// Whether an error of the library has been reported since the guard began.
bool image_error_reported();

// Ends the guard; after a failure, removes what lies under the name when
// that is a regular file (the one opened, or one the library put there).
void release_image_output(bool failed);
