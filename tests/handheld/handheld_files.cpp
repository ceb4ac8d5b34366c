// The handheld's files in the root folder (see handheld_files.h).
#include "handheld_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "cp1252.h"

namespace {

// The extended attribute holds the kept bits as decimal text; for example, hidden plus archive
// (0x02 | 0x20) is stored as "34".
constexpr char ATTRIBUTE_NAME[] = "user.psion.attributes";
// Only these bits are stored. Read-only comes from the owner's write permission and directory from
// the file type, so attributes_of and write_attributes drop every other bit.
constexpr uint32_t KEPT_ATTRIBUTES = A_HIDDEN | A_SYSTEM | A_ARCHIVE;

// Rejects "." and "..", names over 255 bytes, control bytes, DEL and any of <>"/|:. The characters
// '*' and '?' pass only with allow_wildcards. An empty name passes, so callers must test for
// emptiness themselves.
bool plain_name(const std::string &name, bool allow_wildcards) {
    if (name == "." || name == ".." || name.size() > 255) {
        return false;
    }
    for (char raw : name) {
        unsigned char byte = static_cast<unsigned char>(raw);
        if (byte < 0x20 || byte == 0x7F || strchr("<>\"/|:", raw) != nullptr) {
            return false;
        }
        if (!allow_wildcards && (raw == '*' || raw == '?')) {
            return false;
        }
    }
    return true;
}

// Reaches an opened descriptor by path; for example, descriptor 7 gives "/proc/self/fd/7".
std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The disk name in folder_fd that matches the CP1252 name; empty when none.
std::string match_in(int folder_fd, const std::string &wire_name) {
    if (wire_name.empty() || wire_name == "." || wire_name == ".." || wire_name.find('/') != std::string::npos) {
        return "";  // never a way out of the folder, whatever the callers checked
    }
    // The exact spelling is tried first, without following a link, so a name already written as on
    // disk needs no folder scan.
    std::string disk = cp1252_to_utf8(wire_name);
    struct stat info {};
    if (fstatat(folder_fd, disk.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return disk;
    }
    // Otherwise the folder is scanned, comparing lower-cased CP1252 forms. Disk names with no
    // CP1252 form are skipped, and the first match in readdir order wins.
    std::string wanted = cp1252_lower(wire_name);
    // fdopendir takes over the descriptor it is given and closedir closes it. A fresh descriptor
    // on "." is therefore used, which leaves folder_fd open for the caller.
    int copy = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = copy < 0 ? nullptr : fdopendir(copy);
    // When fdopendir fails, nothing owns the copy, so it is closed here.
    if (folder == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return "";
    }
    std::string match;
    while (dirent *item = readdir(folder)) {
        std::string wire;
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0 &&
            utf8_to_cp1252(item->d_name, &wire) && cp1252_lower(wire) == wanted) {
            match = item->d_name;
            break;
        }
    }
    closedir(folder);
    return match;
}

} // namespace

// The entry owns folder_fd, which is why copying is deleted. find_entry hands its last opened
// folder over by storing it here.
found_entry::~found_entry() {
    if (folder_fd >= 0) {
        close(folder_fd);
    }
}

// An empty disk_name names the folder itself, as in "/proc/self/fd/7"; otherwise the result is
// like "/proc/self/fd/7/Docs".
std::string found_entry::proc_path() const {
    return disk_name.empty() ? fd_path(folder_fd) : fd_path(folder_fd) + "/" + disk_name;
}

int32_t parse_psion_path(const std::string &wire, const std::string &session_path, psion_path *path,
                         bool allow_wildcards) {
    std::string full = wire;
    if (full.size() < 2 || full[1] != ':') {
        // A path without a drive is appended to the session path. With session "C:\Docs\", "A.txt"
        // gives "C:\Docs\A.txt", and a leading '\' is dropped, so "\A.txt" gives the same.
        full = session_path + (full.size() > 0 && full[0] == '\\' ? full.substr(1) : full);
    }
    // A NUL inside the path would cut the name short at the system calls, so it is refused.
    if (full.size() < 3 || full[1] != ':' || full[2] != '\\' || full.find('\0') != std::string::npos) {
        return E_BAD_NAME;
    }
    // Lower-case letters are accepted: 'c' becomes drive 2.
    char letter = static_cast<char>(toupper(static_cast<unsigned char>(full[0])));
    if (letter < 'A' || letter > 'Z') {
        return E_BAD_NAME;
    }
    path->drive = letter - 'A';
    path->parts.clear();
    // Splits after "C:\" at each backslash. Every part before a backslash must be a plain,
    // non-empty name without wildcards, so "C:\Docs\\A" fails. The final part may be empty:
    // "C:\Docs\" gives {"Docs", ""} and "C:\" gives {""}.
    size_t at = 3;
    while (true) {
        size_t cut = full.find('\\', at);
        std::string part = full.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        if (cut == std::string::npos) {
            if (!part.empty() && !plain_name(part, allow_wildcards)) {
                return E_BAD_NAME;
            }
            path->parts.push_back(part);
            break;
        }
        if (!plain_name(part, false) || part.empty()) {
            return E_BAD_NAME;
        }
        path->parts.push_back(part);
        at = cut + 1;
    }
    return E_NONE;
}

