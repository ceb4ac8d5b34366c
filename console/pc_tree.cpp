// The PC tree of a backup or restore (pc_tree.h): a handle on its folder and
// the paths below it taken apart from the base that the walk builds them on.
#include "pc_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

int open_pc_tree(const char *path, const std::string &base) {
    tree_folder = owned_descriptor(open_folder_handle(path));
    tree_base = base;
    return tree_folder.fd < 0 ? errno : 0;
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
    show_program_error(ERROR_LINK_OUT_OF_TREE, path.c_str());
    return 0;
}
