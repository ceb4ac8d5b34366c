// Handheld paths in the emulated handheld: "C:\\DOCS\\A.TXT" names the file
// DOCS/A.TXT in the root's drive directory C. Names are matched without
// regard to case; "..", ".", "/" are refused, and every name is opened
// beneath the drive directory (link_beneath.cpp), so that a symbolic link is
// followed only while it stays inside its drive and does not lead back into a
// folder the path has passed; only regular files and folders are served. The
// calls then work on the descriptors that the resolution opened. Also the handheld attributes that the emulated handheld
// keeps for each file: read-only as the owner's write permission, hidden,
// system and archive in the extended attribute "user.psion.attributes".
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "link_emulator.h"
#include "local_files.h"

namespace {

constexpr char ATTRIBUTE_NAME[] = "user.psion.attributes";

bool valid_name(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The entry of the directory that fd holds open whose name matches name
// (exactly, else without regard to case); empty when none.
std::string find_entry(int directory, const std::string &name) {
    struct stat info {};
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return name;
    }
    int readable = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = readable < 0 ? nullptr : fdopendir(readable);
    if (listing == nullptr) {
        if (readable >= 0) {
            close(readable);
        }
        return "";
    }
    std::string found;
    while (dirent *entry = readdir(listing)) {
        if (same_name(entry->d_name, name) && strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// The handheld error for a name that was listed but could not be opened
// beneath its drive: a link leading out of the drive, or one that leads
// nowhere, is refused; a folder on the way that is none is no path.
int32_t open_error(int error, bool last) {
    const family_errors &errors = current_errors();
    if (error == ENOTDIR && !last) {
        return errors.path_not_found;
    }
    return errors.access_denied;
}

}  // namespace

namespace {

// The drive letter of a handheld path and the names below the drive's root:
// an absolute path, one from the drive's root, or one relative to the
// current directory. Returns 0 or the handheld's bad name.
int32_t split_psion_path(const std::string &path, char *drive, std::vector<std::string> *names) {
    const family_errors &errors = current_errors();
    if (path.find('/') != std::string::npos || path.find('\0') != std::string::npos) {
        return errors.bad_name;
    }
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':' && isalpha(static_cast<unsigned char>(rest[0]))) {
        *drive = static_cast<char>(toupper(static_cast<unsigned char>(rest[0])));
        rest = rest.substr(2);
    } else {
        std::string current = handheld.current_dir.empty() ? "C:\\" : handheld.current_dir;
        *drive = current[0];
        if (rest.empty() || rest[0] != '\\') {
            rest = current.substr(2) + rest;
        }
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        std::string name = rest.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        if (!valid_name(name)) {
            return errors.bad_name;
        }
        names->push_back(name);
    }
    return 0;
}

// Opens the drive's directory, a real directory of the root itself (never a
// link), into resolved->drive, with its status. Returns 0 or not ready.
int32_t open_drive(char drive, resolved_path *resolved, struct stat *info) {
    owned_descriptor root(open(handheld.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string drive_name = root.fd < 0 ? "" : find_entry(root.fd, std::string(1, drive));
    if (!drive_name.empty()) {
        resolved->drive = owned_descriptor(openat(root.fd, drive_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    if (resolved->drive.fd < 0 || fstat(resolved->drive.fd, info) != 0 || !S_ISDIR(info->st_mode)) {
        return current_errors().not_ready;
    }
    resolved->psion = std::string(1, drive) + ":\\";
    return 0;
}

// Walks the names from the drive opened in resolved, each opened beneath it.
// drive_info is the drive's status. Returns 0 or a handheld error.
int32_t walk_names(const std::vector<std::string> &names, bool allow_missing, const struct stat &drive_info,
                   resolved_path *resolved) {
    const family_errors &errors = current_errors();
    struct stat info = drive_info;
    // The folders the path has passed, by device and inode: a link back into
    // one of them would make the handheld's tree endless, so such a path is
    // refused like a link that leaves the drive.
    std::vector<std::pair<dev_t, ino_t>> passed = {{info.st_dev, info.st_ino}};
    owned_descriptor directory(fcntl(resolved->drive.fd, F_DUPFD_CLOEXEC, 0));
    owned_descriptor object(fcntl(resolved->drive.fd, F_DUPFD_CLOEXEC, 0));
    for (size_t index = 0; index < names.size(); index++) {
        bool last = index + 1 == names.size();
        std::string found = find_entry(directory.fd, names[index]);
        std::string relative = resolved->relative + (index == 0 ? "" : "/");
        if (found.empty()) {
            if (!last) {
                return errors.path_not_found;
            }
            if (!allow_missing) {
                return errors.not_found;
            }
            resolved->relative = relative + names[index];
            resolved->name = names[index];
            resolved->psion += names[index];
            resolved->parent = std::move(directory);
            return 0;
        }
        resolved->relative = relative + found;
        resolved->psion += found;
        if (int error = open_beneath(resolved->drive.fd, resolved->relative, O_PATH, &object); error != 0) {
            return open_error(error, last);
        }
        if (fstat(object.fd, &info) != 0) {
            return errors.access_denied;
        }
        // A handheld holds files and folders only: a FIFO, socket or device
        // (or a link to one) is not there.
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
            return last ? errors.not_found : errors.path_not_found;
        }
        if (S_ISDIR(info.st_mode)) {
            std::pair<dev_t, ino_t> folder(info.st_dev, info.st_ino);
            if (std::find(passed.begin(), passed.end(), folder) != passed.end()) {
                return errors.access_denied;
            }
            passed.push_back(folder);
        }
        if (last) {
            resolved->name = found;
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            return errors.path_not_found;
        }
        resolved->psion += "\\";
        directory = std::move(object);
    }
    resolved->parent = std::move(directory);
    resolved->object = std::move(object);
    resolved->exists = true;
    resolved->is_directory = S_ISDIR(info.st_mode);
    resolved->is_drive_root = names.empty();
    return 0;
}

}  // namespace

int32_t resolve_psion_path(const std::string &path, bool allow_missing, resolved_path *resolved) {
    *resolved = resolved_path{};
    if (handheld.root.empty()) {
        return current_errors().not_ready;
    }
    char drive = 'C';
    std::vector<std::string> names;
    struct stat drive_info {};
    int32_t error = split_psion_path(path, &drive, &names);
    if (error == 0) {
        error = open_drive(drive, resolved, &drive_info);
    }
    if (error == 0) {
        error = walk_names(names, allow_missing, drive_info, resolved);
    }
    return error;
}

int32_t resolve_psion_pattern(const std::string &path, resolved_path *directory, std::string *pattern) {
    size_t cut = path.rfind('\\');
    std::string directory_part;
    if (cut != std::string::npos) {
        directory_part = path.substr(0, cut + 1);
        *pattern = path.substr(cut + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        directory_part = path.substr(0, 2);
        *pattern = path.substr(2);
    } else {
        directory_part = "";
        *pattern = path;
    }
    if (pattern->find('/') != std::string::npos || *pattern == "." || *pattern == "..") {
        return current_errors().bad_name;
    }
    int32_t error = resolve_psion_path(directory_part, false, directory);
    if (error == current_errors().not_found) {
        return current_errors().path_not_found;
    }
    if (error != 0) {
        return error;
    }
    if (!directory->is_directory) {
        return current_errors().path_not_found;
    }
    return 0;
}

int32_t read_psion_attributes(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return -1;
    }
    bool directory = S_ISDIR(info.st_mode);
    // Files that carry no attribute yet count as changed since the last backup.
    int32_t kept = directory ? 0 : PSION_ATTR_ARCHIVE;
    char text[16];
    ssize_t length = getxattr(path_of_descriptor(fd).c_str(), ATTRIBUTE_NAME, text, sizeof text - 1);
    if (length > 0) {
        text[length] = '\0';
        kept = static_cast<int32_t>(strtol(text, nullptr, 10)) &
               (PSION_ATTR_HIDDEN | PSION_ATTR_SYSTEM | PSION_ATTR_ARCHIVE);
    }
    int32_t attributes = kept;
    if (directory) {
        attributes |= PSION_ATTR_DIRECTORY;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= PSION_ATTR_READ_ONLY;
    }
    return attributes;
}

int32_t write_psion_attributes(int fd, int32_t attributes) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return current_errors().not_found;
    }
    std::string path = path_of_descriptor(fd);
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & PSION_ATTR_READ_ONLY) ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    if (chmod(path.c_str(), mode) != 0) {
        return current_errors().access_denied;
    }
    char text[16];
    int length = snprintf(text, sizeof text, "%d",
                          attributes & (PSION_ATTR_HIDDEN | PSION_ATTR_SYSTEM | PSION_ATTR_ARCHIVE));
    if (setxattr(path.c_str(), ATTRIBUTE_NAME, text, static_cast<size_t>(length), 0) != 0) {
        return errno == ENOTSUP ? current_errors().not_supported : current_errors().access_denied;
    }
    return 0;
}
