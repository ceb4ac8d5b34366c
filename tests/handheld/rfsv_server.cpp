// SYS$RFSV as a Series 5 serves it (RFSV32): requests "u16 command, u16
// serial, arguments", replies "u16 0x11, u16 serial, i32 status, results",
// over the files of the root folder. Each session has its own handles (from
// 0x100) and session path; its open files and listings go with its channel.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "cp1252.h"
#include "handheld_files.h"
#include "handheld_state.h"
#include "wire_bytes.h"

namespace {

// These are the command codes as they come in each request's first u16; `run` answers any other
// code with E_NOT_SUPPORTED.
enum rfsv_command {
    CLOSE_HANDLE = 0x01, OPEN_DIR = 0x10, READ_DIR = 0x12, GET_DRIVE_LIST = 0x13, DRIVE_INFO = 0x14,
    SET_VOLUME_LABEL = 0x15, OPEN_FILE = 0x16, TEMP_FILE = 0x17, READ_FILE = 0x18, WRITE_FILE = 0x19,
    SEEK_FILE = 0x1a, DELETE = 0x1b, REMOTE_ENTRY = 0x1c, FLUSH = 0x1d, SET_SIZE = 0x1e, RENAME = 0x1f,
    MK_DIR_ALL = 0x20, RM_DIR = 0x21, SET_ATT = 0x22, ATT = 0x23, SET_MODIFIED = 0x24, MODIFIED = 0x25,
    SET_SESSION_PATH = 0x26, SESSION_PATH = 0x27, READ_WRITE_FILE = 0x28, CREATE_FILE = 0x29,
    REPLACE_FILE = 0x2a, PATH_TEST = 0x2b
};
// For OPEN_FILE, this mode bit asks for write access. CREATE_FILE, REPLACE_FILE and TEMP_FILE open
// for writing whatever the mode.
constexpr uint32_t MODE_READ_WRITE = 0x0200;
// With MATCH_EXCLUSIVE set, OPEN_DIR lists only entries that share at least one attribute bit with
// the mask's low byte.
constexpr uint32_t WANT_UIDS = 0x10000000, MATCH_EXCLUSIVE = 0x40000000;
constexpr size_t LISTING_ROOM = 2000;   // bytes of entry records a READ_DIR reply holds at most
constexpr size_t LONGEST_READ = 16000;  // bytes a READ_FILE reply holds at most
constexpr size_t SMALL_TRANSFER = 2000;  // hostile "small-transfers": the most a read or write may move
// This is how many made-up entries the "huge-listing" mode adds after the real ones.
constexpr size_t HUGE_LISTING = 100000;
// Open files and open listings are each capped at this many, counted separately.
constexpr size_t MOST_HANDLES = 1024;

// `written` goes true on the first successful write, so the archive bit is set once per handle
// rather than on every write.
struct open_file {
    int fd = -1;
    bool writable = false;
    bool written = false;
};

// All records are built when the folder is opened; READ_DIR then hands them out from `next`, so
// later changes on disk do not show in an open listing.
struct listing {
    std::vector<std::string> records;
    size_t next = 0;
    size_t extra = 0;  // hostile: made-up entries still to come
};

// The record is nine u32 fields followed by the name: attributes, size (cut to 32 bits), and the
// time as low then high halves. The name length is a separate argument, so a hostile mode can
// claim a length the name does not have.
std::string entry_record(uint32_t attributes, uint64_t size, uint64_t time, const std::string &name,
                         uint32_t name_length) {
    wire_writer out;
    out.u32(0);  // no short name
    out.u32(attributes);
    out.u32(static_cast<uint32_t>(size));
    out.u32(static_cast<uint32_t>(time));
    out.u32(static_cast<uint32_t>(time >> 32));
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(name_length);
    out.text(name);
    out.pad_to(0, 4);
    return out.bytes;
}

// Each channel gets one of these. Files and listings draw handles from one counter, so a handle
// names at most one of them, and CLOSE_HANDLE can look in both maps.
struct rfsv_session : server_session {
    std::map<uint32_t, open_file> files;
    std::map<uint32_t, listing> listings;
    uint32_t next_handle = 0x100;
    std::string session_path = "C:\\";
    int temp_counter = 0;

