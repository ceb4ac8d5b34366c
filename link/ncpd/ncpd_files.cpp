// The remote file operations through ncpd (the slots of link_file_ops) over
// the handheld's file server: one entry, delete, make and remove a folder,
// a drive's volume, times, attributes and renames; and the entry record
// that listings share.
#include <cstring>

#include "ncpd_link.h"
#include "ncpd_rfsv.h"

namespace {

// Bytes of the drive-info reply that come before the volume name; the fields read below take the
// first 36 of them, and a shorter reply is refused.
constexpr size_t DRIVE_INFO_SIZE = 40;

// Caps a size at INT32_MAX for fields that hold 32 signed bits, so a 5 GB value reads as
// 2147483647 rather than wrapping negative.
int32_t clamp_size(uint64_t value) {
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// A trailing backslash is dropped unless the path is a three-character root, then the path is kept
// up to and including its last backslash: "C:\A\B\" gives "C:\A\", "C:\A" gives "C:\", and a path
// with no backslash comes back unchanged.
std::string parent_of(const std::string &path) {
    std::string trimmed = path;
    if (trimmed.size() > 3 && trimmed.back() == '\\') {
        trimmed.pop_back();
    }
    size_t cut = trimmed.rfind('\\');
    return cut == std::string::npos ? trimmed : trimmed.substr(0, cut + 1);
}

// Only the full "X:\" form counts; "C:" alone does not.
bool is_drive_root(const std::string &path) {
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

int bad_name() {
    return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
}

// A folder's size is reported as 0, a file's is clamped to 32 bits, and only the attribute bits in
// EPOC_KNOWN_ATTRIBUTES are passed on.
int stat_file(const char *path, file_info *info) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    if (name.empty() || info == nullptr) {
        return bad_name();
    }
    psion_entry entry;
    if (int result = remote_entry(name, &entry); result != 0) {
        return result;
    }
    *info = file_info{};
    info->attributes = static_cast<int32_t>(entry.attributes & EPOC_KNOWN_ATTRIBUTES);
    info->size = (entry.attributes & PSION_ATTR_DIRECTORY) ? 0 : clamp_size(entry.size);
    info->mtime = psion_time_to_unix(entry.modified);
    copy_text(info->name, sizeof info->name, entry.name);
    return 0;
}

int delete_file(const char *path) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    return name.empty() ? bad_name() : name_request(RFSV_DELETE, "", name);
}

// A drive root always exists, so it is refused before any request; a trailing backslash is dropped
// so that parent_of finds the real parent and the request below gets exactly one backslash.
int make_dir(const char *path) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    if (name.empty() || is_drive_root(name)) {
        return name.empty() ? bad_name() : report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ALREADY_EXISTS);
    }
    if (name.back() == '\\') {
        name.pop_back();
    }
    // As one folder is made, not a chain: what stands there, or a missing
    // parent, is refused.
    psion_entry entry;
    // Any error the handheld reports is taken to mean nothing stands at the name; its code is
    // cleared so the next request starts clean.
    int result = remote_entry(name, &entry);
    if (result == 0) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ALREADY_EXISTS);
    }
    if (result != LINK_ERROR_PSION) {
        return result;
    }
    link_channels[link_file_channel].last_error = 0;
    // Although the request below makes a whole chain, a missing parent, or a parent that is a
    // file, fails here as PATH_NOT_FOUND, so at most one folder is made.
    std::string parent = parent_of(name);
    if (!is_drive_root(parent)) {
        std::string above = parent.substr(0, parent.size() - 1);
        result = remote_entry(above, &entry);
        if (result == LINK_ERROR_PSION || (result == 0 && !(entry.attributes & PSION_ATTR_DIRECTORY))) {
            return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_PATH_NOT_FOUND);
        }
        if (result != 0) {
            return result;
        }
    }
    return name_request(RFSV_MK_DIR_ALL, "", name + "\\");
}

