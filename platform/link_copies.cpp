// Copies between the PC's files and the emulated handheld's: whole files,
// byte for byte; a file written on the handheld is marked for backup. A copy
// onto its own source (both lie on the PC's disk) leaves the file as it is.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link_emulator.h"

// Copies all bytes from one descriptor to another; 0, or -1 reading, -2 writing.
static int copy_bytes(int from, int to) {
    char block[16384];
    for (;;) {
        ssize_t got = read(from, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            return 0;
        }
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

// Opens the target of a copy for writing, emptied, unless it is the source
// file itself (the handheld's files lie on the PC's disk): then *same is set
// and nothing is changed. -1 when it cannot be opened.
static int open_copy_target(const char *path, int from, bool *same) {
    *same = false;
    int to = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (to < 0) {
        return -1;
    }
    struct stat source {};
    struct stat target {};
    if (fstat(from, &source) == 0 && fstat(to, &target) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino) {
        *same = true;
        return to;
    }
    if (ftruncate(to, 0) != 0) {
        close(to);
        return -1;
    }
    return to;
}

int link_copy_from_psion(const char *psion_path, const char *pc_path) {
    int result = 0;
    resolved_path file;
    if (path_call_refused("link_copy_from_psion", psion_path, false, &file, &result)) {
        return result;
    }
    if (file.is_directory) {
        return report_file_error(current_errors().access_denied);
    }
    int from = open(file.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return report_file_error(current_errors().access_denied);
    }
    bool same = false;
    int to = pc_path == nullptr ? -1 : open_copy_target(pc_path, from, &same);
    if (to < 0) {
        close(from);
        return LINK_ERROR_WRITE_FILE;
    }
    int copied = same ? 0 : copy_bytes(from, to);
    close(from);
    if (close(to) != 0 && copied == 0) {
        copied = -2;
    }
    if (copied == -1) {
        return report_file_error(current_errors().access_denied);
    }
    return copied == 0 ? 0 : LINK_ERROR_WRITE_FILE;
}

int link_copy_to_psion(const char *pc_path, const char *psion_path) {
    int result = 0;
    if (file_call_refused("link_copy_to_psion", &result)) {
        return result;
    }
    int from = pc_path == nullptr ? -1 : open(pc_path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (from < 0 || fstat(from, &status) != 0 || S_ISDIR(status.st_mode)) {
        if (from >= 0) {
            close(from);
        }
        return LINK_ERROR_FILE_NOT_FOUND;
    }
    resolved_path file;
    if (int32_t error = resolve_sent_path(psion_path, true, &file); error != 0) {
        close(from);
        return report_file_error(error);
    }
    if (file.is_directory || (file.exists && (read_psion_attributes(file.host) & PSION_ATTR_READ_ONLY))) {
        close(from);
        return report_file_error(current_errors().access_denied);
    }
    bool same = false;
    int to = open_copy_target(file.host.c_str(), from, &same);
    if (to < 0) {
        close(from);
        return report_file_error(current_errors().access_denied);
    }
    int copied = same ? 0 : copy_bytes(from, to);
    close(from);
    if (close(to) != 0 && copied == 0) {
        copied = -2;
    }
    if (copied != 0) {
        return copied == -1 ? LINK_ERROR_FILE_NOT_FOUND : report_file_error(current_errors().disk_full);
    }
    // A file written on the handheld is new since the last backup.
    int32_t attributes = read_psion_attributes(file.host);
    write_psion_attributes(file.host, (attributes < 0 ? 0 : attributes) | PSION_ATTR_ARCHIVE);
    return 0;
}