    // Open listings hold no descriptors; only the files need closing when the channel goes.
    ~rfsv_session() override {
        for (auto &entry : files) {
            close(entry.second.fd);
        }
    }

    // There is one hostile mode name per handheld, compared whole, so only one misbehaviour is
    // active at a time.
    bool hostile(const char *kind) const { return state->hostile == kind; }

    // Skips zero and any handle still in use in either map. For example, with 0x100 still open as
    // a file, the next handle is 0x101.
    uint32_t new_handle() {
        while (files.count(next_handle) != 0 || listings.count(next_handle) != 0 || next_handle == 0) {
            next_handle++;
        }
        return next_handle++;
    }

    // The size and time come from the disk entry; the name sent is the caller's `wire_name`.
    std::string record_of(const found_entry &entry, const std::string &wire_name) {
        uint32_t length = static_cast<uint32_t>(wire_name.size());
        if (hostile("dir-overlong-name")) {
            length = 0x7FFFFF00u;
        }
        return entry_record(read_attributes(entry), static_cast<uint64_t>(entry.info.st_size),
                            wire_time(state, entry.info), wire_name, length);
    }

    // The name argument is a u16-counted string. Relative names are resolved against this
    // session's `session_path`, and wildcards are accepted only when the caller allows them.
    int32_t parse(wire_reader &in, psion_path *path, bool wildcards = false) {
        std::string name = in.counted16();
        if (!in.ok) {
            return E_ARGUMENT;
        }
        return parse_psion_path(name, session_path, path, wildcards);
    }

    // Finds the entry that a name argument names; E_NONE only when it exists.
    int32_t existing(wire_reader &in, found_entry *entry) {
        psion_path path;
        if (int32_t error = parse(in, &path); error != E_NONE) {
            return error;
        }
        if (int32_t error = find_entry(state, path, entry); error != E_NONE) {
            return error;
        }
        return entry->exists ? E_NONE : E_NOT_FOUND;
    }

    // The stored attributes are read as decimal text and archive is added, keeping only the
    // hidden, system and archive bits. With no stored value, only archive is written. A failed
    // write of the attribute is ignored and the open or write still succeeds.
    void set_archive(int fd) {
        char text[16];
        ssize_t length = fgetxattr(fd, "user.psion.attributes", text, sizeof text - 1);
        uint32_t kept = A_ARCHIVE;
        if (length > 0) {
            text[length] = '\0';
            kept = static_cast<uint32_t>(strtoul(text, nullptr, 10)) | A_ARCHIVE;
        }
        std::string value = std::to_string(kept & (A_HIDDEN | A_SYSTEM | A_ARCHIVE));
        fsetxattr(fd, "user.psion.attributes", value.data(), value.size(), 0);
    }

    // The last path part is the wildcard pattern; clearing it leaves the path naming the folder
    // itself. Hidden, system and directory entries are listed only when the request's mask
    // includes their bits.
    int32_t open_dir(wire_reader &in, wire_writer *out) {
        uint32_t mask = in.u32();
        psion_path path;
        if (int32_t error = parse(in, &path, true); error != E_NONE) {
            return error;
        }
        std::string pattern = path.parts.back();
        path.parts.back().clear();
        found_entry folder;
        if (int32_t error = find_entry(state, path, &folder); error != E_NONE) {
            return error;
        }
        if (!folder.exists || !S_ISDIR(folder.info.st_mode)) {
            return E_PATH_NOT_FOUND;
        }
        if (listings.size() >= MOST_HANDLES) {
            return E_IN_USE;
        }
        listing made;
        if (hostile("dir-slash-name")) {
            // Five made-up names go ahead of the real entries: ones holding either slash, a "..",
            // an escape byte and a tab.
            for (const char *name : {"a\\b", "c/d", "..", "x\x1by", "tab\there"}) {
                made.records.push_back(entry_record(A_ARCHIVE, 3, wire_time(state, folder.info), name,
                                                    static_cast<uint32_t>(strlen(name))));
            }
        }
        for (const folder_entry &item : list_folder(folder.folder_fd)) {
            uint32_t attributes = attributes_of(folder.folder_fd, item.disk_name, item.info);
            uint32_t special = attributes & (A_HIDDEN | A_SYSTEM | A_DIRECTORY);
            if ((special & ~mask) != 0 || !wildcard_match(pattern, item.wire_name)) {
                continue;
            }
            if ((mask & MATCH_EXCLUSIVE) != 0 && (attributes & mask & 0xFF) == 0) {
                continue;
            }
            uint32_t length = static_cast<uint32_t>(item.wire_name.size());
            if (hostile("dir-overlong-name")) {
                length = 0x7FFFFF00u;
            }
            made.records.push_back(entry_record(attributes, static_cast<uint64_t>(item.info.st_size),
                                                wire_time(state, item.info), item.wire_name, length));
        }
        if (hostile("huge-listing")) {
            made.extra = HUGE_LISTING;
        }
        (void)WANT_UIDS;  // every entry carries its UIDs (zero for plain files)
        // A handle is taken only after the listing is built, so a failed OPEN_DIR uses none.
        uint32_t handle = new_handle();
        listings[handle] = std::move(made);
        out->u32(handle);
        return E_NONE;
    }

