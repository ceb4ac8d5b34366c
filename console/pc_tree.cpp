// The PC tree of a backup or restore (pc_tree.h): a handle on its folder and
// the paths below it taken apart from the base that the walk builds them on.
#include "pc_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "error_display.h"
#include "local_files.h"
#include "result_codes.h"

namespace {

owned_descriptor tree_folder;
std::string tree_base;

// The path below the tree's folder ("" for the folder itself).
std::string relative_path(const std::string &path) {
    std::string relative = path.compare(0, tree_base.size(), tree_base) == 0 ? path.substr(tree_base.size()) : path;
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative;
}

}  // namespace

int open_pc_tree(const char *path, const char *id, bool make, const std::string &base) {
    owned_descriptor named(open_folder_handle(path));
    if (named.fd < 0)
        return errno;
    if (id != nullptr) {
        // The id folder is made and opened beneath the folder named: a link
        // standing there may lead to another folder inside it, never out.
        struct stat found {};
        if (make && fstatat(named.fd, id, &found, AT_SYMLINK_NOFOLLOW) != 0 && mkdirat(named.fd, id, 0777) != 0)
            return errno;
        owned_descriptor inner;
        if (int error = open_beneath(named.fd, id, O_PATH | O_DIRECTORY, &inner); error != 0)
            return error;
        named = std::move(inner);
    }
    tree_folder = std::move(named);
    tree_base = base;
    return 0;
}

void close_pc_tree() {
    tree_folder = owned_descriptor();
    tree_base.clear();
}

int open_in_pc_tree(const std::string &path, int flags, owned_descriptor *fd) {
    return open_beneath(tree_folder.fd, relative_path(path), flags, fd);
}

int open_parent_in_pc_tree(const std::string &path, owned_descriptor *folder, std::string *name) {
    std::string relative = relative_path(path);
    size_t slash = relative.rfind('/');
    *name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return open_beneath(tree_folder.fd, slash == std::string::npos ? "" : relative.substr(0, slash),
                        O_PATH | O_DIRECTORY, folder);
}

int skip_link_out_of_tree(const std::string &path) {
    show_skipped_entry(ERROR_LINK_OUT_OF_TREE, path.c_str());
    return 0;
}
