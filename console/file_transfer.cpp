// The transfer routines of file_transfer.h: a copy from the handheld lands in
// a temporary file in the target's directory (held open for the copy) and is
// renamed over the target's name at the end, so that the rename, which
// either happens whole or not at all, is the only step that touches the
// earlier file. The temporary is noted, so that a process ended by a signal
// part-way removes it.
#include "file_transfer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "local_files.h"
#include "remote_files.h"
#include "temporary_files.h"

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int transfer_into_folder(const char *psion_path, int folder, const char *name, mode_t mode) {
    // The temporary is named through the folder's descriptor, so that the
    // copy, the rename and a removal by a signal all land in that folder.
    std::string temporary = path_of_descriptor(folder) + "/.tavrix-XXXXXX";
    int descriptor = create_temporary_file(temporary.data());
    if (descriptor < 0)
        return LINK_ERROR_WRITE_FILE;
    fchmod(descriptor, mode);
    std::string temporary_name = temporary.substr(temporary.rfind('/') + 1);
    // The copy goes into the temporary held open, never to whatever its name
    // names by then (a link put there would be written through), and only
    // that very file is renamed over the target.
    int result = get_psion_file(psion_path, path_of_descriptor(descriptor).c_str());
    struct stat made {};
    struct stat named {};
    if (result == 0 && (fstat(descriptor, &made) != 0 ||
                        fstatat(folder, temporary_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                        made.st_dev != named.st_dev || made.st_ino != named.st_ino))
        result = LINK_ERROR_WRITE_FILE;
    close(descriptor);
    if (result == 0 && renameat(folder, temporary_name.c_str(), folder, name) != 0)
        result = LINK_ERROR_WRITE_FILE;
    if (result != 0)
        unlinkat(folder, temporary_name.c_str(), 0);
    forget_temporary_file(temporary.c_str());
    return result;
}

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
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    int folder = open_folder_handle(directory.c_str());
    if (folder < 0)
        return LINK_ERROR_WRITE_FILE;
    int result = transfer_into_folder(psion_path, folder, target.c_str() + (slash == std::string::npos ? 0 : slash + 1),
                                      exists ? (existing.st_mode & 07777) : new_file_mode());
    close(folder);
    return result;
}

int transfer_to_psion(const char *pc_path, const char *psion_path) {
    return put_psion_file(pc_path, psion_path);
}

long long local_file_size(const char *path) {
    struct stat status {};
    return stat(path, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