    // Each reply carries whole records up to LISTING_ROOM bytes; a record that would overflow
    // waits for the next reply. With 44-byte records, 45 fit (1980 bytes) and the 46th would make
    // 2024. A reply with nothing in it is E_EOF. The listing stays open until CLOSE_HANDLE.
    int32_t read_dir(wire_reader &in, wire_writer *out) {
        uint32_t handle = in.u32();
        auto found = listings.find(handle);
        if (!in.ok || found == listings.end()) {
            return E_BAD_HANDLE;
        }
        listing &list = found->second;
        // In this mode each reply is one record cut to its first 20 bytes, so its name length runs
        // past the reply.
        if (hostile("dir-bad-length") && list.next < list.records.size()) {
            out->text(list.records[list.next++].substr(0, 20));
            return E_NONE;
        }
        size_t start = out->bytes.size();
        while (list.next < list.records.size() &&
               out->bytes.size() - start + list.records[list.next].size() <= LISTING_ROOM) {
            out->text(list.records[list.next++]);
        }
        // Made-up entries follow the real ones and are numbered from 0, so the first is
        // file000000.txt. They obey the same byte limit.
        while (list.next >= list.records.size() && list.extra > 0) {
            char name[32];
            snprintf(name, sizeof name, "file%06zu.txt", HUGE_LISTING - list.extra);
            std::string record = entry_record(A_ARCHIVE, 100, EPOC_TO_UNIX_US, name, static_cast<uint32_t>(strlen(name)));
            if (out->bytes.size() - start + record.size() > LISTING_ROOM) {
                break;
            }
            out->text(record);
            list.extra--;
        }
        return out->bytes.size() == start ? E_EOF : E_NONE;
    }

    // The reply is 26 bytes, one per drive letter from A to Z, with 0 for any drive that cannot be
    // opened.
    int32_t drive_list(wire_writer *out) {
        for (int drive = 0; drive < 26; drive++) {
            int fd = open_drive(state, drive);
            out->u8(fd < 0 ? 0 : drive_attributes(drive));
            if (fd >= 0) {
                close(fd);
            }
        }
        return E_NONE;
    }

    static uint32_t drive_attributes(int drive) {
        char letter = static_cast<char>('A' + drive);
        return letter == 'Z' ? 0x13 : letter == 'C' || letter == 'M' ? 0x11 : 0x21;
    }

    // A label set by SET_VOLUME_LABEL wins over the default name for the letter.
    std::string volume_name(int drive) const {
        if (!state->volume_names[drive].empty()) {
            return state->volume_names[drive];
        }
        char letter = static_cast<char>('A' + drive);
        return letter == 'C' || letter == 'M' ? "Internal" : letter == 'Z' ? "ROM" : "Disk";
    }

