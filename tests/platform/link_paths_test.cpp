// The emulated handheld's paths: drives as one-letter directories of the
// root, names matched without regard to case, the current directory, and
// nothing outside the root reachable through any handheld path.
#include <unistd.h>

#include "link_fixture.h"

namespace {

TEST_F(connected_handheld, names_are_matched_without_regard_to_case) {
    ASSERT_TRUE(write_file(root + "/C/Documents/Letter.txt", "dear"));
    file_info info{};
    // Backslashes and a drive letter in either case resolve against root/C, and the name comes
    // back as it is spelled on disk, not as it was asked for.
    ASSERT_EQ(link_file_ops.stat_file("c:\\DOCUMENTS\\letter.TXT", &info), 0);
    EXPECT_EQ(info.size, 4);
    EXPECT_STREQ(info.name, "Letter.txt");
    EXPECT_EQ(link_set_dir("C:\\documents"), 0);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    // The current directory comes back in the disk's spelling, ending in a backslash.
    EXPECT_STREQ(current, "C:\\Documents\\");
}

TEST_F(connected_handheld, letters_beyond_ascii_match_in_either_case) {
    ASSERT_TRUE(write_file(root + "/C/\xC3\x89t\xC3\xA9.txt", "summer"));  // "Été.txt" on the PC's disk
    file_info info{};
    // "été.TXT" in the handheld's code page 1252
    ASSERT_EQ(link_file_ops.stat_file("C:\\\xE9t\xE9.TXT", &info), 0);
    // The reported name keeps the disk's capital letter and is given in code page 1252 bytes.
    EXPECT_STREQ(info.name, "\xC9t\xE9.txt");
}

TEST_F(connected_handheld, a_drive_directory_in_lower_case_serves_its_drive) {
    // The drive folder is a lower-case e, yet E: finds it; F: has no folder at all.
    ASSERT_EQ(mkdir((root + "/e").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(root + "/e/x.txt", "x"));
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("E:\\X.TXT", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("F:\\X.TXT", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), -18);  // not ready: no such drive
}

TEST_F(connected_handheld, relative_paths_follow_the_current_directory) {
    ASSERT_TRUE(write_file(root + "/C/Docs/Sub/a.txt", "a"));
    ASSERT_TRUE(write_file(root + "/C/top.txt", "t"));
    ASSERT_EQ(link_set_dir("C:\\Docs"), 0);
    // A relative name is joined to the current directory and matched without regard to case, so it
    // becomes Sub.
    EXPECT_EQ(link_set_dir("sub"), 0);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_STREQ(current, "C:\\Docs\\Sub\\");
    file_info info{};
    // A name with no drive and no leading backslash is looked up in the current directory.
    EXPECT_EQ(link_file_ops.stat_file("A.TXT", &info), 0);
    // A leading backslash starts from the root of the current drive, not from the current
    // directory.
    EXPECT_EQ(link_file_ops.stat_file("\\top.txt", &info), 0);
    EXPECT_EQ(link_set_dir("C:\\missing"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    // A file is not a directory, so it is refused with the same path-not-found error.
    EXPECT_EQ(link_set_dir("C:\\top.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    // The failed calls leave the current directory where it was.
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_STREQ(current, "C:\\Docs\\Sub\\");
}

TEST_F(connected_handheld, paths_that_leave_the_root_are_refused) {
    ASSERT_TRUE(write_file(root + "/secret.txt", "outside"));
    // One link to a folder and one to a file, both pointing out of the root.
    ASSERT_EQ(symlink("/etc", (root + "/C/escape").c_str()), 0);
    ASSERT_EQ(symlink((root + "/secret.txt").c_str(), (root + "/C/link.txt").c_str()), 0);
    // Parent steps, a PC absolute path, forward slashes, links out of the root and a dot step are
    // all refused.
    const char *paths[] = {"C:\\..\\secret.txt", "C:\\..\\..\\etc\\passwd", "/etc/passwd", "C:/secret.txt",
                           "C:\\escape\\passwd", "..\\secret.txt", "C:\\.\\x", "C:\\link.txt", "C:\\escape"};
    for (const char *path : paths) {
        file_info info{};
        EXPECT_EQ(link_file_ops.stat_file(path, &info), LINK_ERROR_PSION) << path;
        EXPECT_LT(file_error(), 0) << path;
        EXPECT_NE(link_copy_from_psion(path, (root + "/copy").c_str()), 0) << path;
        file_error();
        EXPECT_NE(link_set_dir(path), 0) << path;
        file_error();
        EXPECT_NE(link_list_dir((std::string(path) + "\\*.*").c_str()), 0) << path;
        file_error();
    }
    // None of the refused copies left a file behind.
    EXPECT_FALSE(file_exists(root + "/copy"));
    // Nothing is written through a link that leads out of the root.
    ASSERT_TRUE(write_file(root + "/pc.txt", "new"));
    // Copying onto a link that leads out of the root fails, and the file it points at keeps its
    // bytes.
    EXPECT_NE(link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\link.txt"), 0);
    EXPECT_EQ(read_file(root + "/secret.txt"), "outside");
    EXPECT_NE(link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\escape\\tavlnk-test"), 0);
    EXPECT_FALSE(file_exists("/etc/tavlnk-test"));
}

TEST_F(connected_handheld, links_that_stay_inside_the_root_are_followed) {
    ASSERT_TRUE(write_file(root + "/D/real.txt", "inside"));
    ASSERT_EQ(symlink((root + "/D/real.txt").c_str(), (root + "/C/alias.txt").c_str()), 0);
    file_info info{};
    // A link whose target stays inside the root is followed, and the size reported is the
    // target's.
    EXPECT_EQ(link_file_ops.stat_file("C:\\alias.txt", &info), 0);
    EXPECT_EQ(info.size, 6);
}

}  // namespace
