// Joining a file name to a current directory, the one rule by which every
// command turns a name into a full path (handheld side with psion_dir and
// "\\", PC side with local_dir and "/"), and the checks of the names that
// cross from one side to the other.
#pragma once

#include <cstddef>

#include "console_state.h"
#include "os_errors.h"

// Result code of a path that does not fit its buffer (the system's "file name
// exceeds range"). A cut path could name a different file, so such a path is
// refused, never shortened.
constexpr int ERROR_PATH_TOO_LONG = OS_ERROR_FILENAME_EXCEEDS_RANGE;
// Result code of a name from one side that is no plain name on the other
// (the system's "name not valid").
constexpr int ERROR_NOT_PLAIN_NAME = OS_ERROR_INVALID_NAME;

// Writes the full path of name relative to dir into out and returns out. A
// name with a drive ("D:X") stands alone; otherwise one backslash joins them
// unless dir already ends with one. Returns none (out left empty) when the
// result does not fit out_size bytes.
char *join_path(char *out, const char *dir, const char *name, size_t out_size = PATH_BUFFER_SIZE);

// Appends tail to the path in out; 0, or ERROR_PATH_TOO_LONG (out unchanged).
int append_to_path(char *out, const char *tail, size_t out_size = PATH_BUFFER_SIZE);

// Copies text into out; 0, or ERROR_PATH_TOO_LONG (out left empty).
int copy_path(char *out, const char *text, size_t out_size = PATH_BUFFER_SIZE);

// The PC side of join_path: a name that begins with "/" stands alone;
// otherwise one "/" joins it to dir unless dir already ends with one.
// Returns none (out left empty) when the result does not fit, and for a
// name that does not stand alone when dir is empty (no readable PC folder).
char *join_local_path(char *out, const char *dir, const char *name, size_t out_size = LOCAL_DIR_SIZE);

// Where the name part of a handheld path begins: behind its last backslash,
// else behind a drive ("C:NAME"), else at its start.
size_t name_part_offset(const char *path);
// Where the name part of a PC path begins: behind its last "/", else at its start.
size_t local_name_part_offset(const char *path);

// True when name can stand as one file name on either side: not empty, not
// "." or "..", without "/", "\\" or a drive prefix ("C:"). A name from one
// side that is not plain would name another place on the other.
bool is_plain_name(const char *name);