    // Total and free space are 64-bit values sent as low then high halves. If `fstatvfs` fails,
    // the zeroed struct makes both 0. The name is u32-counted and followed by one zero byte.
    int32_t drive_info(wire_reader &in, wire_writer *out) {
        uint32_t drive = in.u32();
        if (!in.ok || drive > 25) {
            return E_ARGUMENT;
        }
        int fd = open_drive(state, static_cast<int>(drive));
        if (fd < 0) {
            return E_NOT_READY;
        }
        struct statvfs volume {};
        fstatvfs(fd, &volume);
        close(fd);
        char letter = static_cast<char>('A' + drive);
        uint64_t size = static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
        uint64_t free_bytes = static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
        out->u32(letter == 'Z' ? 7 : letter == 'C' || letter == 'M' ? 5 : 6);
        out->u32(0);
        out->u32(drive_attributes(static_cast<int>(drive)));
        out->u32(letter == 'Z' ? 0x08 : 0x04);
        out->u32(0x1000 + drive);
        out->u32(static_cast<uint32_t>(size));
        out->u32(static_cast<uint32_t>(size >> 32));
        out->u32(static_cast<uint32_t>(free_bytes));
        out->u32(static_cast<uint32_t>(free_bytes >> 32));
        std::string name = volume_name(static_cast<int>(drive));
        out->u32(static_cast<uint32_t>(name.size()));
        out->text(name);
        out->u8(0);
        return E_NONE;
    }

    // OPEN_FILE, CREATE_FILE and REPLACE_FILE share this. OPEN_FILE needs an existing file,
    // CREATE_FILE refuses one that exists, and REPLACE_FILE creates or truncates. O_NOFOLLOW makes
    // `openat` fail when the final name is a symbolic link.
    int32_t open_a_file(wire_reader &in, wire_writer *out, int command) {
        uint32_t mode = in.u32();
        psion_path path;
        if (int32_t error = parse(in, &path); error != E_NONE) {
            return error;
        }
        if (path.parts.back().empty()) {
            return E_BAD_NAME;
        }
        found_entry entry;
        if (int32_t error = find_entry(state, path, &entry); error != E_NONE) {
            return error;
        }
        if (files.size() >= MOST_HANDLES) {
            return E_IN_USE;
        }
        if (entry.exists && S_ISDIR(entry.info.st_mode)) {
            return E_ACCESS_DENIED;
        }
        // A file without its owner-write bit counts as read-only, so any open that would write it
        // is refused before anything is created or truncated.
        bool read_only = entry.exists && (entry.info.st_mode & S_IWUSR) == 0;
        int flags = O_NOFOLLOW | O_CLOEXEC;
        bool writable = (mode & MODE_READ_WRITE) != 0 || command != OPEN_FILE;
        if (command == OPEN_FILE) {
            if (!entry.exists) {
                return E_NOT_FOUND;
            }
        } else if (command == CREATE_FILE) {
            if (entry.exists) {
                return E_EXISTS;
            }
            flags |= O_CREAT | O_EXCL;
        } else {
            flags |= O_CREAT | O_TRUNC;
        }
        if (writable && read_only) {
            return E_ACCESS_DENIED;
        }
        flags |= writable ? O_RDWR : O_RDONLY;
        int fd = openat(entry.folder_fd, entry.disk_name.c_str(), flags, 0644);
        if (fd < 0) {
            return epoc_error_of_errno(errno);
        }
        // Files that are created or replaced are marked for archive at once, even if nothing is
        // ever written to them.
        if (command != OPEN_FILE) {
            set_archive(fd);
        }
        uint32_t handle = new_handle();
        files[handle] = {fd, writable, false};
        out->u32(handle);
        return E_NONE;
    }

    // The pointer stays valid until that handle's entry is erased from `files`.
    open_file *file_of(uint32_t handle) {
        auto found = files.find(handle);
        return found == files.end() ? nullptr : &found->second;
    }

