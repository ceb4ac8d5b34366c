// Copies between the PC's files and the handheld's through ncpd, in reads
// of READ_CHUNK and writes of WRITE_CHUNK bytes. A copy from the handheld
// takes at most the size the handheld gave for the file when the copy
// began, and refuses a reply longer than asked for; the PC side's temporary
// and its rename are the console's.
// A copy to a name that is free goes straight to that name (nothing earlier
// is there to lose) and is deleted when the link breaks part-way; a copy
// onto a file that exists goes into a hidden new file beside it, which takes
// the target's place when it is complete, so that the earlier file stays
// whole. What a break leaves is removed at once, or when the link is back.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ncpd_link.h"
#include "ncpd_rfsv.h"

namespace {

// Bytes of one WRITE_FILE: as many as fill the nine 250-byte NCP fragments
// that plptools' own 2000-byte writes take (the request's 8 bytes of command,
// serial and handle come first), so that the link carries no more packets a
// request than theirs, and a 2 KB file goes in one request (unless it holds
// many bytes the line escapes: LINK_BUDGET below). Debian's ncpd
// 1.0.13 was seen to crash ("double free or corruption") on writes of 15000
// bytes, and through ncpd a socket's requests are taken one each 10 ms
// however many are in flight; so writes go one at a time. A handheld that
// refuses the size is written SMALL_WRITE bytes a request from then on.
constexpr uint32_t WRITE_CHUNK = 9 * 250 - 8;
constexpr uint32_t SMALL_WRITE = 2000;
uint32_t write_chunk = WRITE_CHUNK;
// ncpd 1.0.13 puts the frames of a request into an output buffer of about
// 4 KB and loses what does not fit: a frame cut short, sent again cut short,
// and the request is never answered. On the line every 0x10 and 0x03 byte
// takes two bytes, so a write of such bytes is cut to keep its frames (250
// bytes of NCP fragment each, with at most 17 bytes of frame, sequence and
// NCP header, all escaped) within LINK_BUDGET bytes: a file of those bytes
// alone goes some 1700 bytes a request, any other file WRITE_CHUNK.
constexpr size_t NCP_FRAGMENT = 250;
constexpr size_t FRAME_OVERHEAD = 17;
constexpr size_t REQUEST_HEAD = 8;  // command, serial, handle
constexpr size_t LINK_BUDGET = 3600;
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
// given), and a reply longer than asked, or bytes after the end, would take
// the copy past the size the handheld gave: the copy ends as a failed read
// (LINK_ERROR_READ_FILE), as the emulated handheld's does.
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
                return LINK_ERROR_READ_FILE;  // more than was asked for, or bytes after the end
            }
            if (!write_all_bytes(to, replies[index].data() + 8, got)) {
                return LINK_ERROR_WRITE_FILE;
            }
            done += got;
            ended = ended || got == 0;
        }
    }
    return 0;
}

// How many of the bytes (at most count) one write may carry so that its
// frames on the line stay within LINK_BUDGET.
size_t piece_on_the_link(const char *bytes, size_t count) {
    size_t wire = 2 * REQUEST_HEAD + FRAME_OVERHEAD;  // the head, escaped or not, in the first fragment
    for (size_t index = 0; index < count; index++) {
        if ((REQUEST_HEAD + index) % NCP_FRAGMENT == 0) {
            wire += FRAME_OVERHEAD;  // the next fragment's frame
        }
        wire += bytes[index] == 0x10 || bytes[index] == 0x03 ? 2 : 1;
        if (wire > LINK_BUDGET) {
            return index;
        }
    }
    return count;
}

// The bytes of a copy handed to the handheld, the request in flight
// included, and those it acknowledged.
struct write_progress {
    uint64_t sent = 0;
    uint64_t acknowledged = 0;
};

// Writes the PC file's bytes to the open handle; 0 or a link code
// (LINK_ERROR_FILE_NOT_FOUND when the PC file could not be read).
int write_from(int from, uint32_t handle, write_progress *progress) {
    std::vector<char> block(WRITE_CHUNK);
    size_t held = 0;  // bytes of the block read from the PC file, not yet written
    bool at_end = false;
    for (;;) {
        while (!at_end && held < write_chunk) {
            ssize_t got = read(from, block.data() + held, write_chunk - held);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return LINK_ERROR_FILE_NOT_FOUND;
            }
            at_end = got == 0;
            held += static_cast<size_t>(got);
        }
        if (held == 0) {
            return 0;
        }
        size_t piece = piece_on_the_link(block.data(), held < write_chunk ? held : write_chunk);
        std::string arguments;
        put_u32(&arguments, handle);
        arguments.append(block.data(), piece);
        std::string reply;
        size_t at = 0;
        progress->sent = progress->acknowledged + piece;
        int result = rfsv_request(RFSV_WRITE_FILE, arguments, &reply, &at);
        if (refused_as_too_large(result) && write_chunk > SMALL_WRITE) {
            link_channels[link_file_channel].last_error = 0;
            write_chunk = SMALL_WRITE;
            continue;
        }
        if (result != 0) {
            return result;
        }
        progress->acknowledged += piece;
        held -= piece;
        memmove(block.data(), block.data() + piece, held);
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
        if (file_server_said(result, PSION_5_ERROR_ALREADY_EXISTS)) {
            link_channels[link_file_channel].last_error = 0;
            continue;
        }
        if (result != 0) {
            return result;
        }
        return read_handle(reply, handle) ? 0 : LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ALREADY_EXISTS);
}

