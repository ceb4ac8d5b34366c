// Listings and the current directory of the emulated handheld: a
// directory's entries matching a pattern, the drives, and the directory that
// relative handheld paths start from. A directory is read through a
// descriptor opened beneath its drive, and each entry is opened beneath the
// drive too: an entry that is a link leading out of the drive, or no regular
// file or folder, is not listed. Within a walk (link_begin_walk) no folder is
// listed twice, nor given twice as an entry.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <set>
#include <vector>

#include "link_emulator.h"
#include "os_errors.h"

namespace {

// The folders listed since link_begin_walk, and the folders that its
// listings gave as entries, by device and inode.
bool walking = false;
std::set<std::pair<dev_t, ino_t>> walked_folders;
std::set<std::pair<dev_t, ino_t>> listed_folders;

// False when a walk runs and listed the folder that fd holds already: a
// walk costs what the drive holds, not the number of paths through it.
bool enter_walk_folder(int fd) {
    struct stat status {};
    if (!walking || fstat(fd, &status) != 0) {
        return true;
    }
    return walked_folders.insert({status.st_dev, status.st_ino}).second;
}

// False when a walk runs and the folder of the status given was listed, or
// given as an entry, already: a second path to a folder is then no entry at
// all, so that the walk neither refuses it nor makes a PC folder for it.
bool first_path_to_folder(const struct stat &status) {
    if (!walking || !S_ISDIR(status.st_mode)) {
        return true;
    }
    std::pair<dev_t, ino_t> folder{status.st_dev, status.st_ino};
    return walked_folders.count(folder) == 0 && listed_folders.insert(folder).second;
}

void release_listing() {
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
}

// Appends one entry to the growing listing; false when memory ran out.
bool add_entry(std::vector<dir_entry> &entries, const std::string &name, const struct stat &status,
               int32_t attributes) {
    dir_entry entry{};
    copy_text(entry.name, sizeof entry.name, utf8_to_psion(name));
    entry.mtime = status.st_mtime;
    entry.attributes = attributes;
    entry.size = S_ISDIR(status.st_mode) ? 0 : clamp_to_int32(status.st_size);
    entries.push_back(entry);
    return true;
}

int32_t list_drives(std::vector<dir_entry> &entries) {
    DIR *listing = opendir(handheld.root.c_str());
    if (listing == nullptr) {
        return current_errors().not_ready;
    }
    while (dirent *item = readdir(listing)) {
        std::string name = item->d_name;
        if (name.size() != 1 || !isalpha(static_cast<unsigned char>(name[0]))) {
            continue;
        }
        resolved_path drive;
        std::string path = std::string(1, static_cast<char>(toupper(static_cast<unsigned char>(name[0])))) + ":\\";
        struct stat status {};
        if (resolve_psion_path(path, false, &drive) != 0 || fstat(drive.drive.fd, &status) != 0) {
            continue;
        }
        add_entry(entries, path.substr(0, 2), status, PSION_ATTR_DIRECTORY);
    }
    closedir(listing);
    return 0;
}

int32_t list_directory(const std::string &path, std::vector<dir_entry> &entries) {
    resolved_path directory;
    std::string pattern;
    int32_t error = resolve_psion_pattern(path, &directory, &pattern);
    if (error != 0) {
        return error;
    }
    if (pattern.empty()) {
        pattern.assign(1, '*');
    }
    owned_descriptor readable;
    DIR *listing = nullptr;
    if (open_beneath(directory.drive.fd, directory.relative, O_RDONLY | O_DIRECTORY, &readable) == 0) {
        listing = fdopendir(readable.fd);
    }
    if (listing == nullptr) {
        return current_errors().path_not_found;
    }
    readable.fd = -1;  // the listing owns it now
    if (!enter_walk_folder(dirfd(listing))) {
        closedir(listing);
        return current_errors().access_denied;
    }
    std::string prefix = directory.relative.empty() ? "" : directory.relative + "/";
    // Taken in name order, so that of two paths to a folder the same one is
    // listed whatever order the PC's folder keeps.
    std::vector<std::string> names;
    while (dirent *item = readdir(listing)) {
        std::string name = item->d_name;
        if (name != "." && name != ".." && match_psion_pattern(name, pattern)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        owned_descriptor entry;
        struct stat status {};
        if (open_beneath(directory.drive.fd, prefix + name, O_PATH, &entry) != 0 || fstat(entry.fd, &status) != 0 ||
            (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) || !first_path_to_folder(status)) {
            continue;
        }
        add_entry(entries, name, status, read_psion_attributes(entry.fd));
    }
    closedir(listing);
    return 0;
}

}  // namespace

int emulated_list_dir(const char *pattern) {
    release_listing();
    int result = 0;
    if (file_call_refused("link_list_dir", &result)) {
        return result;
    }
    if (pattern == nullptr) {
        return report_file_error(current_errors().bad_name);
    }
    std::vector<dir_entry> entries;
    std::string path = psion_to_utf8(pattern);
    int32_t error = path == link_drive_list_path ? list_drives(entries) : list_directory(path, entries);
    if (error != 0) {
        return report_file_error(error);
    }
    return hand_out_listing(entries);
}

void emulated_begin_walk(void) {
    walking = true;
    walked_folders.clear();
    listed_folders.clear();
}

void emulated_end_walk(void) {
    walking = false;
    walked_folders.clear();
    listed_folders.clear();
}

int emulated_set_dir(const char *path) {
    int result = 0;
    if (file_call_refused("link_set_dir", &result)) {
        return result;
    }
    resolved_path directory;
    if (int32_t error = resolve_sent_path(path, false, &directory); error != 0) {
        return report_file_error(error == current_errors().not_found ? current_errors().path_not_found : error);
    }
    if (!directory.is_directory) {
        return report_file_error(current_errors().path_not_found);
    }
    std::string current = directory.psion;
    if (current.back() != '\\') {
        current += "\\";
    }
    // The programs hold the directory in a path buffer; one that would be cut
    // there would name another directory.
    if (utf8_to_psion(current).size() >= LINK_PATH_SIZE) {
        return report_file_error(current_errors().bad_name);
    }
    handheld.current_dir = current;
    return 0;
}

int emulated_get_dir(char *buffer) {
    int result = 0;
    if (file_call_refused("link_get_dir", &result)) {
        return result;
    }
    if (buffer == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    copy_text(buffer, LINK_PATH_SIZE, utf8_to_psion(handheld.current_dir));
    return 0;
}