// A drive root cannot be removed; other names get exactly one trailing backslash.
int remove_dir(const char *path) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    if (name.empty()) {
        return bad_name();
    }
    if (is_drive_root(name)) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ACCESS_DENIED);
    }
    return name_request(RFSV_RM_DIR, "", name.back() == '\\' ? name : name + "\\");
}

// The drive is a letter followed by a colon, in either case; its number counts from A, so "c:" is
// sent as 2.
int query_volume(const char *drive, volume_info *info) {
    if (drive == nullptr || info == nullptr || strlen(drive) < 2 || drive[1] != ':' ||
        !isalpha(static_cast<unsigned char>(drive[0]))) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_NOT_READY);
    }
    char letter = static_cast<char>(toupper(static_cast<unsigned char>(drive[0])));
    std::string arguments;
    put_u32(&arguments, static_cast<uint32_t>(letter - 'A'));
    std::string reply;
    size_t at = 0;
    if (int result = rfsv_request(RFSV_DRIVE_INFO, arguments, &reply, &at); result != 0) {
        return result;
    }
    message_reader reader(reply, at);
    uint32_t media = reader.u32();
    reader.skip(16);
    uint32_t size_low = reader.u32();
    uint32_t size_high = reader.u32();
    uint32_t free_low = reader.u32();
    uint32_t free_high = reader.u32();
    // The length check matters beyond reader.failed because the name is taken from offset 40, past
    // the 36 bytes read.
    if (reader.failed || reply.size() - at < DRIVE_INFO_SIZE) {
        return LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    // A media word of 0 is reported as a drive not ready, before any field is filled.
    if (media == 0) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_NOT_READY);
    }
    *info = volume_info{};
    // Total and free bytes are joined by join_clock_words from the low and high words, then
    // clamped, so an 8 GB card reports INT32_MAX.
    info->number_1 = clamp_size(join_clock_words(size_low, size_high));
    info->number_2 = clamp_size(join_clock_words(free_low, free_high));
    // The volume name ends at its NUL or at the end of the reply.
    std::string name = reply.substr(at + DRIVE_INFO_SIZE);
    // strnlen bounds the scan, so a name without a NUL takes the rest of the reply.
    name = name.substr(0, strnlen(name.data(), name.size()));
    copy_text(info->text_1, sizeof info->text_1, name);
    copy_text(info->text_2, sizeof info->text_2, std::string(1, letter) + ":");
    return 0;
}

// The Unix time is converted and sent as two 32-bit words ahead of the name.
int set_file_time(const char *path, int64_t mtime) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    if (name.empty()) {
        return bad_name();
    }
    uint32_t words[2];
    split_clock_words(unix_to_psion_time(mtime), words);
    std::string before;
    put_u32(&before, words[0]);
    put_u32(&before, words[1]);
    return name_request(RFSV_SET_MODIFIED, before, name);
}

int set_attributes(const char *path, int32_t set_mask, int32_t clear_mask) {
    int32_t error = 0;
    std::string name = whole_path(path, &error);
    if (name.empty()) {
        return bad_name();
    }
    // The directory bit and unknown bits are stripped from both masks; the set mask is sent before
    // the clear mask.
    uint32_t changeable = EPOC_KNOWN_ATTRIBUTES & ~static_cast<uint32_t>(PSION_ATTR_DIRECTORY);
    std::string before;
    put_u32(&before, static_cast<uint32_t>(set_mask) & changeable);
    put_u32(&before, static_cast<uint32_t>(clear_mask) & changeable);
    return name_request(RFSV_SET_ATT, before, name);
}

int rename_file(const char *old_path, const char *new_path) {
    int32_t error = 0;
    std::string from = whole_path(old_path, &error);
    std::string to = whole_path(new_path, &error);
    if (from.empty() || to.empty()) {
        return bad_name();
    }
    // A drive root cannot be renamed; the old name precedes the new one in the arguments.
    if (is_drive_root(from)) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ACCESS_DENIED);
    }
    std::string before;
    put_name(&before, from);
    return name_request(RFSV_RENAME, before, to);
}

}  // namespace