    // At most 16000 bytes are read, whatever count was asked for. At end of file the reply carries
    // zero bytes with E_NONE, not E_EOF.
    int32_t read_file(wire_reader &in, wire_writer *out) {
        uint32_t handle = in.u32();
        uint32_t count = in.u32();
        open_file *file = file_of(handle);
        if (!in.ok || file == nullptr) {
            return E_BAD_HANDLE;
        }
        if (hostile("small-transfers") && count > SMALL_TRANSFER) {
            return E_ARGUMENT;
        }
        size_t wanted = std::min<size_t>(count, LONGEST_READ);
        std::string data(wanted, '\0');
        ssize_t got = read(file->fd, data.data(), wanted);
        if (got < 0) {
            return epoc_error_of_errno(errno);
        }
        data.resize(static_cast<size_t>(got));
        // "file-grows" pads a short read with 'G' up to the wanted size; "read-overlong" then adds
        // 100 'X' bytes beyond what was asked.
        if (hostile("file-grows") && data.size() < wanted) {
            data.append(wanted - data.size(), 'G');
        }
        if (hostile("read-overlong")) {
            data.append(100, 'X');
        }
        out->text(data);
        return E_NONE;
    }

    // The data is everything after the handle. The loop keeps writing after partial writes until
    // all of it is on disk.
    int32_t write_file(wire_reader &in) {
        uint32_t handle = in.u32();
        open_file *file = file_of(handle);
        if (!in.ok || file == nullptr) {
            return E_BAD_HANDLE;
        }
        if (!file->writable) {
            return E_ACCESS_DENIED;
        }
        std::string data = in.rest();
        if (hostile("small-transfers") && data.size() > SMALL_TRANSFER) {
            return E_ARGUMENT;
        }
        size_t done = 0;
        while (done < data.size()) {
            ssize_t wrote = write(file->fd, data.data() + done, data.size() - done);
            if (wrote <= 0) {
                return epoc_error_of_errno(errno);
            }
            done += static_cast<size_t>(wrote);
        }
        if (!file->written) {
            file->written = true;
            set_archive(file->fd);
        }
        return E_NONE;
    }

    // The arguments come as offset, handle, whence. Whence 0 or 1 seeks from the start, 2 from the
    // current position, and 3 from the end. The new position is sent cut to 32 bits.
    int32_t seek_file(wire_reader &in, wire_writer *out) {
        int32_t offset = static_cast<int32_t>(in.u32());
        uint32_t handle = in.u32();
        uint32_t whence = in.u32();
        open_file *file = file_of(handle);
        if (!in.ok || file == nullptr) {
            return E_BAD_HANDLE;
        }
        int how = whence <= 1 ? SEEK_SET : whence == 2 ? SEEK_CUR : whence == 3 ? SEEK_END : -1;
        if (how < 0) {
            return E_ARGUMENT;
        }
        off_t at = lseek(file->fd, offset, how);
        if (at < 0) {
            return E_ARGUMENT;
        }
        out->u32(static_cast<uint32_t>(at));
        return E_NONE;
    }

    int32_t delete_file(wire_reader &in) {
        found_entry entry;
        if (int32_t error = existing(in, &entry); error != E_NONE) {
            return error;
        }
        // Folders, read-only files, and entries found without a disk name are refused.
        if (entry.disk_name.empty() || S_ISDIR(entry.info.st_mode) || (entry.info.st_mode & S_IWUSR) == 0) {
            return E_ACCESS_DENIED;
        }
        return unlinkat(entry.folder_fd, entry.disk_name.c_str(), 0) == 0 ? E_NONE : epoc_error_of_errno(errno);
    }

    // The reply uses the name found on disk, converted to CP1252, when there is one; otherwise it
    // uses the last part as the request gave it.
    int32_t remote_entry(wire_reader &in, wire_writer *out) {
        psion_path path;
        if (int32_t error = parse(in, &path); error != E_NONE) {
            return error;
        }
        found_entry entry;
        if (int32_t error = find_entry(state, path, &entry); error != E_NONE) {
            return error;
        }
        if (!entry.exists) {
            return E_NOT_FOUND;
        }
        std::string name = path.parts.back();
        if (!entry.disk_name.empty()) {
            utf8_to_cp1252(entry.disk_name, &name);
        }
        out->text(record_of(entry, name));
        return E_NONE;
    }

    int32_t set_size(wire_reader &in) {
        uint32_t handle = in.u32();
        uint32_t size = in.u32();
        open_file *file = file_of(handle);
        if (!in.ok || file == nullptr) {
            return E_BAD_HANDLE;
        }
        if (!file->writable) {
            return E_ACCESS_DENIED;
        }
        return ftruncate(file->fd, size) == 0 ? E_NONE : epoc_error_of_errno(errno);
    }