// Removes what a broken copy left: now, or once the link is back (then it
// is recorded, so that the next connection removes it should this one not
// come back).
void drop_partial(const ncpd_leftover &item, int cause) {
    if (link_gone(cause) && cause != LINK_ERROR_RETRY) {
        record_leftover(item);
        return;
    }
    int32_t kept = link_channels[link_file_channel].last_error;
    if (name_request(RFSV_DELETE, "", item.name) != 0) {
        link_channels[link_file_channel].last_error = kept;
        if (ncpd.rfsv < 0) {
            record_leftover(item);
        }
    }
}

// Closes a handle written to: a close the handheld refuses fails the copy.
int close_written(uint32_t handle) {
    std::string arguments;
    put_u32(&arguments, handle);
    std::string reply;
    size_t at = 0;
    return rfsv_request(RFSV_CLOSE_HANDLE, arguments, &reply, &at);
}

// Creates the target itself when no file has its name; 0 with the handle,
// or *exists when one has.
int create_target(const std::string &target, uint32_t *handle, bool *exists) {
    std::string arguments;
    put_u32(&arguments, OPEN_WRITE);
    put_name(&arguments, target);
    std::string reply;
    size_t at = 0;
    int result = rfsv_request(RFSV_CREATE_FILE, arguments, &reply, &at);
    if (file_server_said(result, PSION_5_ERROR_ALREADY_EXISTS)) {
        link_channels[link_file_channel].last_error = 0;
        *exists = true;
        return 0;
    }
    if (result != 0) {
        return result;
    }
    return read_handle(reply, handle) ? 0 : LINK_ERROR_BAD_RFSV_RESPONSE;
}

// The file that stands at the target, before a copy replaces it: 0 when it
// may be replaced (no folder, not read-only), with its hidden and system bits
// in *kept, or when it went meanwhile (the rename then finds no file there).
int look_at_target(const std::string &target, uint32_t *kept) {
    psion_entry existing;
    int result = remote_entry(target, &existing);
    if (file_server_said(result, PSION_5_ERROR_NOT_FOUND)) {
        link_channels[link_file_channel].last_error = 0;
        return 0;
    }
    if (result != 0) {
        return result;
    }
    if (existing.attributes & (PSION_ATTR_DIRECTORY | PSION_ATTR_READ_ONLY)) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ACCESS_DENIED);
    }
    *kept = existing.attributes & (PSION_ATTR_HIDDEN | PSION_ATTR_SYSTEM);
    return 0;
}

// The complete hidden file takes the target's place: as the handheld
// refuses to rename onto a file, the earlier file is deleted first (one
// that went meanwhile is none to delete). *deleted tells that the target is
// gone: the hidden file, complete, then stays where it is whatever follows.
int put_in_place(const std::string &hidden, const std::string &target, bool *deleted) {
    int result = name_request(RFSV_DELETE, "", target);
    if (file_server_said(result, PSION_5_ERROR_NOT_FOUND)) {
        link_channels[link_file_channel].last_error = 0;
        result = 0;
    }
    if (result != 0) {
        return result;
    }
    *deleted = true;
    std::string before;
    put_name(&before, hidden);
    return name_request(RFSV_RENAME, before, target);
}

}  // namespace

int ncpd_copy_from_psion(const char *psion_path, const char *pc_path) {
    int32_t error = 0;
    std::string name = whole_path(psion_path, &error);
    if (name.empty()) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
    }
    psion_entry entry;
    if (int result = remote_entry(name, &entry); result != 0) {
        return result;
    }
    if (entry.attributes & PSION_ATTR_DIRECTORY) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_ACCESS_DENIED);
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
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
    }
    // A free name is written directly (its create fails when a file has the
    // name, which costs no request more); an existing file, once it is seen
    // to be one that may be replaced, is replaced by way of a hidden new file.
    bool exists = false;
    uint32_t handle = 0;
    uint32_t kept = 0;
    int result = create_target(target, &handle, &exists);
    std::string partial;  // what a break leaves, to remove
    bool direct = result == 0 && !exists;
    if (direct) {
        partial = target;
    } else if (result == 0) {
        result = look_at_target(target, &kept);
        if (result == 0) {
            result = create_hidden(target.substr(0, target.rfind('\\') + 1), &partial, &handle);
        }
        if (result != 0) {
            partial.clear();
        }
    }
    write_progress progress;
    if (result == 0) {
        result = write_from(from, handle, &progress);
        if (!link_gone(result)) {
            int32_t write_error = link_channels[link_file_channel].last_error;
            int closed = close_written(handle);
            if (result != 0) {
                link_channels[link_file_channel].last_error = write_error;  // the write's error is the one to tell
            } else {
                result = closed;
            }
        }
    }
    close(from);
    if (result == 0 && direct) {
        partial.clear();
    } else if (result == 0) {
        bool deleted = false;
        result = put_in_place(partial, target, &deleted);
        if (result == 0 || deleted) {
            partial.clear();  // renamed into place, or the only copy of the bytes now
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
    if (result != 0 && !partial.empty()) {
        ncpd_leftover item{partial};
        if (direct) {
            item.least_size = static_cast<int64_t>(progress.acknowledged);
            item.most_size = static_cast<int64_t>(progress.sent);
        }
        drop_partial(item, result);
    }
    return result;
}
