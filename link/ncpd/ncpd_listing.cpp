// Listings and the current directory through ncpd: a folder's entries read
// with OPEN_DIR and READ_DIR, matched against the pattern as the emulated
// handheld matches (the same rules, link/name_matching.cpp), the drives from
// GET_DRIVE_LIST, and the directory relative paths start from. Every entry
// is checked against its reply, a name that is no plain name is left out,
// and a listing holds at most LISTING_LIMIT entries.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ncpd_link.h"
#include "ncpd_rfsv.h"

namespace {

// A listing's most entries (about 2.8 MB; a Series 5 folder holds far
// fewer); a folder that gives more is refused rather than listed in part.
constexpr size_t LISTING_LIMIT = 10000;
// OPEN_DIR's mask: hidden, system and folders are listed too.
constexpr uint32_t LIST_EVERYTHING = PSION_ATTR_HIDDEN | PSION_ATTR_SYSTEM | PSION_ATTR_DIRECTORY;

void release_listing() {
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
}

dir_entry to_dir_entry(const psion_entry &entry) {
    dir_entry item{};
    copy_text(item.name, sizeof item.name, entry.name);
    item.mtime = psion_time_to_unix(entry.modified);
    item.attributes = static_cast<int32_t>(entry.attributes & EPOC_KNOWN_ATTRIBUTES);
    item.size = (entry.attributes & PSION_ATTR_DIRECTORY) ? 0
                : entry.size > INT32_MAX                  ? INT32_MAX
                                                          : static_cast<int32_t>(entry.size);
    return item;
}

int list_drives(std::vector<dir_entry> *entries) {
    std::string reply;
    size_t at = 0;
    if (int result = rfsv_request(RFSV_GET_DRIVE_LIST, "", &reply, &at); result != 0) {
        return result;
    }
    if (reply.size() < at + 26) {
        return LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    for (int drive = 0; drive < 26; drive++) {
        if (reply[at + static_cast<size_t>(drive)] != 0) {
            dir_entry item{};
            item.name[0] = static_cast<char>('A' + drive);
            item.name[1] = ':';
            item.attributes = PSION_ATTR_DIRECTORY;
            entries->push_back(item);
        }
    }
    return 0;
}

// Opens a folder for listing (a missing folder is the handheld's path not
// found); 0 with its handle, or a link code.
int open_folder(const std::string &folder, uint32_t *handle) {
    std::string arguments;
    put_u32(&arguments, LIST_EVERYTHING);
    put_name(&arguments, folder);
    std::string reply;
    size_t at = 0;
    int result = rfsv_request(RFSV_OPEN_DIR, arguments, &reply, &at);
    if (file_server_said(result, PSION_5_ERROR_NOT_FOUND)) {
        link_channels[link_file_channel].last_error = PSION_5_ERROR_PATH_NOT_FOUND;
    }
    if (result != 0) {
        return result;
    }
    message_reader opened(reply, at);
    *handle = opened.u32();
    if (opened.failed) {
        return LINK_ERROR_BAD_RFSV_RESPONSE;
    }
    return 0;
}

// Reads the folder's entries that match the pattern; 0 or a link code.
int read_folder(const std::string &folder, const std::string &pattern, std::vector<dir_entry> *entries) {
    uint32_t handle = 0;
    int result = open_folder(folder, &handle);
    if (result != 0) {
        return result;
    }
    std::string wanted = psion_to_utf8(pattern.c_str());
    size_t seen = 0;
    std::string reply;
    size_t at = 0;
    for (;;) {
        std::string next;
        put_u32(&next, handle);
        result = rfsv_request(RFSV_READ_DIR, next, &reply, &at);
        if (file_server_said(result, PSION_5_ERROR_END_OF_FILE)) {
            link_channels[link_file_channel].last_error = 0;
            result = 0;
            break;
        }
        if (result != 0) {
            break;
        }
        message_reader reader(reply, at);
        if (!reader.has(1)) {
            result = LINK_ERROR_BAD_RFSV_RESPONSE;  // neither entries nor the end
            break;
        }
        while (reader.left() > 0) {
            psion_entry entry;
            if (!read_psion_entry(reader, &entry)) {
                result = LINK_ERROR_BAD_RFSV_RESPONSE;
                break;
            }
            if (++seen > LISTING_LIMIT) {
                result = LINK_ERROR_NO_MEMORY;
                break;
            }
            if (plain_psion_name(entry.name) && match_psion_pattern(psion_to_utf8(entry.name.c_str()), wanted)) {
                entries->push_back(to_dir_entry(entry));
            }
        }
        if (result != 0) {
            break;
        }
    }
    if (ncpd.rfsv >= 0 && result != LINK_ERROR_RETRY) {  // the handle lives while its session does
        close_handle(handle);
    }
    return result;
}

}  // namespace

int ncpd_list_dir(const char *pattern) {
    release_listing();
    if (pattern == nullptr) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
    }
    std::vector<dir_entry> entries;
    int result = 0;
    if (strcmp(pattern, link_drive_list_path) == 0) {
        result = list_drives(&entries);
    } else {
        std::string path = pattern;
        std::string folder;
        std::string name_pattern;
        size_t cut = path.rfind('\\');
        if (cut != std::string::npos) {
            folder = path.substr(0, cut + 1);
            name_pattern = path.substr(cut + 1);
        } else if (path.size() >= 2 && path[1] == ':') {
            folder = path.substr(0, 2);
            name_pattern = path.substr(2);
        } else {
            name_pattern = path;
        }
        int32_t error = 0;
        std::string whole = whole_path(folder.c_str(), &error);
        if (whole.empty() || name_pattern.find('/') != std::string::npos || name_pattern == "." ||
            name_pattern == "..") {
            return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
        }
        if (whole.back() != '\\') {
            whole += "\\";
        }
        result = read_folder(whole, name_pattern.empty() ? "*" : name_pattern, &entries);
    }
    if (result != 0) {
        return result;
    }
    return hand_out_listing(entries);
}

// A handheld through ncpd holds no links: a walk meets each folder once.
void ncpd_begin_walk(void) {}
void ncpd_end_walk(void) {}

int ncpd_set_dir(const char *path) {
    if (!ncpd.connected) {
        return LINK_ERROR_BREAK_CONNECTION;
    }
    int32_t error = 0;
    std::string whole = whole_path(path, &error);
    if (whole.empty()) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
    }
    if (whole.back() != '\\') {
        whole += "\\";
    }
    if (whole.size() >= LINK_PATH_SIZE) {
        return report_psion_error(CALL_ON_FILE, PSION_5_ERROR_BAD_NAME);
    }
    uint32_t handle = 0;
    int result = open_folder(whole, &handle);
    if (result != 0) {
        return result;
    }
    close_handle(handle);
    ncpd.current_dir = whole;
    return 0;
}

int ncpd_get_dir(char *buffer) {
    if (!ncpd.connected) {
        return LINK_ERROR_BREAK_CONNECTION;
    }
    if (buffer == nullptr) {
        return 87;  // the operating system's "invalid parameter"
    }
    copy_text(buffer, LINK_PATH_SIZE, ncpd.current_dir);
    return 0;
}