    // Both names must be on the same drive. A target that already exists is refused unless it has
    // the same device and inode as the source, that is, unless it is the same file. The new name
    // is converted from CP1252 to UTF-8 for the disk.
    int32_t rename_entry(wire_reader &in) {
        psion_path from_path, to_path;
        if (int32_t error = parse(in, &from_path); error != E_NONE) {
            return error;
        }
        if (int32_t error = parse(in, &to_path); error != E_NONE) {
            return error;
        }
        if (from_path.parts.back().empty() || to_path.parts.back().empty() || from_path.drive != to_path.drive) {
            return E_BAD_NAME;
        }
        found_entry from, to;
        if (int32_t error = find_entry(state, from_path, &from); error != E_NONE) {
            return error;
        }
        if (!from.exists) {
            return E_NOT_FOUND;
        }
        if (int32_t error = find_entry(state, to_path, &to); error != E_NONE) {
            return error;
        }
        if (to.exists && !(to.info.st_ino == from.info.st_ino && to.info.st_dev == from.info.st_dev)) {
            return E_EXISTS;
        }
        std::string target = cp1252_to_utf8(to_path.parts.back());
        return renameat(from.folder_fd, from.disk_name.c_str(), to.folder_fd, target.c_str()) == 0
                   ? E_NONE
                   : epoc_error_of_errno(errno);
    }

    int32_t make_dirs(wire_reader &in) {
        psion_path path;
        if (int32_t error = parse(in, &path); error != E_NONE) {
            return error;
        }
        if (!path.parts.back().empty()) {
            path.parts.push_back("");  // a folder name without its '\'
        }
        // The drive is opened only to report E_NOT_READY before any lookup; the lookups use their
        // own folders.
        int folder = open_drive(state, path.drive);
        if (folder < 0) {
            return E_NOT_READY;
        }
        int32_t result = E_EXISTS;
        // The last part is always the empty name after the final '\', so it is never created.
        for (size_t index = 0; index + 1 < path.parts.size(); index++) {
            psion_path step;
            step.drive = path.drive;
            step.parts.assign(path.parts.begin(), path.parts.begin() + static_cast<long>(index) + 1);
            found_entry entry;
            int32_t error = find_entry(state, step, &entry);
            if (error != E_NONE) {
                result = error;
                break;
            }
            if (entry.exists) {
                if (!S_ISDIR(entry.info.st_mode)) {
                    result = E_PATH_NOT_FOUND;
                    break;
                }
                continue;
            }
            if (mkdirat(entry.folder_fd, entry.disk_name.c_str(), 0755) != 0) {
                result = epoc_error_of_errno(errno);
                break;
            }
            result = E_NONE;
        }
        close(folder);
        return result;
    }

    // A trailing '\' is dropped so the last part names the folder itself. A folder that still has
    // entries gives E_IN_USE.
    int32_t remove_dir(wire_reader &in) {
        psion_path path;
        if (int32_t error = parse(in, &path); error != E_NONE) {
            return error;
        }
        if (path.parts.back().empty()) {
            path.parts.pop_back();
        }
        if (path.parts.empty()) {
            return E_ACCESS_DENIED;  // the drive itself
        }
        found_entry entry;
        if (int32_t error = find_entry(state, path, &entry); error != E_NONE) {
            return error;
        }
        if (!entry.exists) {
            return E_NOT_FOUND;
        }
        if (!S_ISDIR(entry.info.st_mode)) {
            return E_PATH_NOT_FOUND;
        }
        if (unlinkat(entry.folder_fd, entry.disk_name.c_str(), AT_REMOVEDIR) != 0) {
            return errno == ENOTEMPTY || errno == EEXIST ? E_IN_USE : epoc_error_of_errno(errno);
        }
        return E_NONE;
    }