// Record layout: short-name length, attributes, size, modified time in two words, 12 bytes of type
// ids, long-name length and long name, padding to 4 bytes from the record's start, then the short
// name if present and padding again. A long name that would not fit dir_entry's name, or a short
// name over 256 bytes, fails the reader so a listing stops; on success the reader sits at the next
// record.
bool read_psion_entry(message_reader &reader, psion_entry *entry) {
    size_t start = reader.at;
    uint32_t short_length = reader.u32();
    entry->attributes = reader.u32();
    entry->size = reader.u32();
    uint32_t low = reader.u32();
    uint32_t high = reader.u32();
    entry->modified = join_clock_words(low, high);
    reader.skip(12);  // the file's type ids
    uint32_t long_length = reader.u32();
    if (reader.failed || long_length >= sizeof(dir_entry{}.name) || !reader.has(long_length)) {
        reader.failed = true;
        return false;
    }
    entry->name = reader.take(long_length);
    // Rounds the position up to a multiple of 4 from the record's start: a record at 0 whose name
    // ends at 33 moves to 36; when too few bytes remain, it jumps to the reply's end.
    auto pad = [&] {
        size_t over = (reader.at - start) % 4;
        if (over != 0) {
            reader.at = reader.left() >= 4 - over ? reader.at + 4 - over : reader.bytes.size();
        }
    };
    pad();
    if (short_length > 0) {
        if (short_length > 256 || !reader.has(short_length)) {
            reader.failed = true;
            return false;
        }
        reader.skip(short_length);
        pad();
    }
    return !reader.failed;
}

// Empty when the path is null, cannot be made absolute, or would not fit LINK_PATH_SIZE; *error is
// set only then.
std::string whole_path(const char *path, int32_t *error) {
    std::string whole = path == nullptr ? "" : absolute_psion_path(path);
    if (whole.empty() || whole.size() >= LINK_PATH_SIZE) {
        *error = PSION_5_ERROR_BAD_NAME;
        return "";
    }
    return whole;
}

int remote_entry(const std::string &path, psion_entry *entry) {
    std::string arguments;
    // "C:\Docs\" is asked for as "C:\Docs", while a root such as "C:\" keeps its backslash.
    std::string trimmed = path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
    put_name(&arguments, trimmed);
    std::string reply;
    size_t at = 0;
    if (int result = rfsv_request(RFSV_REMOTE_ENTRY, arguments, &reply, &at); result != 0) {
        return result;
    }
    message_reader reader(reply, at);
    return read_psion_entry(reader, entry) ? 0 : LINK_ERROR_BAD_RFSV_RESPONSE;
}

// The reply is discarded; only the request's result is returned.
int name_request(uint16_t command, const std::string &before, const std::string &name) {
    std::string arguments = before;
    put_name(&arguments, name);
    std::string reply;
    size_t at = 0;
    return rfsv_request(command, arguments, &reply, &at);
}

void close_handle(uint32_t handle) {
    std::string arguments;
    put_u32(&arguments, handle);
    std::string reply;
    size_t at = 0;
    // A handheld refusal restores the earlier last_error, so a close after a failed copy leaves
    // the copy's error as the one reported.
    int32_t kept = link_channels[link_file_channel].last_error;
    if (rfsv_request(RFSV_CLOSE_HANDLE, arguments, &reply, &at) == LINK_ERROR_PSION) {
        link_channels[link_file_channel].last_error = kept;
    }
}

const file_operations ncpd_file_ops = {
    {}, stat_file, delete_file, make_dir, query_volume, nullptr,
    set_file_time, set_attributes, rename_file, nullptr, psion_attribute_text, remove_dir,
};
