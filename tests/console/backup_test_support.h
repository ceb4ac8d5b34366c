// Shared by the backup, restore and install tests: the emulated handheld's
// files with chosen times and attributes, and a PC folder on a file system
// that keeps user extended attributes, where the backup trees go.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tavrix_run.h"

// The raw value of a PC file's PSIONEA ("<none>" without one).
inline std::string psionea_of(const std::string &path) {
    char value[256];
    ssize_t length = getxattr(path.c_str(), "user.PSIONEA", value, sizeof value);
    return length < 0 ? "<none>" : std::string(value, static_cast<size_t>(length));
}

// The PSIONEA value that keeps attributes: type 0xFFFD, length 10, the text.
inline std::string psionea_value(int attributes) {
    char text[16];
    snprintf(text, sizeof text, "%010d", attributes);
    return std::string("\xFD\xFF\x0A\x00", 4) + text;
}

inline long mtime_of(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_mtime) : -1;
}

inline void set_mtime(const std::string &path, long seconds) {
    utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    utime(path.c_str(), &times);
}

// The emulated handheld keeps read-only as the owner's write permission and
// hidden, system and archive in an attribute of its own.
inline void set_handheld_attributes(const std::string &path, int attributes) {
    struct stat status {};
    stat(path.c_str(), &status);
    chmod(path.c_str(), (attributes & 0x01) ? (status.st_mode & ~S_IWUSR) : (status.st_mode | S_IWUSR));
    std::string kept = std::to_string(attributes & 0x26);
    setxattr(path.c_str(), "user.psion.attributes", kept.data(), kept.size(), 0);
}

inline int handheld_attributes(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return -1;
    bool directory = S_ISDIR(status.st_mode);
    char text[16] = {};
    ssize_t length = getxattr(path.c_str(), "user.psion.attributes", text, sizeof text - 1);
    int attributes = length > 0 ? atoi(text) : (directory ? 0 : 0x20);
    if (directory)
        attributes |= 0x10;
    if ((status.st_mode & S_IWUSR) == 0)
        attributes |= 0x01;
    return attributes;
}

// A handheld file with its bytes, time and attributes.
inline void make_handheld_file(const std::string &path, const std::string &bytes, long seconds, int attributes) {
    write_file(path, bytes);
    set_handheld_attributes(path, attributes);
    set_mtime(path, seconds);
}

// The names in a folder, sorted, with "/" after each folder's name.
inline std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *listing = opendir(folder.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat status {};
            stat((folder + "/" + name).c_str(), &status);
            names.push_back(name + (S_ISDIR(status.st_mode) ? "/" : ""));
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The regular files below a folder, sorted, with "/" between names; links
// are not followed.
inline std::vector<std::string> files_below(const std::string &folder, const std::string &prefix = "") {
    std::vector<std::string> files;
    if (DIR *listing = opendir(folder.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            struct stat status {};
            if (name == "." || name == ".." || lstat((folder + "/" + name).c_str(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                std::vector<std::string> inner = files_below(folder + "/" + name, prefix + name + "/");
                files.insert(files.end(), inner.begin(), inner.end());
            } else if (S_ISREG(status.st_mode)) {
                files.push_back(prefix + name);
            }
        }
        closedir(listing);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A handheld of the family of Handheld (TavrixTest or SiboTavrixTest) and a
// PC folder for backup trees.
template <class Handheld>
class BackupTestOn : public Handheld {
protected:
    void SetUp() override {
        Handheld::SetUp();
        pc = make_temp_dir_with_extended_attributes("tavback");
        ASSERT_FALSE(pc.empty());
    }
    void TearDown() override {
        remove_tree(pc);
        Handheld::TearDown();
    }
    // The commands of a command file (prompting off, default answer y), run
    // in the PC folder.
    program_result commands(const std::string &lines, const std::vector<std::string> &extra_env = {}) {
        write_file(pc + "/commands.txt", lines);
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL="};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        program_result result = this->run({"@commands.txt"}, "", env, pc);
        unlink((pc + "/commands.txt").c_str());
        return result;
    }
    // A session piped on standard input (prompting on: keys answer the questions).
    program_result typed(const std::string &input, const std::vector<std::string> &extra_env = {}) {
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL="};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return this->session(input, env, pc);
    }
    std::string pc;
};

using BackupTest = BackupTestOn<TavrixTest>;
