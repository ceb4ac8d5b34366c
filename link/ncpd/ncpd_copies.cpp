// Copies between the PC's files and the handheld's through ncpd, in reads
// of READ_CHUNK and writes of WRITE_CHUNK bytes. A copy from the handheld
// takes at most the size the handheld gave for the file when the copy
// began, and refuses a reply longer than asked for; the PC side's temporary
// and its rename are the console's.
// A copy to the handheld goes into a hidden new file beside the target,
// which takes the target's place when it is complete: the earlier file stays
// whole while the link breaks part-way, and the new file is removed (at
// once, or when the link is back).
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ncpd_link.h"
#include "ncpd_rfsv.h"

namespace {

// Bytes of one WRITE_FILE: the size plptools' own clients use. Larger
// writes were seen to reach the handheld out of step through Debian's ncpd
// 1.0.13 (and to crash it at 16000 bytes), and several writes in flight
// made copies slower, not faster; so writes go one 2000-byte request at a
// time.
constexpr uint32_t WRITE_CHUNK = 2000;
// Bytes asked for by one READ_FILE: each request costs about as much inside
// ncpd whatever its size, so few large ones are fast. A handheld that gives
// less is read on; one that refuses the size is asked for SMALL_READ from
// then on.
constexpr uint32_t READ_CHUNK = 16000;
constexpr uint32_t SMALL_READ = 2000;
uint32_t read_chunk = READ_CHUNK;
// Reads in flight at once (more gained nothing in measurements).
constexpr size_t READ_DEPTH = 1;
// Open modes: shared with readers, read only; exclusive, read and write.
constexpr uint32_t OPEN_READ_SHARED = 0x0001;
constexpr uint32_t OPEN_WRITE = 0x0200;

// The handheld's errors for a request larger than it takes.
bool refused_as_too_large(int result) {
    int32_t error = link_channels[link_file_channel].last_error;
    return result == LINK_ERROR_PSION && (error == -6 || error == -9 || error == -40);
}

// A copy that broke: the code, for the console's retry (21), or the break.
bool link_gone(int result) {
    return result == LINK_ERROR_RETRY || result == LINK_ERROR_BREAK_CONNECTION || result == LINK_ERROR_TIMEOUT ||
           result == 640;  // timed out
}

bool write_all(int fd, const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

// The handle of an open or create reply; false when the reply holds none.
bool read_handle(const std::string &reply, uint32_t *handle) {
    message_reader reader(reply, 8);
    *handle = reader.u32();
    return !reader.failed;
}

// Reads at most size bytes of the open handle into the PC file; 0 or a
// link code. The reads follow each other on the handle, so a reply shorter
// than asked (the handheld may give less) is followed by the next; a reply
// of no bytes is the end of the file (it got shorter since its size was
// given), and a reply longer than asked is refused.
int read_into(uint32_t handle, uint64_t size, int to) {
    uint64_t done = 0;
    bool ended = false;
    while (done < size && !ended) {
        std::vector<std::string> requests;
        std::vector<uint32_t> asked;
        uint64_t planned = done;
        while (requests.size() < READ_DEPTH && planned < size) {
            uint32_t count = size - planned < read_chunk ? static_cast<uint32_t>(size - planned) : read_chunk;
            std::string arguments;
            put_u32(&arguments, handle);
            put_u32(&arguments, count);
            requests.push_back(arguments);
            asked.push_back(count);
            planned += count;
        }
        std::vector<std::string> replies;
        int result = rfsv_requests(RFSV_READ_FILE, requests, &replies);
        if (refused_as_too_large(result) && read_chunk > SMALL_READ) {
            link_channels[link_file_channel].last_error = 0;
            read_chunk = SMALL_READ;
            continue;
        }
        if (result != 0) {
            return result;
        }
        for (size_t index = 0; index < replies.size(); index++) {
            size_t got = replies[index].size() - 8;
            if (got > asked[index] || (ended && got > 0)) {
                return LINK_ERROR_BAD_RFSV_RESPONSE;  // more than was asked for, or bytes after the end
            }
            if (!write_all(to, replies[index].data() + 8, got)) {
                return LINK_ERROR_WRITE_FILE;
            }
            done += got;
            ended = ended || got == 0;
        }
    }
    return 0;
}

// Writes the PC file's bytes to the open handle; 0 or a link code
// (LINK_ERROR_FILE_NOT_FOUND when the PC file could not be read).
int write_from(int from, uint32_t handle) {
    std::vector<char> block(WRITE_CHUNK);
    for (;;) {
        ssize_t got = read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return LINK_ERROR_FILE_NOT_FOUND;
        }
        if (got == 0) {
            return 0;
        }
        std::string arguments;
        put_u32(&arguments, handle);
        arguments.append(block.data(), static_cast<size_t>(got));
        std::string reply;
        size_t at = 0;
        if (int result = rfsv_request(RFSV_WRITE_FILE, arguments, &reply, &at); result != 0) {
            return result;
        }
    }
}

std::string hidden_name() {
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".tavlnk-";
    for (int index = 0; index < 6; index++) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

// Makes the hidden new file beside the target; 0 with its name and handle.
int create_hidden(const std::string &folder, std::string *name, uint32_t *handle) {
    for (int attempt = 0; attempt < 8; attempt++) {
        *name = folder + hidden_name();
        std::string arguments;
        put_u32(&arguments, OPEN_WRITE);
        put_name(&arguments, *name);
        std::string reply;
        size_t at = 0;
        int result = rfsv_request(RFSV_CREATE_FILE, arguments, &reply, &at);
        if (result == LINK_ERROR_PSION && link_channels[link_file_channel].last_error == EPOC_ALREADY_EXISTS) {
            link_channels[link_file_channel].last_error = 0;
            continue;
        }
        if (result != 0) {
            return result;
        }
        return read_handle(reply, handle) ? 0 : LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    return report_psion_error(CALL_ON_FILE, EPOC_ALREADY_EXISTS);
}

// Removes the hidden file now, or once the link is back.
void drop_hidden(const std::string &name, int cause) {
    if (link_gone(cause) && cause != LINK_ERROR_RETRY) {
        ncpd.leftovers.push_back(name);
        return;
    }
    int32_t kept = link_channels[link_file_channel].last_error;
    if (name_request(RFSV_DELETE, "", name) != 0) {
        link_channels[link_file_channel].last_error = kept;
        if (ncpd.rfsv < 0) {
            ncpd.leftovers.push_back(name);
        }
    }
}

// The hidden file takes the target's place: renamed onto a new name, or,
// as the handheld refuses to rename onto a file, after the earlier file,
// when it may be replaced (no folder, not read-only), is deleted; *kept
// gets its hidden and system bits. *deleted tells that the target is gone:
// the hidden file, complete, then stays where it is whatever follows.
int put_in_place(const std::string &hidden, const std::string &target, uint32_t *kept, bool *deleted) {
    std::string before;
    put_name(&before, hidden);
    int result = name_request(RFSV_RENAME, before, target);
    if (result != LINK_ERROR_PSION || link_channels[link_file_channel].last_error != EPOC_ALREADY_EXISTS) {
        return result;
    }
    link_channels[link_file_channel].last_error = 0;
    psion_entry existing;
    if (int found = remote_entry(target, &existing); found != 0) {
        return found;
    }
    if (existing.attributes & (PSION_ATTR_DIRECTORY | PSION_ATTR_READ_ONLY)) {
        return report_psion_error(CALL_ON_FILE, EPOC_ACCESS_DENIED);
    }
    *kept = existing.attributes & (PSION_ATTR_HIDDEN | PSION_ATTR_SYSTEM);
    result = name_request(RFSV_DELETE, "", target);
    if (result == 0) {
        *deleted = true;
        result = name_request(RFSV_RENAME, before, target);
    }
    return result;
}

}  // namespace

int ncpd_copy_from_psion(const char *psion_path, const char *pc_path) {
    int32_t error = 0;
    std::string name = whole_path(psion_path, &error);
    if (name.empty()) {
        return report_psion_error(CALL_ON_FILE, EPOC_BAD_NAME);
    }
    psion_entry entry;
    if (int result = remote_entry(name, &entry); result != 0) {
        return result;
    }
    if (entry.attributes & PSION_ATTR_DIRECTORY) {
        return report_psion_error(CALL_ON_FILE, EPOC_ACCESS_DENIED);
    }
    std::string arguments;
    put_u32(&arguments, OPEN_READ_SHARED);
    put_name(&arguments, name);
    std::string reply;
    size_t at = 0;
    if (int result = rfsv_request(RFSV_OPEN_FILE, arguments, &reply, &at); result != 0) {
        return result;
    }
    uint32_t handle = 0;
    if (!read_handle(reply, &handle)) {
        return LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    int to = pc_path == nullptr ? -1 : open(pc_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int result = to < 0 ? LINK_ERROR_WRITE_FILE : read_into(handle, entry.size, to);
    if (to >= 0 && close(to) != 0 && result == 0) {
        result = LINK_ERROR_WRITE_FILE;
    }
    if (!link_gone(result)) {
        close_handle(handle);
    }
    return result;
}

int ncpd_copy_to_psion(const char *pc_path, const char *psion_path) {
    int from = pc_path == nullptr ? -1 : open(pc_path, O_RDONLY | O_CLOEXEC);
    struct stat source {};
    if (from < 0 || fstat(from, &source) != 0 || S_ISDIR(source.st_mode)) {
        if (from >= 0) {
            close(from);
        }
        return LINK_ERROR_FILE_NOT_FOUND;
    }
    int32_t error = 0;
    std::string target = whole_path(psion_path, &error);
    if (target.empty() || target.back() == '\\') {
        close(from);
        return report_psion_error(CALL_ON_FILE, EPOC_BAD_NAME);
    }
    // What stands at the target is looked at only when the new file is
    // complete and the rename onto it is refused: a copy onto a new name
    // costs no more requests than the copy itself and its rename.
    int result = 0;
    std::string hidden;
    uint32_t handle = 0;
    if (result == 0) {
        result = create_hidden(target.substr(0, target.rfind('\\') + 1), &hidden, &handle);
        if (result != 0) {
            hidden.clear();
        }
    }
    if (result == 0) {
        result = write_from(from, handle);
        if (!link_gone(result)) {
            close_handle(handle);
        }
    }
    close(from);
    uint32_t kept = 0;
    if (result == 0) {
        bool deleted = false;
        result = put_in_place(hidden, target, &kept, &deleted);
        if (result == 0 || deleted) {
            hidden.clear();  // renamed into place, or the only copy of the bytes now
        }
    }
    // A file written on the handheld is new since the last backup (the
    // handheld marks a new file so itself); the hidden and system bits the
    // earlier file had stay.
    if (result == 0 && kept != 0) {
        std::string before;
        put_u32(&before, kept | PSION_ATTR_ARCHIVE);
        put_u32(&before, 0);
        result = name_request(RFSV_SET_ATT, before, target);
    }
    if (result != 0 && !hidden.empty()) {
        drop_hidden(hidden, result);
    }
    return result;
}
