// The remote file operations of the emulated handheld (the slots of
// link_file_ops), with the start that every file call shares: fault
// injection, the connection check and the handheld path resolved beneath its
// drive (link_paths.cpp) from the handheld's code page. Each operation then
// works on the descriptors of the resolution (the file itself, or the
// directory that holds its name), never on the name looked up again.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "link_emulator.h"
#include "local_files.h"

// The file-channel form of call_refused: fault injection, then the connection check.
bool file_call_refused(const char *call, int *result) {
    return call_refused(call, CALL_ON_FILE, result);
}

// Gives what report_psion_error returns for the file channel, which each file call returns as its
// own result.
int report_file_error(int32_t error) {
    return report_psion_error(CALL_ON_FILE, error);
}

// A 5 GB size becomes INT32_MAX and -1 becomes 0.
int32_t clamp_to_int32(long long value) {
    return value > INT32_MAX ? INT32_MAX : value < 0 ? 0 : static_cast<int32_t>(value);
}

int32_t resolve_sent_path(const char *path, bool allow_missing, resolved_path *resolved) {
    // A null path gets the bad-name code of the connected family.
    if (path == nullptr) {
        return current_errors().bad_name;
    }
    // The path comes in the handheld's code page and is resolved in UTF-8.
    return resolve_psion_path(psion_to_utf8(path), allow_missing, resolved);
}

bool path_call_refused(const char *call, const char *path, bool allow_missing, resolved_path *resolved,
                     int *result) {
    if (file_call_refused(call, result)) {
        return true;
    }
    // A failed resolution is recorded on the file channel; on success *resolved holds the
    // descriptors the caller works through.
    if (int32_t error = resolve_sent_path(path, allow_missing, resolved); error != 0) {
        *result = report_file_error(error);
        return true;
    }
    return false;
}

namespace {

// True when two descriptors hold the same file open.
bool same_object(int a, int b) {
    struct stat first {};
    struct stat second {};
    // Device and inode numbers together identify the file, whatever names or links lead to it.
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int stat_file(const char *path, file_info *info) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("stat_file", path, false, &file, &result)) {
        return result;
    }
    struct stat status {};
    // The status comes from the descriptor of the resolution, not from the name.
    if (fstat(file.object.fd, &status) != 0) {
        return report_file_error(current_errors().not_found);
    }
    *info = file_info{};
    // Attributes are -1 when they cannot be read.
    info->attributes = read_psion_attributes(file.object.fd);
    // Directories report size 0; a file larger than int32 reports INT32_MAX.
    info->size = S_ISDIR(status.st_mode) ? 0 : clamp_to_int32(status.st_size);
    info->mtime = status.st_mtime;
    // The name as stored is the part after the last backslash of the resolved path.
    std::string name = file.psion.substr(file.psion.rfind('\\') + 1);
    // Converted back into the handheld's code page before copy_text fills the fixed-size name
    // field.
    copy_text(info->name, sizeof info->name, utf8_to_psion(name));
    return 0;
}

int delete_file(const char *path) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("delete_file", path, false, &file, &result)) {
        return result;
    }
    int32_t attributes = read_psion_attributes(file.object.fd);
    // Unreadable attributes are -1, whose bits are all set, so such a file counts as read-only and
    // is not deleted.
    if (file.is_directory || (attributes & PSION_ATTR_READ_ONLY)) {
        return report_file_error(current_errors().access_denied);
    }
    // The entry is removed by its stored name in the directory that the resolution holds open.
    if (unlinkat(file.parent.fd, file.name.c_str(), 0) != 0) {
        return report_file_error(current_errors().access_denied);
    }
    return 0;
}

int make_dir(const char *path) {
    int result = 0;
    resolved_path directory;
    if (path_call_refused("make_dir", path, true, &directory, &result)) {
        return result;
    }
    // make_dir resolves with allow_missing set, so the last name may be missing; any existing
    // entry of that name is refused.
    if (directory.exists) {
        return report_file_error(current_errors().already_exists);
    }
    if (mkdirat(directory.parent.fd, directory.name.c_str(), 0755) != 0) {
        // Only ENOSPC maps to disk_full; any other failure shows as access denied.
        return report_file_error(errno == ENOSPC ? current_errors().disk_full : current_errors().access_denied);
    }
    return 0;
}

int remove_dir(const char *path) {
    int result = 0;
    resolved_path directory;
    if (path_call_refused("remove_dir", path, false, &directory, &result)) {
        return result;
    }
    // A drive root is never removed, even though it is a directory.
    if (!directory.is_directory || directory.is_drive_root) {
        return report_file_error(current_errors().access_denied);
    }
    // As in delete_file, attributes of -1 count as read-only.
    if (read_psion_attributes(directory.object.fd) & PSION_ATTR_READ_ONLY) {
        return report_file_error(current_errors().access_denied);
    }
    if (unlinkat(directory.parent.fd, directory.name.c_str(), AT_REMOVEDIR) != 0) {
        // A directory that still holds entries reports in_use.
        return report_file_error(errno == ENOTEMPTY || errno == EEXIST ? current_errors().in_use
                                                                  : current_errors().access_denied);
    }
    return 0;
}

