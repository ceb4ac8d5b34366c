// The emulated handheld's paths: drives as one-letter directories of the
// root, names matched without regard to case, and nothing outside the root
// reachable through any handheld path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "handheld_root.h"
#include "tavlnk.h"

namespace {

// A connected link to a fresh emulated handheld, taken down again at the end.
class connected_handheld : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TAVLNK_FAULTS");
        strcpy(link_psion_code_page, "IBM-1252");
        root = make_temp_handheld();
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
        remove_tree(root);
        unsetenv("TAVLNK_FAULTS");
    }
    int32_t file_error() {
        int32_t error = link_channels[link_file_channel].last_error;
        link_channels[link_file_channel].last_error = 0;
        return error;
    }
    std::string root;
};

TEST_F(connected_handheld, names_are_matched_without_regard_to_case) {
    ASSERT_TRUE(write_file(root + "/C/Documents/Letter.txt", "dear"));
    file_info info{};
    ASSERT_EQ(link_file_ops.stat_file("c:\\DOCUMENTS\\letter.TXT", &info), 0);
    EXPECT_EQ(info.size, 4);
    EXPECT_STREQ(info.name, "Letter.txt");
    EXPECT_EQ(link_set_dir("C:\\documents"), 0);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_STREQ(current, "C:\\Documents\\");
}

TEST_F(connected_handheld, paths_that_leave_the_root_are_refused) {
    ASSERT_TRUE(write_file(root + "/secret.txt", "outside"));
    ASSERT_EQ(symlink("/etc", (root + "/C/escape").c_str()), 0);
    const char *paths[] = {"C:\\..\\secret.txt", "C:\\..\\..\\etc\\passwd", "/etc/passwd", "C:/secret.txt",
                           "C:\\escape\\passwd", "..\\secret.txt", "C:\\.\\x"};
    for (const char *path : paths) {
        file_info info{};
        EXPECT_EQ(link_file_ops.stat_file(path, &info), LINK_ERROR_PSION) << path;
        EXPECT_LT(file_error(), 0) << path;
        EXPECT_NE(link_copy_from_psion(path, (root + "/copy").c_str()), 0) << path;
        file_error();
    }
    EXPECT_FALSE(file_exists(root + "/copy"));
}

}  // namespace