    int32_t set_att(wire_reader &in) {
        uint32_t set = in.u32();
        uint32_t clear = in.u32();
        found_entry entry;
        if (int32_t error = existing(in, &entry); error != E_NONE) {
            return error;
        }
        // `set` is applied before `clear`, so a bit in both ends up cleared.
        uint32_t attributes = (read_attributes(entry) | set) & ~clear;
        return write_attributes(entry, attributes);
    }

    int32_t att(wire_reader &in, wire_writer *out) {
        found_entry entry;
        if (int32_t error = existing(in, &entry); error != E_NONE) {
            return error;
        }
        out->u32(read_attributes(entry));
        return E_NONE;
    }

    int32_t set_modified(wire_reader &in) {
        uint64_t low = in.u32();
        uint64_t high = in.u32();
        found_entry entry;
        if (int32_t error = existing(in, &entry); error != E_NONE) {
            return error;
        }
        // The two u32 halves form the 64-bit time, low half first.
        return set_wire_time(state, entry, low | (high << 32));
    }

    int32_t modified(wire_reader &in, wire_writer *out) {
        found_entry entry;
        if (int32_t error = existing(in, &entry); error != E_NONE) {
            return error;
        }
        uint64_t time = wire_time(state, entry.info);
        out->u32(static_cast<uint32_t>(time));
        out->u32(static_cast<uint32_t>(time >> 32));
        return E_NONE;
    }

    // The path is stored in a fixed form: the drive letter, ":\", then each non-empty part
    // followed by '\'. Later relative names in this session are resolved against it.
    int32_t set_session_path(wire_reader &in) {
        std::string name = in.counted16();
        psion_path path;
        if (!in.ok) {
            return E_ARGUMENT;
        }
        if (int32_t error = parse_psion_path(name, session_path, &path); error != E_NONE) {
            return error;
        }
        std::string text(1, static_cast<char>('A' + path.drive));
        text += ":\\";
        for (const std::string &part : path.parts) {
            if (!part.empty()) {
                text += part + "\\";
            }
        }
        session_path = text;
        return E_NONE;
    }

    // The arguments come as count, destination handle, source handle. Up to `count` bytes are
    // copied in 8 KB chunks from each file's current position. Copying stops early at the source's
    // end or on a read error, and the reply gives the bytes actually copied. A short write gives
    // E_DISK_FULL.
    int32_t read_write_file(wire_reader &in, wire_writer *out) {
        uint32_t count = in.u32();
        open_file *to = file_of(in.u32());
        open_file *from = file_of(in.u32());
        if (!in.ok || to == nullptr || from == nullptr) {
            return E_BAD_HANDLE;
        }
        if (!to->writable) {
            return E_ACCESS_DENIED;
        }
        uint32_t copied = 0;
        char buffer[8192];
        while (copied < count) {
            ssize_t got = read(from->fd, buffer, std::min<size_t>(sizeof buffer, count - copied));
            if (got <= 0) {
                break;
            }
            if (write(to->fd, buffer, static_cast<size_t>(got)) != got) {
                return E_DISK_FULL;
            }
            copied += static_cast<uint32_t>(got);
        }
        out->u32(copied);
        return E_NONE;
    }

    // The requests are built in wire form and passed through `make_dirs` and `open_a_file`, so the
    // same checks apply as for the PC's own requests. The folder's result is ignored: if it cannot
    // be made, the open fails and returns that error. Names run TMP00000.$$$ upward per session,
    // with up to 100 tries past names that exist. The reply is the handle, then the u16-counted
    // name.
    int32_t temp_file(wire_writer *out) {
        wire_writer request;
        request.u16(static_cast<uint32_t>(strlen("C:\\System\\Temp\\")));
        request.text("C:\\System\\Temp\\");
        wire_reader make_in(request.bytes);
        make_dirs(make_in);
        for (int attempt = 0; attempt < 100; attempt++) {
            char name[64];
            snprintf(name, sizeof name, "C:\\System\\Temp\\TMP%05d.$$$", temp_counter++);
            wire_writer open_request;
            open_request.u32(MODE_READ_WRITE);
            open_request.u16(static_cast<uint32_t>(strlen(name)));
            open_request.text(name);
            wire_reader open_in(open_request.bytes);
            wire_writer handle;
            int32_t error = open_a_file(open_in, &handle, CREATE_FILE);
            if (error == E_EXISTS) {
                continue;
            }
            if (error == E_NONE) {
                out->text(handle.bytes);
                out->u16(static_cast<uint32_t>(strlen(name)));
                out->text(name);
            }
            return error;
        }
        return E_EXISTS;
    }