int query_volume(const char *drive, volume_info *info) {
    int result = 0;
    if (file_call_refused("query_volume", &result)) {
        return result;
    }
    resolved_path root;
    std::string name = drive == nullptr ? "" : psion_to_utf8(drive);
    // At least a letter and a colon are needed: null, "" or "C" give not_ready.
    if (name.size() < 2 || name[1] != ':') {
        return report_file_error(current_errors().not_ready);
    }
    // Only the first two characters count, so "C:\\DOCS" reports on drive C.
    if (int32_t error = resolve_psion_path(name.substr(0, 2) + "\\", false, &root); error != 0) {
        return report_file_error(error);
    }
    struct statvfs space {};
    *info = volume_info{};
    // When fstatvfs fails both numbers stay 0.
    if (fstatvfs(root.drive.fd, &space) == 0) {
        // Bytes are blocks times the fragment size: number_1 takes the total, number_2 the bytes
        // available, each capped at INT32_MAX, so a 10 GB drive shows INT32_MAX.
        info->number_1 = clamp_to_int32(static_cast<long long>(space.f_blocks) * static_cast<long long>(space.f_frsize));
        info->number_2 = clamp_to_int32(static_cast<long long>(space.f_bavail) * static_cast<long long>(space.f_frsize));
    }
    char drive_letter = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    // C and M get the label "Internal", every other letter "Disk".
    std::string volume = drive_letter == 'C' || drive_letter == 'M' ? "Internal" : "Disk";
    copy_text(info->text_1, sizeof info->text_1, volume);
    copy_text(info->text_2, sizeof info->text_2, std::string(1, drive_letter) + ":");
    return 0;
}

int set_file_time(const char *path, int64_t mtime) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("set_file_time", path, false, &file, &result)) {
        return result;
    }
    // Both the access and the modification time become mtime, with no nanoseconds.
    const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    // The times are set through the path that the object's descriptor stands for, taken relative
    // to the current directory when not absolute.
    if (utimensat(AT_FDCWD, path_of_descriptor(file.object.fd).c_str(), times, 0) != 0) {
        return report_file_error(current_errors().access_denied);
    }
    return 0;
}

int set_attributes(const char *path, int32_t set_mask, int32_t clear_mask) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("set_attributes", path, false, &file, &result)) {
        return result;
    }
    int32_t old_attributes = read_psion_attributes(file.object.fd);
    int32_t attributes;
    if (handheld.family == MACHINE_FAMILY_SIBO) {
        // For SIBO, clear_mask picks the bits that change and set_mask gives their new values: old
        // 0x01, set 0x02, clear 0x03 gives (0x01 & ~0x03) | (0x02 & 0x03) = 0x02.
        attributes = (old_attributes & ~clear_mask) | (set_mask & clear_mask);
    } else {
        // Otherwise bits are set and then cleared, so a bit in both masks ends up clear: old 0x01,
        // set 0x02, clear 0x02 gives 0x01.
        attributes = (old_attributes | set_mask) & ~clear_mask;
    }
    if (int32_t error = write_psion_attributes(file.object.fd, attributes); error != 0) {
        return report_file_error(error);
    }
    return 0;
}

int rename_file(const char *old_path, const char *new_path) {
    int result = 0;
    if (file_call_refused("rename_file", &result)) {
        return result;
    }
    resolved_path from;
    resolved_path to;
    if (int32_t error = resolve_sent_path(old_path, false, &from); error != 0) {
        return report_file_error(error);
    }
    // The new name may be missing, as it is for every rename to a new name.
    if (int32_t error = resolve_sent_path(new_path, true, &to); error != 0) {
        return report_file_error(error);
    }
    // The same entry again is a new spelling of its name; any other is in the way.
    if (to.exists && !(same_object(from.parent.fd, to.parent.fd) && from.name == to.name)) {
        return report_file_error(current_errors().already_exists);
    }
    std::string target = to.name;
    if (to.exists) {
        // A new name that differs only in case: the file takes the name as written.
        std::string written = psion_to_utf8(new_path);
        // The last name as written is what follows the last backslash or colon; a bare name is
        // taken whole.
        size_t cut = written.find_last_of("\\:");
        target = written.substr(cut == std::string::npos ? 0 : cut + 1);
    }
    // A drive root is never renamed; the entry moves between the two directories the resolutions
    // hold open.
    if (from.is_drive_root || renameat(from.parent.fd, from.name.c_str(), to.parent.fd, target.c_str()) != 0) {
        return report_file_error(current_errors().access_denied);
    }
    return 0;
}

}  // namespace

// Positional slots that must follow the field order of file_operations; the null and empty slots
// are not set by this backend.
const file_operations emulated_file_ops = {
    {}, stat_file, delete_file, make_dir, query_volume, nullptr,
    set_file_time, set_attributes, rename_file, nullptr, psion_attribute_text, remove_dir,
};
