// The transfer routines of file_transfer.h: a copy from the handheld lands in
// a temporary file in the target's directory and is renamed over the target
// at the end, so that the rename, which either happens whole or not at all,
// is the only step that touches the earlier file. The temporary is noted, so
// that a process ended by a signal part-way removes it.
#include "file_transfer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "remote_files.h"
#include "temporary_files.h"

namespace {

// The mode a new file gets: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary beside target: a hidden name in the same directory, short so
// that it fits wherever target's own name fits.
std::string temporary_beside(const std::string &target) {
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return directory + ".tavrix-XXXXXX";
}

}  // namespace

int transfer_from_psion(const char *psion_path, const char *pc_path) {
    std::string target = pc_path;
    struct stat existing {};
    bool exists = stat(pc_path, &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return LINK_ERROR_WRITE_FILE;
    if (exists && !S_ISREG(existing.st_mode))
        return get_psion_file(psion_path, pc_path);  // a device or pipe takes the bytes as they come
    if (exists) {
        // Also the super-user, who may write anywhere, keeps a file marked read-only.
        if (access(pc_path, W_OK) != 0 || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return LINK_ERROR_WRITE_FILE;
        // A symbolic link stays and its target gets the new bytes.
        char real[PATH_MAX];
        if (realpath(pc_path, real) != nullptr)
            target = real;
    }
    std::string temporary = temporary_beside(target);
    int descriptor = create_temporary_file(temporary.data());
    if (descriptor < 0)
        return LINK_ERROR_WRITE_FILE;
    fchmod(descriptor, exists ? (existing.st_mode & 07777) : new_file_mode());
    close(descriptor);
    int result = get_psion_file(psion_path, temporary.c_str());
    if (result == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        result = LINK_ERROR_WRITE_FILE;
    if (result != 0)
        unlink(temporary.c_str());
    forget_temporary_file(temporary.c_str());
    return result;
}

int transfer_to_psion(const char *pc_path, const char *psion_path) {
    return put_psion_file(pc_path, psion_path);
}

long long local_file_size(const char *path) {
    struct stat status {};
    return stat(path, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