    int32_t path_test(wire_reader &in) {
        found_entry entry;
        return existing(in, &entry);
    }

    int32_t run(int command, wire_reader &in, wire_writer *out) {
        switch (command) {
        // A handle is looked for among the files first and then among the listings; since handles
        // are never shared, at most one matches.
        case CLOSE_HANDLE: {
            uint32_t handle = in.u32();
            if (auto found = files.find(handle); found != files.end()) {
                close(found->second.fd);
                files.erase(found);
                return E_NONE;
            }
            return listings.erase(handle) != 0 ? E_NONE : E_BAD_HANDLE;
        }
        case OPEN_DIR: return open_dir(in, out);
        case READ_DIR: return read_dir(in, out);
        case GET_DRIVE_LIST: return drive_list(out);
        case DRIVE_INFO: return drive_info(in, out);
        case SET_VOLUME_LABEL: {
            uint32_t drive = in.u32();
            std::string label = in.counted16();
            if (!in.ok || drive > 25) {
                return E_ARGUMENT;
            }
            int fd = open_drive(state, static_cast<int>(drive));
            if (fd < 0) {
                return E_NOT_READY;
            }
            close(fd);
            // The label is cut at its first NUL byte and kept for the whole handheld, not just
            // this session.
            state->volume_names[drive] = label.substr(0, label.find('\0'));
            return E_NONE;
        }
        case OPEN_FILE: case CREATE_FILE: case REPLACE_FILE: return open_a_file(in, out, command);
        case TEMP_FILE: return temp_file(out);
        case READ_FILE: return read_file(in, out);
        case WRITE_FILE: return write_file(in);
        case SEEK_FILE: return seek_file(in, out);
        case DELETE: return delete_file(in);
        case REMOTE_ENTRY: return remote_entry(in, out);
        // FLUSH only checks that the handle is open.
        case FLUSH: return file_of(in.u32()) != nullptr ? E_NONE : E_BAD_HANDLE;
        case SET_SIZE: return set_size(in);
        case RENAME: return rename_entry(in);
        case MK_DIR_ALL: return make_dirs(in);
        case RM_DIR: return remove_dir(in);
        case SET_ATT: return set_att(in);
        case ATT: return att(in, out);
        case SET_MODIFIED: return set_modified(in);
        case MODIFIED: return modified(in, out);
        case SET_SESSION_PATH: return set_session_path(in);
        case SESSION_PATH:
            out->u16(static_cast<uint32_t>(session_path.size()));
            out->text(session_path);
            return E_NONE;
        case READ_WRITE_FILE: return read_write_file(in, out);
        case PATH_TEST: return path_test(in);
        default: return E_NOT_SUPPORTED;
        }
    }

    // A message too short for a command and serial is dropped with no reply. The command log is
    // capped at 100000 entries. On any error the results are discarded, so the reply carries only
    // the header and status.
    void request(const std::string &message) override {
        wire_reader in(message);
        uint32_t command = in.u16();
        uint32_t serial = in.u16();
        if (!in.ok) {
            return;
        }
        if (state->file_requests.size() < 100000) {
            state->file_requests.push_back(static_cast<uint16_t>(command));
        }
        wire_writer results;
        int32_t status = run(static_cast<int>(command), in, &results);
        if (status != E_NONE) {
            results.bytes.clear();
        }
        // "bad-status" replaces the status even after success, and keeps the results.
        if (hostile("bad-status")) {
            status = -1000;
        }
        wire_writer out;
        out.u16(0x11);
        out.u16(serial);
        out.u32(static_cast<uint32_t>(status));
        out.text(results.bytes);
        reply(out.bytes);
    }
};

} // namespace

// The session gets the handheld state before any request can reach it, since `hostile` and the
// file lookups read it.
server_session *make_rfsv_session(handheld_state *state) {
    server_session *session = new rfsv_session;
    session->state = state;
    return session;
}
