// Files of the emulated handheld: the remote file operations of
// link_file_ops, listings, the current directory and copies between the PC
// and the handheld. Every handheld path arrives in the handheld's code page
// and is resolved inside the root (link_paths.cpp).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "link_emulator.h"
#include "os_errors.h"

namespace {

// Passes the call's name with the file category; when this is true, *result holds what the caller
// returns at once.
bool refused(const char *call, int *result) {
    return call_refused(call, CALL_ON_FILE, result);
}

int psion_error(int32_t error) {
    return report_psion_error(CALL_ON_FILE, error);
}

// Sizes above INT32_MAX become INT32_MAX and negative values become 0, so a 5,000,000,000-byte
// file reports 2147483647.
int32_t clamp_to_int32(long long value) {
    return value > INT32_MAX ? INT32_MAX : value < 0 ? 0 : static_cast<int32_t>(value);
}

// Resolves a handheld path given in the handheld's code page.
int32_t resolve(const char *path, bool allow_missing, resolved_path *resolved) {
    // A null path gives bad_name instead of reaching the conversion.
    if (path == nullptr) {
        return current_errors().bad_name;
    }
    // The name is converted to UTF-8 before resolving. allow_missing lets callers such as make_dir
    // and rename_file's target resolve a name that is not there yet.
    return resolve_psion_path(psion_to_utf8(path), allow_missing, resolved);
}

// The start of a call on one handheld path: fault injection, the connection
// and the path resolved; true when the call must return *result at once.
bool refused_on_path(const char *call, const char *path, bool allow_missing, resolved_path *resolved,
                     int *result) {
    if (refused(call, result)) {
        return true;
    }
    // A resolve error goes through psion_error, so the caller returns the reported form, not the
    // raw code.
    if (int32_t error = resolve(path, allow_missing, resolved); error != 0) {
        *result = psion_error(error);
        return true;
    }
    return false;
}

int stat_file(const char *path, file_info *info) {
    int result = 0;
    resolved_path file;
    // The file must exist (allow_missing false), and it may be a file or a directory.
    if (refused_on_path("stat_file", path, false, &file, &result)) {
        return result;
    }
    struct stat status {};
    // stat follows links, and any failure here is reported as not_found whatever errno says.
    if (stat(file.host.c_str(), &status) != 0) {
        return psion_error(current_errors().not_found);
    }
    *info = file_info{};
    info->attributes = read_psion_attributes(file.host);
    // Directories always report size 0, and larger files are clamped to INT32_MAX.
    info->size = S_ISDIR(status.st_mode) ? 0 : clamp_to_int32(status.st_size);
    info->mtime = static_cast<int32_t>(status.st_mtime);
    // The text after the last backslash is the name, so "C:\Docs\a.txt" gives "a.txt". With no
    // backslash, rfind gives npos, npos + 1 wraps to 0, and the whole string is kept.
    std::string name = file.psion.substr(file.psion.rfind('\\') + 1);
    // copy_text is bounded by the field's size, and the name goes back into the handheld's code
    // page.
    copy_text(info->name, sizeof info->name, utf8_to_psion(name));
    return 0;
}

int delete_file(const char *path) {
    int result = 0;
    resolved_path file;
    if (refused_on_path("delete_file", path, false, &file, &result)) {
        return result;
    }
    int32_t attributes = read_psion_attributes(file.host);
    // Directories are only removed through remove_dir. A read-only file is refused before unlink
    // is tried.
    if (file.is_directory || (attributes & PSION_ATTR_READ_ONLY)) {
        return psion_error(current_errors().access_denied);
    }
    // Every unlink failure is reported as access_denied.
    if (unlink(file.host.c_str()) != 0) {
        return psion_error(current_errors().access_denied);
    }
    return 0;
}

int make_dir(const char *path) {
    int result = 0;
    resolved_path directory;
    // allow_missing is true because the directory should not exist yet; an existing one is caught
    // just below.
    if (refused_on_path("make_dir", path, true, &directory, &result)) {
        return result;
    }
    if (directory.exists) {
        return psion_error(current_errors().already_exists);
    }
    // The new directory gets mode 0755. ENOSPC maps to disk_full and every other failure to
    // access_denied.
    if (mkdir(directory.host.c_str(), 0755) != 0) {
        return psion_error(errno == ENOSPC ? current_errors().disk_full : current_errors().access_denied);
    }
    return 0;
}

int remove_dir(const char *path) {
    int result = 0;
    resolved_path directory;
    if (refused_on_path("remove_dir", path, false, &directory, &result)) {
        return result;
    }
    // Plain files and a drive's root are refused.
    if (!directory.is_directory || directory.is_drive_root) {
        return psion_error(current_errors().access_denied);
    }
    if (read_psion_attributes(directory.host) & PSION_ATTR_READ_ONLY) {
        return psion_error(current_errors().access_denied);
    }
    // A non-empty directory gives ENOTEMPTY or EEXIST depending on the system, and both map to
    // in_use.
    if (rmdir(directory.host.c_str()) != 0) {
        return psion_error(errno == ENOTEMPTY || errno == EEXIST ? current_errors().in_use
                                                                  : current_errors().access_denied);
    }
    return 0;
}

int query_volume(const char *drive, volume_info *info) {
    int result = 0;
    // Only the drive is given here, so there is no path to resolve with the call's start.
    if (refused("query_volume", &result)) {
        return result;
    }
    resolved_path root;
    std::string name = drive == nullptr ? "" : psion_to_utf8(drive);
    // At least a letter and a colon are needed, so "" or "C" gives not_ready. Anything after the
    // colon is ignored: "C:\Docs" uses the root "C:\".
    if (name.size() < 2 || name[1] != ':') {
        return psion_error(current_errors().not_ready);
    }
    if (int32_t error = resolve_psion_path(name.substr(0, 2) + "\\", false, &root); error != 0) {
        return psion_error(error);
    }
    struct statvfs space {};
    *info = volume_info{};
    // When statvfs fails, both sizes stay 0 but the call still succeeds with the names filled in.
    if (statvfs(root.host.c_str(), &space) == 0) {
        // number_1 gets the total bytes (f_blocks × f_frsize) and number_2 the bytes free to
        // unprivileged users (f_bavail × f_frsize), both clamped. For example, 1,000,000 blocks of
        // 4096 bytes is 4,096,000,000, which reports 2147483647.
        info->number_1 = clamp_to_int32(static_cast<long long>(space.f_blocks) * static_cast<long long>(space.f_frsize));
        info->number_2 = clamp_to_int32(static_cast<long long>(space.f_bavail) * static_cast<long long>(space.f_frsize));
    }
    // The letter is uppercased first. C and M are named "Internal", every other drive "Disk", and
    // text_2 holds the letter and a colon, such as "C:".
    char drive_letter = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    std::string volume = drive_letter == 'C' || drive_letter == 'M' ? "Internal" : "Disk";
    copy_text(info->text_1, sizeof info->text_1, volume);
    copy_text(info->text_2, sizeof info->text_2, std::string(1, drive_letter) + ":");
    return 0;
}

int set_file_time(const char *path, int32_t mtime) {
    int result = 0;
    resolved_path file;
    if (refused_on_path("set_file_time", path, false, &file, &result)) {
        return result;
    }
    // The access time and the modification time are both set to mtime, taken as seconds.
    utimbuf times{static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
    if (utime(file.host.c_str(), &times) != 0) {
        return psion_error(current_errors().access_denied);
    }
    return 0;
}

int set_attributes(const char *path, int32_t set_mask, int32_t clear_mask) {
    int result = 0;
    resolved_path file;
    if (refused_on_path("set_attributes", path, false, &file, &result)) {
        return result;
    }
    int32_t old_attributes = read_psion_attributes(file.host);
    int32_t attributes;
    // On SIBO, clear_mask picks the bits that change and set_mask gives their new values; set bits
    // outside clear_mask are ignored. For example, old 0011, clear 0110, set 0100 gives 0001 |
    // 0100 = 0101. Otherwise set_mask is ORed in first and clear_mask then wins on overlap: old
    // 0011, set 0100, clear 0110 gives 0111 & ~0110 = 0001.
    if (handheld.family == MACHINE_FAMILY_SIBO) {
        attributes = (old_attributes & ~clear_mask) | (set_mask & clear_mask);
    } else {
        attributes = (old_attributes | set_mask) & ~clear_mask;
    }
    if (int32_t error = write_psion_attributes(file.host, attributes); error != 0) {
        return psion_error(error);
    }
    return 0;
}

int rename_file(const char *old_path, const char *new_path) {
    int result = 0;
    if (refused("rename_file", &result)) {
        return result;
    }
    resolved_path from;
    resolved_path to;
    // The old name must exist. The new name may be missing.
    if (int32_t error = resolve(old_path, false, &from); error != 0) {
        return psion_error(error);
    }
    if (int32_t error = resolve(new_path, true, &to); error != 0) {
        return psion_error(error);
    }
    // An existing target that resolves to the same host file is allowed through: a new name that
    // differs only in case.
    if (to.exists && to.host != from.host) {
        return psion_error(current_errors().already_exists);
    }
    std::string target = to.host;
    // Reaching here with to.exists means to.host equals from.host.
    if (to.exists) {
        // A new name that differs only in case: the file takes the name as written.
        std::string written = psion_to_utf8(new_path);
        // The last backslash or colon ends the directory part. For "C:\Docs\README.TXT" over the
        // host file ".../docs/readme.txt", the target becomes ".../docs/README.TXT".
        size_t cut = written.find_last_of("\\:");
        target = to.host.substr(0, to.host.rfind('/') + 1) + written.substr(cut == std::string::npos ? 0 : cut + 1);
    }
    // A drive root is refused before rename is tried, and every rename failure is reported as
    // access_denied.
    if (from.is_drive_root || rename(from.host.c_str(), target.c_str()) != 0) {
        return psion_error(current_errors().access_denied);
    }
    return 0;
}

// The family's wording of attributes: five letters, "-" for a bit not set.
char *attribute_text(int32_t attributes, char *text) {
    // A null buffer is handed back untouched.
    if (text == nullptr) {
        return text;
    }
    // The output is bounded by LINK_ATTRIBUTE_TEXT_SIZE. The second letter is 'r' or 'w', never
    // '-', so a read-only archived file gives "-r--a".
    snprintf(text, LINK_ATTRIBUTE_TEXT_SIZE, "%c%c%c%c%c", (attributes & PSION_ATTR_DIRECTORY) ? 'd' : '-',
             (attributes & PSION_ATTR_READ_ONLY) ? 'r' : 'w', (attributes & PSION_ATTR_HIDDEN) ? 'h' : '-',
             (attributes & PSION_ATTR_SYSTEM) ? 's' : '-', (attributes & PSION_ATTR_ARCHIVE) ? 'a' : '-');
    return text;
}

// The count is reset along with the pointer, so a stale listing is never read after a failed call.
void release_listing() {
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
}

// Appends one entry to the growing listing; false when memory ran out.
bool add_entry(std::vector<dir_entry> &entries, const std::string &name, const struct stat &status,
               int32_t attributes) {
    // The entry starts zeroed, mtime is narrowed to 32 bits, and directories get size 0.
    dir_entry entry{};
    copy_text(entry.name, sizeof entry.name, utf8_to_psion(name));
    entry.mtime = static_cast<int32_t>(status.st_mtime);
    entry.attributes = attributes;
    entry.size = S_ISDIR(status.st_mode) ? 0 : clamp_to_int32(status.st_size);
    entries.push_back(entry);
    return true;
}

int32_t list_drives(std::vector<dir_entry> &entries) {
    // Drives are the root's entries whose names are one letter. Each is checked by resolving "X:\"
    // and stat, and a drive that fails either step is skipped.
    DIR *listing = opendir(handheld.root.c_str());
    if (listing == nullptr) {
        return current_errors().not_ready;
    }
    while (dirent *item = readdir(listing)) {
        std::string name = item->d_name;
        // "c" is kept; "cc" and "1" are skipped.
        if (name.size() != 1 || !isalpha(static_cast<unsigned char>(name[0]))) {
            continue;
        }
        resolved_path drive;
        std::string path = std::string(1, static_cast<char>(toupper(static_cast<unsigned char>(name[0])))) + ":\\";
        struct stat status {};
        if (resolve_psion_path(path, false, &drive) != 0 || stat(drive.host.c_str(), &status) != 0) {
            continue;
        }
        // Each drive is listed as "C:" with the directory attribute.
        add_entry(entries, path.substr(0, 2), status, PSION_ATTR_DIRECTORY);
    }
    closedir(listing);
    return 0;
}

int32_t list_directory(const std::string &path, std::vector<dir_entry> &entries) {
    resolved_path directory;
    std::string pattern;
    // The path is split into a directory and a name pattern, and an empty pattern lists
    // everything.
    int32_t error = resolve_psion_pattern(path, &directory, &pattern);
    if (error != 0) {
        return error;
    }
    if (pattern.empty()) {
        pattern.assign(1, '*');
    }
    DIR *listing = opendir(directory.host.c_str());
    if (listing == nullptr) {
        return current_errors().path_not_found;
    }
    while (dirent *item = readdir(listing)) {
        std::string name = item->d_name;
        // Matching uses the host names as they are stored.
        if (name == "." || name == ".." || !match_psion_pattern(name, pattern)) {
            continue;
        }
        std::string host = directory.host + "/" + name;
        struct stat status {};
        // stat follows links, so broken links are dropped, and so are entries that lie outside the
        // emulated root.
        if (stat(host.c_str(), &status) != 0 || !inside_emulated_root(host)) {
            continue;
        }
        add_entry(entries, name, status, read_psion_attributes(host));
    }
    closedir(listing);
    return 0;
}

}  // namespace

// The table is initialised by position, so the order must follow the fields of file_operations.
// The two nullptr slots leave those operations unset.
file_operations link_file_ops = {
    {}, stat_file, delete_file, make_dir, query_volume, nullptr,
    set_file_time, set_attributes, rename_file, nullptr, attribute_text, remove_dir,
};

int link_list_dir(const char *pattern) {
    // The old listing is released before anything else, so every failed call leaves an empty
    // listing (count 0).
    release_listing();
    int result = 0;
    if (refused("link_list_dir", &result)) {
        return result;
    }
    if (pattern == nullptr) {
        return psion_error(current_errors().bad_name);
    }
    std::vector<dir_entry> entries;
    std::string path = psion_to_utf8(pattern);
    // Only an exact match with link_drive_list_path lists the drives; every other text is a
    // directory pattern.
    int32_t error = path == link_drive_list_path ? list_drives(entries) : list_directory(path, entries);
    if (error != 0) {
        return psion_error(error);
    }
    // strcmp compares bytes in the handheld's code page, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const dir_entry &a, const dir_entry &b) { return strcmp(a.name, b.name) < 0; });
    // An empty result leaves link_dir_list null with count 0.
    if (!entries.empty()) {
        link_dir_list = static_cast<dir_entry *>(malloc(entries.size() * sizeof(dir_entry)));
        if (link_dir_list == nullptr) {
            // This error is returned as it is, without psion_error, and the listing stays empty.
            return LINK_ERROR_NO_MEMORY;
        }
        memcpy(link_dir_list, entries.data(), entries.size() * sizeof(dir_entry));
    }
    link_dir_count = static_cast<int32_t>(entries.size());
    return 0;
}

int link_set_dir(const char *path) {
    int result = 0;
    if (refused("link_set_dir", &result)) {
        return result;
    }
    resolved_path directory;
    if (int32_t error = resolve(path, false, &directory); error != 0) {
        // not_found is reported as path_not_found; other errors pass as they are.
        return psion_error(error == current_errors().not_found ? current_errors().path_not_found : error);
    }
    if (!directory.is_directory) {
        return psion_error(current_errors().path_not_found);
    }
    handheld.current_dir = directory.psion;
    // The stored directory always ends in a backslash: "C:\Docs" becomes "C:\Docs\", and "C:\"
    // stays unchanged.
    if (handheld.current_dir.back() != '\\') {
        handheld.current_dir += "\\";
    }
    return 0;
}

int link_get_dir(char *buffer) {
    int result = 0;
    if (refused("link_get_dir", &result)) {
        return result;
    }
    if (buffer == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    // buffer must hold LINK_PATH_SIZE bytes; the text is cut to fit.
    copy_text(buffer, LINK_PATH_SIZE, utf8_to_psion(handheld.current_dir));
    return 0;
}

// Copies all bytes from one descriptor to another; 0, or -1 reading, -2 writing.
static int copy_bytes(int from, int to) {
    // One 16 KiB block on the stack is reused for every read.
    char block[16384];
    for (;;) {
        ssize_t got = read(from, block, sizeof block);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            return 0;
        }
        // Short writes loop until the whole block is out. A write returning 0 counts as failure,
        // so the loop cannot spin forever.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return -2;
            }
            done += put;
        }
    }
}

