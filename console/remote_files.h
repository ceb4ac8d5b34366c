// The wrappers through which every command reaches the handheld's files: each
// converts its handheld paths to the handheld's code page in a private copy,
// clears the file channel's error before each attempt and repeats the call
// while the library answers LINK_ERROR_RETRY, at most five attempts in all.
#pragma once

#include <cstdint>

#include "tavlnk.h"

constexpr int REMOTE_ATTEMPTS = 5;

int put_psion_file(const char *pc_path, const char *psion_path);
int get_psion_file(const char *psion_path, const char *pc_path);
int set_psion_file_time(const char *path, int64_t mtime);
int set_psion_attributes(const char *path, int32_t set_mask, int32_t clear_mask);
int query_psion_volume(const char *drive, volume_info *info);
int stat_psion_file(const char *path, file_info *info);
int remove_psion_dir(const char *path);
int rename_psion_file(const char *old_path, const char *new_path);
int make_psion_dir(const char *path);
int delete_psion_file(const char *path);
// buffer holds at least LINK_PATH_SIZE bytes.
int get_psion_dir(char *buffer);
int set_psion_dir(const char *path);
int list_psion_dir(const char *pattern);
// False when the name of entry index of the last listing could not be
// converted to the PC's code page whole (it holds a "?" in place of what was
// lost, so it names no file on either side).
bool listing_name_exact(int32_t index);
// The one check of a name from the last listing before any command acts on
// it: 0 when entry index holds one plain name, whole and unchanged by its
// conversion; else ERROR_NOT_PLAIN_NAME (a "\\", a drive, "..": it would
// name another place) or LINK_ERROR_NOT_CONVERTED. Such an entry is refused
// with that code and the command goes on with the next.
int listed_name_code(int32_t index);

// A handheld path that the handheld's code page cannot hold is refused with
// LINK_ERROR_NOT_CONVERTED; one that does not fit with ERROR_PATH_TOO_LONG
// (paths.h). Neither reaches the link library.