// Drive 2 tries root/C, then root/c. O_NOFOLLOW refuses a drive folder that is a link.
int open_drive(const handheld_state *state, int drive) {
    if (drive < 0 || drive > 25) {
        return -1;
    }
    for (char letter : {static_cast<char>('A' + drive), static_cast<char>('a' + drive)}) {
        std::string name = state->root + "/" + letter;
        int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    return -1;
}

int32_t find_entry(const handheld_state *state, const psion_path &path, found_entry *entry) {
    int folder = open_drive(state, path.drive);
    if (folder < 0) {
        return E_NOT_READY;
    }
    // Every part but the last is walked while one folder is held open at a time. The parent is
    // closed after each step and before each error return, so nothing leaks.
    for (size_t index = 0; index + 1 < path.parts.size(); index++) {
        std::string disk = match_in(folder, path.parts[index]);
        struct stat info {};
        if (disk.empty() || fstatat(folder, disk.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            close(folder);
            return E_PATH_NOT_FOUND;
        }
        if (S_ISLNK(info.st_mode)) {
            close(folder);
            return E_ACCESS_DENIED;
        }
        if (!S_ISDIR(info.st_mode)) {
            close(folder);
            return E_PATH_NOT_FOUND;
        }
        // O_NOFOLLOW repeats the link check at the moment of opening.
        int next = openat(folder, disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        if (next < 0) {
            return E_ACCESS_DENIED;
        }
        folder = next;
    }
    // From here the entry owns the folder, including on the error returns below, and its
    // destructor closes it.
    entry->folder_fd = folder;
    // The conditional yields a temporary copy whose lifetime the reference extends.
    // parse_psion_path always leaves at least one part.
    const std::string &last = path.parts.empty() ? std::string() : path.parts.back();
    if (last.empty()) {
        entry->disk_name.clear();
        entry->exists = fstat(folder, &entry->info) == 0;
        return E_NONE;
    }
    std::string disk = match_in(folder, last);
    // A missing name keeps the requested spelling, converted to UTF-8, for a later create. A found
    // name keeps the spelling on disk.
    entry->disk_name = disk.empty() ? cp1252_to_utf8(last) : disk;
    entry->exists = !disk.empty() && fstatat(folder, disk.c_str(), &entry->info, AT_SYMLINK_NOFOLLOW) == 0;
    if (entry->exists && S_ISLNK(entry->info.st_mode)) {
        return E_ACCESS_DENIED;
    }
    if (entry->exists && !S_ISREG(entry->info.st_mode) && !S_ISDIR(entry->info.st_mode)) {
        entry->exists = false;  // a handheld has no special files
        return E_ACCESS_DENIED;
    }
    return E_NONE;
}

// The same copied-descriptor approach as match_in applies here. Each entry is examined without
// following links, so links, special files, "." and ".." are dropped.
std::vector<folder_entry> list_folder(int folder_fd) {
    std::vector<folder_entry> entries;
    int copy = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = copy < 0 ? nullptr : fdopendir(copy);
    if (folder == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return entries;
    }
    while (dirent *item = readdir(folder)) {
        folder_entry entry;
        entry.disk_name = item->d_name;
        if (entry.disk_name == "." || entry.disk_name == ".." || !utf8_to_cp1252(entry.disk_name, &entry.wire_name) ||
            fstatat(folder_fd, item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(entry.info.st_mode) || S_ISDIR(entry.info.st_mode))) {
            continue;
        }
        entries.push_back(entry);
    }
    closedir(folder);
    // For example, "b.txt" sorts after "A.txt". Names that are equal once lowered have no fixed
    // order, since std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const folder_entry &left, const folder_entry &right) {
        return cp1252_lower(left.wire_name) < cp1252_lower(right.wire_name);
    });
    return entries;
}

uint32_t attributes_of(int folder_fd, const std::string &disk_name, const struct stat &info) {
    bool directory = S_ISDIR(info.st_mode);
    // Without a stored value, a file reads as archive and a folder as nothing.
    uint32_t kept = directory ? 0u : static_cast<uint32_t>(A_ARCHIVE);
    std::string path = disk_name.empty() ? fd_path(folder_fd) : fd_path(folder_fd) + "/" + disk_name;
    char text[16];
    // The size of text minus one leaves room for the terminator. A failure (-1) or an empty value
    // keeps the default.
    ssize_t length = lgetxattr(path.c_str(), ATTRIBUTE_NAME, text, sizeof text - 1);
    if (length > 0) {
        text[length] = '\0';
        kept = static_cast<uint32_t>(strtol(text, nullptr, 10)) & KEPT_ATTRIBUTES;
    }
    // For example, a file storing "2" with mode 0444 gives hidden | read-only = 0x03.
    uint32_t attributes = kept;
    if (directory) {
        attributes |= A_DIRECTORY;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= A_READ_ONLY;
    }
    return attributes;
}

uint32_t read_attributes(const found_entry &entry) {
    return attributes_of(entry.folder_fd, entry.disk_name, entry.info);
}

// Uses the mode from the entry's stat, so the entry must exist. Its lookup result is what is
// restored.
int32_t write_attributes(const found_entry &entry, uint32_t attributes) {
    std::string path = entry.proc_path();
    mode_t mode = entry.info.st_mode & 07777;
    // The extended attribute can only be written while the owner may write.
    if (chmod(path.c_str(), mode | S_IWUSR) != 0) {
        return E_ACCESS_DENIED;
    }
    char text[16];
    int length = snprintf(text, sizeof text, "%u", attributes & KEPT_ATTRIBUTES);
    int written = lsetxattr(path.c_str(), ATTRIBUTE_NAME, text, static_cast<size_t>(length), 0);
    // errno is saved before the second chmod can change it.
    int saved = errno;
    // For example, attributes 0x23 on mode 0644 store "34" and leave mode 0444.
    mode = (attributes & A_READ_ONLY) ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    chmod(path.c_str(), mode);
    if (written != 0) {
        return saved == ENOTSUP ? E_NOT_SUPPORTED : E_ACCESS_DENIED;
    }
    return E_NONE;
}

// Takes the modification time in microseconds since 1970, shifts it by the zone to local time,
// then moves it to EPOC's day 0. One second past 1970 at tz_offset 3600 gives 3 601 000 000 plus
// EPOC_TO_UNIX_US.
uint64_t wire_time(const handheld_state *state, const struct stat &info) {
    int64_t unix_us = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000;
    return static_cast<uint64_t>(unix_us + static_cast<int64_t>(state->tz_offset) * 1000000) + EPOC_TO_UNIX_US;
}

// Undoes wire_time and sets only the modification time; the access time is UTIME_OMIT.
int32_t set_wire_time(const handheld_state *state, const found_entry &entry, uint64_t time) {
    int64_t unix_us = static_cast<int64_t>(time - EPOC_TO_UNIX_US) - static_cast<int64_t>(state->tz_offset) * 1000000;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    int64_t seconds = unix_us / 1000000;
    int64_t rest = unix_us % 1000000;
    // Floor division keeps tv_nsec within 0..999 999 999. For example, -1 µs becomes seconds -1
    // and rest 999 999, giving 999 999 000 ns.
    if (rest < 0) {
        rest += 1000000;
        seconds--;
    }
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest * 1000);
    int folder = entry.folder_fd;
    const char *name = entry.disk_name.empty() ? "" : entry.disk_name.c_str();
    // An empty disk_name sets the folder's own time through its descriptor.
    int done = entry.disk_name.empty() ? futimens(folder, times) : utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW);
    return done == 0 ? E_NONE : epoc_error_of_errno(errno);
}