int link_copy_from_psion(const char *psion_path, const char *pc_path) {
    int result = 0;
    resolved_path file;
    // The handheld file must exist, and directories are refused next.
    if (refused_on_path("link_copy_from_psion", psion_path, false, &file, &result)) {
        return result;
    }
    if (file.is_directory) {
        return psion_error(current_errors().access_denied);
    }
    int from = open(file.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return psion_error(current_errors().access_denied);
    }
    // A null pc_path counts as a failed open. The PC file is created or truncated with mode 0644,
    // before umask.
    int to = pc_path == nullptr ? -1 : open(pc_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0) {
        close(from);
        return LINK_ERROR_WRITE_FILE;
    }
    int copied = copy_bytes(from, to);
    close(from);
    // A close error counts as a write failure only when the copy itself succeeded, since delayed
    // write errors can first show in close.
    if (close(to) != 0 && copied == 0) {
        copied = -2;
    }
    // A read failure on the handheld side is access_denied, and any write failure is
    // LINK_ERROR_WRITE_FILE. A partly written PC file is left in place.
    if (copied == -1) {
        return psion_error(current_errors().access_denied);
    }
    return copied == 0 ? 0 : LINK_ERROR_WRITE_FILE;
}

int link_copy_to_psion(const char *pc_path, const char *psion_path) {
    int result = 0;
    if (refused("link_copy_to_psion", &result)) {
        return result;
    }
    // The PC file is opened and checked before the handheld path is resolved. A missing file, a
    // failed fstat or a directory all give LINK_ERROR_FILE_NOT_FOUND.
    int from = pc_path == nullptr ? -1 : open(pc_path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (from < 0 || fstat(from, &status) != 0 || S_ISDIR(status.st_mode)) {
        if (from >= 0) {
            close(from);
        }
        return LINK_ERROR_FILE_NOT_FOUND;
    }
    resolved_path file;
    if (int32_t error = resolve(psion_path, true, &file); error != 0) {
        close(from);
        return psion_error(error);
    }
    // An existing read-only target is refused; a new name is allowed.
    if (file.is_directory || (file.exists && (read_psion_attributes(file.host) & PSION_ATTR_READ_ONLY))) {
        close(from);
        return psion_error(current_errors().access_denied);
    }
    // An existing target is truncated and then overwritten.
    int to = open(file.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0) {
        close(from);
        return psion_error(current_errors().access_denied);
    }
    int copied = copy_bytes(from, to);
    close(from);
    if (close(to) != 0 && copied == 0) {
        copied = -2;
    }
    if (copied != 0) {
        // A read failure on the PC file gives LINK_ERROR_FILE_NOT_FOUND, and a write or close
        // failure gives disk_full.
        return copied == -1 ? LINK_ERROR_FILE_NOT_FOUND : psion_error(current_errors().disk_full);
    }
    // A file written on the handheld is new since the last backup.
    int32_t attributes = read_psion_attributes(file.host);
    // A negative attribute result is taken as no bits set. The result of writing the attributes is
    // ignored, so the copy still succeeds.
    write_psion_attributes(file.host, (attributes < 0 ? 0 : attributes) | PSION_ATTR_ARCHIVE);
    return 0;
}
