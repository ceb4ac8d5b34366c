// Copies between the PC's files and the emulated handheld's: whole files,
// byte for byte; a file written on the handheld is marked for backup. A copy
// onto its own source (both lie on the PC's disk) leaves the file as it is.
// The handheld keeps its earlier file until a copy onto it is complete: the
// bytes go into a new file beside it, which takes its place at the end (and
// which a process ended by a signal part-way removes). Both sides of the
// handheld are reached through the descriptors of a resolution beneath the
// drive (link_paths.cpp): the file read is opened beneath it, and the new
// file is made, renamed and, on failure, removed in the directory that the
// resolution holds open.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "link_emulator.h"
#include "local_files.h"
#include "temporary_files.h"
#include "threads.h"

namespace {

constexpr size_t COPY_BLOCK = 1 << 20;

enum copy_outcome { COPY_DONE, COPY_READ_FAILED, COPY_WRITE_FAILED };

// Copies at most limit bytes (all when limit is negative) with read and write.
copy_outcome copy_through_buffer(int from, int to, long long limit) {
    static thread_local char *block = nullptr;
    if (block == nullptr) {
        block = static_cast<char *>(malloc(COPY_BLOCK));
        if (block == nullptr) {
            return COPY_READ_FAILED;
        }
    }
    for (;;) {
        size_t want = COPY_BLOCK;
        if (limit >= 0 && static_cast<unsigned long long>(limit) < want) {
            want = static_cast<size_t>(limit);
        }
        if (want == 0) {
            return COPY_DONE;
        }
        ssize_t got = read(from, block, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return COPY_READ_FAILED;
        }
        if (got == 0) {
            return COPY_DONE;
        }
        if (!write_all_bytes(to, block, static_cast<size_t>(got))) {
            return COPY_WRITE_FAILED;
        }
        if (limit >= 0) {
            limit -= got;
        }
    }
}

// Copies the bytes from one descriptor to another, at most limit of them
// when limit is not negative. The kernel copies between files where it can;
// where it cannot (other file systems, devices) a buffer does.
copy_outcome copy_bytes(int from, int to, long long limit) {
    bool kernel_copy = true;
    for (;;) {
        size_t want = static_cast<size_t>(1) << 30;
        if (limit >= 0 && static_cast<unsigned long long>(limit) < want) {
            want = static_cast<size_t>(limit);
        }
        if (want == 0) {
            return COPY_DONE;
        }
        ssize_t moved = copy_file_range(from, nullptr, to, nullptr, want, 0);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && kernel_copy &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
            return copy_through_buffer(from, to, limit);
        }
        if (moved < 0) {
            // Was it the reading or the writing side?
            return errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EROFS ? COPY_WRITE_FAILED
                                                                                          : COPY_READ_FAILED;
        }
        if (moved == 0) {
            return COPY_DONE;
        }
        kernel_copy = false;  // a fallback later on would lose the file position
        if (limit >= 0) {
            limit -= moved;
        }
    }
}

// Copies from one descriptor to another as the call's fault injection says:
// all of it, or (with a break set) that many bytes before the break's code,
// returned in *break_code; with a pause set, the copy waits once it has
// moved that many bytes.
copy_outcome copy_with_faults(const char *call, int from, int to, int *break_code, long long size_limit = -1) {
    long long limit = -1;
    *break_code = injected_break(call, &limit);
    if (*break_code == 0) {
        limit = -1;
    }
    if (size_limit >= 0 && (limit < 0 || size_limit < limit)) {
        *break_code = 0;
        limit = size_limit;
    }
    long long pause_at = -1;
    uint32_t pause_ms = injected_pause(call, &pause_at);
    if (pause_ms == 0 || (limit >= 0 && limit <= pause_at)) {
        return copy_bytes(from, to, limit);
    }
    copy_outcome copied = copy_bytes(from, to, pause_at);
    if (copied != COPY_DONE) {
        return copied;
    }
    sleep_ms(pause_ms);
    return copy_bytes(from, to, limit < 0 ? -1 : limit - pause_at);
}

bool same_file(int a, const struct stat &b) {
    struct stat status {};
    return fstat(a, &status) == 0 && status.st_dev == b.st_dev && status.st_ino == b.st_ino;
}

// Makes the hidden new file in the directory held open, and notes it so that
// a process ended by a signal removes it: the note names it through the
// directory's descriptor, never through the path looked up again. Gives the
// descriptor (or -1 with errno), the file's name in the directory and the
// noted path.
int make_temporary(int directory, std::string *name, std::string *noted) {
    std::string path = path_of_descriptor(directory) + "/.tavlnk-XXXXXX";
    int fd = create_temporary_file(path.data());
    if (fd >= 0) {
        *noted = path;
        *name = path.substr(path.rfind('/') + 1);
    }
    return fd;
}

}  // namespace