bool wildcard_match(const std::string &pattern, const std::string &name) {
    if (pattern == "*.*" || pattern == "*" || pattern.empty()) {
        return true;
    }
    std::string want = cp1252_lower(pattern), have = cp1252_lower(name);
    // Greedy matching that backtracks to the last '*'. For "a*c" against "abxc": 'a' matches, the
    // star is recorded, then 'c' fails against 'b' and 'x', each time moving the star's start on
    // one place, until 'c' meets 'c' and the pattern is used up.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < have.size()) {
        if (p < want.size() && (want[p] == '?' || want[p] == have[n])) {
            p++;
            n++;
        } else if (p < want.size() && want[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder.
    while (p < want.size() && want[p] == '*') {
        p++;
    }
    // "name.*" matches "name" too.
    if (p + 2 == want.size() && want[p] == '.' && want[p + 1] == '*') {
        return true;
    }
    return p == want.size();
}

// Any errno not listed becomes E_GENERAL.
int32_t epoc_error_of_errno(int error) {
    switch (error) {
    case ENOENT: return E_NOT_FOUND;
    case ENOTDIR: return E_PATH_NOT_FOUND;
    case EEXIST: return E_EXISTS;
    case ENOTEMPTY: return E_IN_USE;
    case EACCES: case EPERM: case EISDIR: case EROFS: return E_ACCESS_DENIED;
    case ENOSPC: return E_DISK_FULL;
    case ENAMETOOLONG: case EINVAL: return E_BAD_NAME;
    default: return E_GENERAL;
    }
}
