// A link to a fresh emulated handheld for the link library's tests: the root
// is made (with an optional info file), the port opened and the link
// connected; everything is taken down and removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "handheld_root.h"
#include "tavlnk.h"

// Everything the files of a folder outside the root could lose, for tests
// that must leave it alone: the bytes, mode, time and attributes of
// secret.txt, dir and dir/inner.txt, and the number of entries in the folder
// and in dir.
inline std::string outside_state(const std::string &outside) {
    std::string state;
    for (const char *name : {"secret.txt", "dir", "dir/inner.txt"}) {
        std::string path = outside + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            state += std::string(name) + " missing;";
            continue;
        }
        char attribute[16] = "";
        getxattr(path.c_str(), "user.psion.attributes", attribute, sizeof attribute - 1);
        state += std::string(name) + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_mtime) +
                 " " + attribute + " " + (S_ISDIR(info.st_mode) ? "" : read_file(path)) + ";";
    }
    for (const std::string &folder : {outside, outside + "/dir"}) {
        DIR *listing = opendir(folder.c_str());
        while (listing != nullptr && readdir(listing) != nullptr) {
            state += ".";
        }
        if (listing != nullptr) {
            closedir(listing);
        }
        state += ";";
    }
    return state;
}

class ConnectedHandheld : public ::testing::Test {
protected:
    // The info file of the handheld; tests override it for other machines.
    virtual std::string info_text() { return ""; }

    void SetUp() override {
        unsetenv("TAVLNK_FAULTS");
        strcpy(link_psion_code_page, "IBM-1252");
        root = make_temp_handheld(info_text());
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(link_open_port(root.c_str(), 115200), 0);
        ASSERT_EQ(link_start(), 0);
        ASSERT_EQ(link_connect(), 0);
    }
    void TearDown() override {
        link_disconnect();
        link_close_port();
        free(link_dir_list);
        link_dir_list = nullptr;
        link_dir_count = 0;
        for (link_channel &channel : link_channels) {
            channel.last_error = 0;
        }
        remove_tree(root);
        unsetenv("TAVLNK_FAULTS");
    }
    // The handheld error on the file channel, cleared as the programs do.
    int32_t file_error() {
        int32_t error = link_channels[link_file_channel].last_error;
        link_channels[link_file_channel].last_error = 0;
        return error;
    }
    // The names of the last listing, joined by blanks.
    std::string listed_names() {
        std::string names;
        for (int32_t index = 0; index < link_dir_count; index++) {
            names += (index > 0 ? " " : "") + std::string(link_dir_list[index].name);
        }
        return names;
    }
    std::string root;
};
