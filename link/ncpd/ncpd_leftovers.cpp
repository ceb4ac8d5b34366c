// What copies to the handheld that broke part-way left there (our hidden new
// files, and parts of copies under their own names): removed once the file
// server answers again, in this session or, when the link never came back,
// at the next connection. The list is kept on the PC in
// $XDG_STATE_HOME/tavtools/ncpd-leftovers (~/.local/state/... when unset),
// one line a leftover, "LEAST MOST NAME": a part of a copy is removed only
// while it holds from LEAST to MOST bytes (what was acknowledged and what
// was sent), so that a file made under that name meanwhile stays; a hidden
// new file (-1 -1) whatever it holds. The file is outside input: a line that
// does not fit is dropped, and only whole handheld paths are taken.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ncpd_link.h"
#include "ncpd_rfsv.h"

namespace {

constexpr size_t MOST_LEFTOVERS = 1000;
constexpr long LONGEST_LIST = 256 * 1024;

std::string state_folder() {
    const char *state = getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/tavtools";
    }
    const char *home = getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/tavtools";
    }
    return "";
}

std::string list_path() {
    std::string folder = state_folder();
    return folder.empty() ? "" : folder + "/ncpd-leftovers";
}

// Makes the folder and its parents (private to the user) as needed.
bool make_folders(const std::string &folder) {
    size_t at = 0;
    do {
        at = folder.find('/', at + 1);
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    } while (at != std::string::npos);
    return true;
}

// Our hidden new file's name: ".tavlnk-" and six letters or digits.
bool hidden_file_name(const std::string &path) {
    std::string base = path.substr(path.rfind('\\') + 1);
    if (base.size() != 14 || base.rfind(".tavlnk-", 0) != 0) {
        return false;
    }
    for (char c : base.substr(8)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

bool parse_line(const std::string &line, ncpd_leftover *item) {
    char *end = nullptr;
    errno = 0;
    long long least = strtoll(line.c_str(), &end, 10);
    if (errno != 0 || end == line.c_str() || *end != ' ') {
        return false;
    }
    const char *rest = end + 1;
    long long most = strtoll(rest, &end, 10);
    if (errno != 0 || end == rest || *end != ' ') {
        return false;
    }
    item->name = end + 1;
    item->least_size = least;
    item->most_size = most;
    if (item->name.empty() || absolute_psion_path(item->name) != item->name || item->name.back() == '\\') {
        return false;
    }
    if (least < 0 || most < 0) {
        return least == -1 && most == -1 && hidden_file_name(item->name);
    }
    return least <= most && most <= INT32_MAX;
}

// True when the leftover is still there as it was left (a hidden file of
// ours; a part of a copy, no folder or read-only file, of a size between
// what was acknowledged and what was sent); false when it is gone or is
// another file. A link code when the handheld could not be asked.
int still_ours(const ncpd_leftover &item, bool *ours) {
    *ours = item.most_size < 0;
    if (*ours) {
        return 0;
    }
    psion_entry entry;
    int result = remote_entry(item.name, &entry);
    if (result == LINK_ERROR_PSION) {
        link_channels[link_file_channel].last_error = 0;
        return 0;
    }
    if (result != 0) {
        return result;
    }
    *ours = (entry.attributes & (PSION_ATTR_DIRECTORY | PSION_ATTR_READ_ONLY)) == 0 &&
            entry.size >= static_cast<uint64_t>(item.least_size) && entry.size <= static_cast<uint64_t>(item.most_size);
    return 0;
}

}  // namespace

void save_leftovers(void) {
    std::string path = list_path();
    if (path.empty()) {
        return;
    }
    if (ncpd.leftovers.empty()) {
        unlink(path.c_str());
        return;
    }
    if (!make_folders(state_folder())) {
        return;
    }
    std::string text;
    for (const ncpd_leftover &item : ncpd.leftovers) {
        if (item.name.find_first_of("\r\n") == std::string::npos) {
            text += std::to_string(item.least_size) + " " + std::to_string(item.most_size) + " " + item.name + "\n";
        }
    }
    std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
    }
}

void load_leftovers(void) {
    std::string path = list_path();
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (fd < 0) {
        return;
    }
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        ssize_t got;
        while (text.size() < LONGEST_LIST && (got = read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    size_t start = 0;
    while (start < text.size() && ncpd.leftovers.size() < MOST_LEFTOVERS) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;  // a line cut off (the list was longer than read)
        }
        ncpd_leftover item;
        if (parse_line(text.substr(start, end - start), &item)) {
            bool known = false;
            for (const ncpd_leftover &other : ncpd.leftovers) {
                known = known || other.name == item.name;
            }
            if (!known) {
                ncpd.leftovers.push_back(item);
            }
        }
        start = end + 1;
    }
}

void record_leftover(const ncpd_leftover &item) {
    ncpd.leftovers.push_back(item);
    save_leftovers();
}

void remove_leftovers(void) {
    if (ncpd.leftovers.empty()) {
        return;
    }
    std::vector<ncpd_leftover> left;
    left.swap(ncpd.leftovers);
    for (size_t index = 0; index < left.size(); index++) {
        bool ours = false;
        int result = still_ours(left[index], &ours);
        if (result == 0 && ours) {
            std::string arguments;
            put_name(&arguments, left[index].name);
            std::string reply;
            size_t at = 0;
            result = rfsv_request(RFSV_DELETE, arguments, &reply, &at);
            if (result == LINK_ERROR_PSION) {
                link_channels[link_file_channel].last_error = 0;
                result = 0;
            }
        }
        if (result != 0) {
            // The link went again: this one and the rest wait for the next time.
            ncpd.leftovers.insert(ncpd.leftovers.end(), left.begin() + static_cast<long>(index), left.end());
            break;
        }
    }
    save_leftovers();
}
