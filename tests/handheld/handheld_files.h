// The handheld's files in the root folder: EPOC paths ("C:\Docs\A.txt",
// CP1252) resolved name by name, without regard to case, beneath the drive
// folder, never through a link and never to "." or ".."; the attributes
// (read-only from the owner's write permission, hidden/system/archive in the
// extended attribute user.psion.attributes) and times (local microseconds
// since EPOC's day 0) of what was found.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "handheld_state.h"

// EPOC error codes the double answers with.
enum epoc_error : int32_t {
    E_NONE = 0, E_NOT_FOUND = -1, E_GENERAL = -2, E_NOT_SUPPORTED = -5, E_ARGUMENT = -6,
    E_BAD_HANDLE = -8, E_EXISTS = -11, E_PATH_NOT_FOUND = -12, E_IN_USE = -14, E_NOT_READY = -18,
    E_ACCESS_DENIED = -21, E_EOF = -25, E_DISK_FULL = -26, E_BAD_NAME = -28
};

enum epoc_attribute : uint32_t {
    A_READ_ONLY = 0x01, A_HIDDEN = 0x02, A_SYSTEM = 0x04, A_DIRECTORY = 0x10, A_ARCHIVE = 0x20
};

struct psion_path {
    int drive = -1;                  // 0 = A
    std::vector<std::string> parts;  // CP1252 names; the last may be empty (a folder name ending in '\')
};

// Parses a full path, or one without a drive, taken from session_path.
int32_t parse_psion_path(const std::string &wire, const std::string &session_path, psion_path *path,
                         bool allow_wildcards = false);

// What a path names: its folder (opened) and its name there.
struct found_entry {
    int folder_fd = -1;        // the folder that holds it (or the drive folder itself)
    std::string disk_name;     // UTF-8 name in folder_fd; empty: the folder itself
    bool exists = false;
    struct stat info {};
    found_entry() = default;
    found_entry(const found_entry &) = delete;
    found_entry &operator=(const found_entry &) = delete;
    ~found_entry();
    // "/proc/self/fd/N/name", to reach the entry without following links.
    std::string proc_path() const;
};

// Resolves the path's folders (each must exist: E_PATH_NOT_FOUND) and looks
// up the last name (which need not exist). A last part that is empty names
// the folder itself. Links anywhere: E_ACCESS_DENIED.
int32_t find_entry(const handheld_state *state, const psion_path &path, found_entry *entry);
// The drive folder of drive 0..25, opened; -1 when there is none.
int open_drive(const handheld_state *state, int drive);
// The entries of an opened folder: UTF-8 disk names, their CP1252 names and
// stat, sorted by CP1252 name; links, special files and names with no
// CP1252 form are left out.
struct folder_entry {
    std::string disk_name, wire_name;
    struct stat info;
};
std::vector<folder_entry> list_folder(int folder_fd);

uint32_t read_attributes(const found_entry &entry);
uint32_t attributes_of(int folder_fd, const std::string &disk_name, const struct stat &info);
int32_t write_attributes(const found_entry &entry, uint32_t attributes);
uint64_t wire_time(const handheld_state *state, const struct stat &info);
int32_t set_wire_time(const handheld_state *state, const found_entry &entry, uint64_t time);
// EPOC wildcard match (* and ?), without regard to case; "*.*" matches names without a dot.
bool wildcard_match(const std::string &pattern, const std::string &name);
int32_t epoc_error_of_errno(int error);
