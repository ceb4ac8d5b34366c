// Opening a path beneath a directory in one step (open_beneath.h): the
// kernel's openat2 with RESOLVE_BENEATH, or, where the kernel lacks it, a
// walk name by name from the directory's descriptor that opens each name with
// O_NOFOLLOW and follows links itself. A hook (the link library's fault item
// "openat2=CODE") makes every open take the walk, the PC side's too, so that
// tests cover it on any kernel.
#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "open_beneath.h"

namespace {

// As many links as the kernel follows in one path.
constexpr int MOST_LINKS = 40;
// openat2 answers EAGAIN when a rename elsewhere raced with its ".." steps.
constexpr int MOST_ATTEMPTS = 16;

std::atomic<bool> kernel_lacks_openat2{false};
std::atomic<bool (*)(void)> walk_hook{nullptr};

// The names of a path, in order; empty names dropped.
void split_names(const std::string &path, std::deque<std::string> *names, bool in_front) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            found.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (in_front) {
        names->insert(names->begin(), found.begin(), found.end());
    } else {
        names->insert(names->end(), found.begin(), found.end());
    }
}

int open_in_one_step(int base, const std::string &relative, int flags, owned_descriptor *fd) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char *path = relative.empty() ? "." : relative.c_str();
    for (int attempt = 0; attempt < MOST_ATTEMPTS; attempt++) {
        long opened = syscall(SYS_openat2, base, path, &how, sizeof how);
        if (opened >= 0) {
            *fd = owned_descriptor(static_cast<int>(opened));
            return 0;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return errno;
        }
    }
    return EAGAIN;
}

// One step of the walk: a directory or file reached, and the name it was
// opened by in the directory below it on the stack.
struct walk_step {
    owned_descriptor fd;
    std::string name;
    bool directory;
};

int open_name_by_name(int base, const std::string &relative, int flags, owned_descriptor *fd) {
    std::vector<walk_step> stack;
    stack.push_back({owned_descriptor(fcntl(base, F_DUPFD_CLOEXEC, 0)), "", true});
    if (stack.back().fd.fd < 0) {
        return errno;
    }
    std::deque<std::string> names;
    split_names(relative, &names, false);
    int links = 0;
    while (!names.empty()) {
        std::string name = names.front();
        names.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            if (!stack.back().directory) {
                return ENOTDIR;
            }
            if (stack.size() == 1) {
                return EXDEV;
            }
            stack.pop_back();
            continue;
        }
        // Below a file, openat itself answers ENOTDIR.
        owned_descriptor step(openat(stack.back().fd.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (step.fd < 0 || fstat(step.fd, &status) != 0) {
            return errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            stack.push_back({std::move(step), name, S_ISDIR(status.st_mode)});
            continue;
        }
        if (++links > MOST_LINKS) {
            return ELOOP;
        }
        char target[PATH_MAX];
        ssize_t length = readlinkat(step.fd, "", target, sizeof target);
        if (length < 0) {
            return errno;
        }
        if (length == 0 || static_cast<size_t>(length) >= sizeof target) {
            return length == 0 ? ENOENT : ENAMETOOLONG;
        }
        if (target[0] == '/') {
            return EXDEV;
        }
        split_names(std::string(target, static_cast<size_t>(length)), &names, true);
    }
    const walk_step &last = stack.back();
    if ((flags & O_DIRECTORY) && !last.directory) {
        return ENOTDIR;
    }
    if (flags & O_PATH) {
        *fd = std::move(stack.back().fd);
        return 0;
    }
    // Opened again for reading or listing, by its name in the directory
    // below it; a link swapped in since is not followed.
    int directory = stack.size() == 1 ? last.fd.fd : stack[stack.size() - 2].fd.fd;
    const char *name = stack.size() == 1 ? "." : last.name.c_str();
    int opened = openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        return errno;
    }
    *fd = owned_descriptor(opened);
    return 0;
}

}  // namespace

owned_descriptor &owned_descriptor::operator=(owned_descriptor &&other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            close(fd);
        }
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

owned_descriptor::~owned_descriptor() {
    if (fd >= 0) {
        close(fd);
    }
}

int close_descriptor(owned_descriptor *descriptor) {
    int result = descriptor->fd < 0 ? 0 : close(descriptor->fd);
    descriptor->fd = -1;
    return result;
}

int open_beneath(int base, const std::string &relative, int flags, owned_descriptor *fd) {
    bool (*walk_instead)(void) = walk_hook.load();
    if (!kernel_lacks_openat2 && (walk_instead == nullptr || !walk_instead())) {
        int error = open_in_one_step(base, relative, flags, fd);
        if (error != ENOSYS) {
            return error;
        }
        kernel_lacks_openat2 = true;
    }
    return open_name_by_name(base, relative, flags, fd);
}

void set_open_beneath_walk_hook(bool (*walk_instead)(void)) {
    walk_hook = walk_instead;
}