int emulated_copy_from_psion(const char *psion_path, const char *pc_path) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("link_copy_from_psion", psion_path, false, &file, &result)) {
        return result;
    }
    if (file.is_directory) {
        return report_file_error(current_errors().access_denied);
    }
    owned_descriptor source;
    struct stat source_status {};
    // Opened without waiting, and read only when it is a regular file: one
    // swapped in since the resolution may be a FIFO or device.
    if (open_beneath(file.drive.fd, file.relative, O_RDONLY | O_NOCTTY | O_NONBLOCK, &source) != 0 ||
        fstat(source.fd, &source_status) != 0 || !S_ISREG(source_status.st_mode)) {
        return report_file_error(current_errors().access_denied);
    }
    // A handheld holds no file larger than its sizes can say: a larger one
    // (a sparse file in the drive folder) is not served.
    if (source_status.st_size > INT32_MAX) {
        return LINK_ERROR_READ_FILE;
    }
    struct stat target {};
    if (pc_path != nullptr && stat(pc_path, &target) == 0 && same_file(source.fd, target)) {
        return 0;
    }
    owned_descriptor to(pc_path == nullptr ? -1 : open(pc_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (to.fd < 0) {
        return LINK_ERROR_WRITE_FILE;
    }
    int break_code = 0;
    // The copy takes at most the size the file had when it began; a byte
    // more (the file grew since) ends it as a failed read.
    copy_outcome copied =
        copy_with_faults("link_copy_from_psion", source.fd, to.fd, &break_code, source_status.st_size);
    bool grew = false;
    if (copied == COPY_DONE && break_code == 0) {
        char more = 0;
        ssize_t got = 0;
        do {
            got = read(source.fd, &more, 1);
        } while (got < 0 && errno == EINTR);
        grew = got > 0;
    }
    if (close_descriptor(&to) != 0 && copied == COPY_DONE) {
        copied = COPY_WRITE_FAILED;
    }
    if (grew && copied == COPY_DONE) {
        return LINK_ERROR_READ_FILE;
    }
    if (copied == COPY_READ_FAILED) {
        return report_file_error(current_errors().access_denied);
    }
    if (copied == COPY_WRITE_FAILED) {
        return LINK_ERROR_WRITE_FILE;
    }
    return break_code;
}

int emulated_copy_to_psion(const char *pc_path, const char *psion_path) {
    int result = 0;
    if (file_call_refused("link_copy_to_psion", &result)) {
        return result;
    }
    owned_descriptor from(pc_path == nullptr ? -1 : open(pc_path, O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (from.fd < 0 || fstat(from.fd, &source) != 0 || S_ISDIR(source.st_mode)) {
        return LINK_ERROR_FILE_NOT_FOUND;
    }
    resolved_path file;
    if (int32_t error = resolve_sent_path(psion_path, true, &file); error != 0) {
        return report_file_error(error);
    }
    int32_t attributes = file.exists ? read_psion_attributes(file.object.fd) : 0;
    if (file.is_directory || (attributes > 0 && (attributes & PSION_ATTR_READ_ONLY))) {
        return report_file_error(current_errors().access_denied);
    }
    struct stat existing {};
    if (file.exists && fstat(file.object.fd, &existing) == 0 && same_file(from.fd, existing)) {
        return 0;
    }
    std::string temporary;
    std::string noted;
    owned_descriptor to(make_temporary(file.parent.fd, &temporary, &noted));
    if (to.fd < 0) {
        return report_file_error(errno == ENOSPC ? current_errors().disk_full : current_errors().access_denied);
    }
    fchmod(to.fd, file.exists ? (existing.st_mode & 07777) : 0644);
    int break_code = 0;
    copy_outcome copied = copy_with_faults("link_copy_to_psion", from.fd, to.fd, &break_code);
    close_descriptor(&from);
    // A file written on the handheld is new since the last backup; the
    // attributes it had stay. They are on the new file before it takes the
    // old one's place.
    if (copied == COPY_DONE && break_code == 0) {
        write_psion_attributes(to.fd, (attributes < 0 ? 0 : attributes) | PSION_ATTR_ARCHIVE);
    }
    if (close_descriptor(&to) != 0 && copied == COPY_DONE) {
        copied = COPY_WRITE_FAILED;
    }
    if (copied == COPY_DONE && break_code == 0 &&
        renameat(file.parent.fd, temporary.c_str(), file.parent.fd, file.name.c_str()) != 0) {
        copied = COPY_WRITE_FAILED;
    }
    if (copied != COPY_DONE || break_code != 0) {
        unlinkat(file.parent.fd, temporary.c_str(), 0);
        forget_temporary_file(noted.c_str());
        if (copied == COPY_READ_FAILED) {
            return LINK_ERROR_FILE_NOT_FOUND;
        }
        return copied == COPY_WRITE_FAILED ? report_file_error(current_errors().disk_full) : break_code;
    }
    forget_temporary_file(noted.c_str());
    return 0;
}
