// Temporary directories and whole files for the tests.
#include "temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

std::string make_temp_dir(const std::string &prefix) {
    const char *base = getenv("TMPDIR");
    // With TMPDIR unset or empty and prefix "tav", the pattern is "/tmp/tav-XXXXXX", whose six X's
    // mkdtemp replaces in place.
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) {
        return "";
    }
    return text.data();
}

std::string make_temp_dir_with_extended_attributes(const std::string &prefix) {
    std::string folder = make_temp_dir(prefix);
    // Setting and removing a trial attribute shows whether user extended attributes work there.
    if (!folder.empty() && setxattr(folder.c_str(), "user.tavtest", "1", 1, 0) == 0) {
        removexattr(folder.c_str(), "user.tavtest");
        return folder;
    }
    // Removes the unusable directory; does nothing when none was made, since remove_tree returns
    // on an empty path.
    remove_tree(folder);
    std::string pattern = prefix + "-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    char *made = mkdtemp(text.data());
    // The relative pattern makes the directory under the current directory; realpath turns it into
    // an absolute path and allocates it, hence the free.
    char *real = made == nullptr ? nullptr : realpath(made, nullptr);
    folder = real == nullptr ? "" : real;
    free(real);
    return folder;
}

temporary_directory::temporary_directory() : path_(make_temp_dir("tavtest")) {
    if (path_.empty()) {
        throw std::runtime_error("cannot make a temporary directory");
    }
}

temporary_directory::~temporary_directory() { remove_tree(path_); }

bool write_file(const std::string &path, const std::string &bytes) {
    // Starting the search at 1 skips the leading slash of an absolute path: "/t/a/b" makes "/t"
    // then "/t/a"; mkdir errors, such as existing directories, are ignored.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0755);
    }
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

std::string read_file(const std::string &path) {
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return "";
    }
    std::string bytes;
    char block[4096];
    size_t got;
    // Reads 4096 bytes at a time until fread returns 0 at end of file or on error.
    while ((got = fread(block, 1, sizeof block, file)) > 0) {
        bytes.append(block, got);
    }
    fclose(file);
    return bytes;
}

bool file_exists(const std::string &path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

void remove_tree(const std::string &path) {
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // Opening the directory up so it can be listed and its entries removed, even when a test
        // made it read-only.
        chmod(path.c_str(), 0755);
        if (DIR *listing = opendir(path.c_str())) {
            while (dirent *entry = readdir(listing)) {
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                    remove_tree(path + "/" + entry->d_name);
                }
            }
            closedir(listing);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}
