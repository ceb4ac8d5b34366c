// The emulated handheld's paths: drives as one-letter directories of the
// root, names matched without regard to case, the current directory, and
// nothing outside the root reachable through any handheld path.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "link_fixture.h"

namespace {

TEST_F(ConnectedHandheld, NamesAreMatchedWithoutRegardToCase) {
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

// The name rules of the emulated handheld, each case with the error it must
// give: "." and ".." are bad names wherever they stand (they are never
// resolved, not even when the result would stay inside the root), a name is
// found only whole, and every ASCII letter, Z included, matches in either case
// while the characters around the letters do not.
TEST_F(ConnectedHandheld, NameRulesGiveTheirOwnErrors) {
    ASSERT_TRUE(write_file(root + "/C/Docs/Letter.txt", "dear"));
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    ASSERT_TRUE(write_file(root + "/C/abcdefghijklmnopqrstuvwxyz", "lower"));
    ASSERT_TRUE(write_file(root + "/C/ABCDEFGHIJKLMNOPQRSTUVWXYZ.up", "upper"));
    ASSERT_TRUE(write_file(root + "/C/x@y[z", "marks"));
    const struct {
        const char *path;
        int32_t error;  // 0: found
    } cases[] = {
        {"C:\\Docs\\..\\a.txt", PSION_5_ERROR_BAD_NAME},
        {"C:\\Docs\\.\\Letter.txt", PSION_5_ERROR_BAD_NAME},
        {"C:\\Docs\\..", PSION_5_ERROR_BAD_NAME},
        {"Docs\\..\\a.txt", PSION_5_ERROR_BAD_NAME},
        {"C:\\Docs\\Lett", PSION_5_ERROR_NOT_FOUND},
        {"C:\\Docs\\Letter.tx", PSION_5_ERROR_NOT_FOUND},
        {"C:\\Docs\\Letter.txtx", PSION_5_ERROR_NOT_FOUND},
        {"C:\\Doc\\Letter.txt", PSION_5_ERROR_PATH_NOT_FOUND},
        {"C:\\Docsx\\Letter.txt", PSION_5_ERROR_PATH_NOT_FOUND},
        {"C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
        {"C:\\abcdefghijklmnopqrstuvwxyz.UP", 0},
        {"C:\\abcdefghijklmnopqrstuvwxy", PSION_5_ERROR_NOT_FOUND},
        {"C:\\X@Y[Z", 0},
        {"C:\\x`y[z", PSION_5_ERROR_NOT_FOUND},  // ` is not a capital @
        {"C:\\x@y{z", PSION_5_ERROR_NOT_FOUND},  // { is not a capital [
    };
    for (const auto &c : cases) {
        file_info info{};
        int32_t result = link_file_ops.stat_file(c.path, &info);
        EXPECT_EQ(result, c.error == 0 ? 0 : LINK_ERROR_PSION) << c.path;
        EXPECT_EQ(file_error(), c.error) << c.path;
    }
}

TEST_F(ConnectedHandheld, LettersBeyondAsciiMatchInEitherCase) {
    ASSERT_TRUE(write_file(root + "/C/\xC3\x89t\xC3\xA9.txt", "summer"));  // "Été.txt" on the PC's disk
    file_info info{};
    // "été.TXT" in the handheld's code page 1252
    ASSERT_EQ(link_file_ops.stat_file("C:\\\xE9t\xE9.TXT", &info), 0);
    EXPECT_STREQ(info.name, "\xC9t\xE9.txt");
}

TEST_F(ConnectedHandheld, ADriveDirectoryInLowerCaseServesItsDrive) {
    ASSERT_EQ(mkdir((root + "/e").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(root + "/e/x.txt", "x"));
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("E:\\X.TXT", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("F:\\X.TXT", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), -18);  // not ready: no such drive
}

TEST_F(ConnectedHandheld, RelativePathsFollowTheCurrentDirectory) {
    ASSERT_TRUE(write_file(root + "/C/Docs/Sub/a.txt", "a"));
    ASSERT_TRUE(write_file(root + "/C/top.txt", "t"));
    ASSERT_EQ(link_set_dir("C:\\Docs"), 0);
    EXPECT_EQ(link_set_dir("sub"), 0);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_STREQ(current, "C:\\Docs\\Sub\\");
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("A.TXT", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("\\top.txt", &info), 0);
    EXPECT_EQ(link_set_dir("C:\\missing"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(link_set_dir("C:\\top.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_STREQ(current, "C:\\Docs\\Sub\\");
}

// The current directory must fit the path buffer of the programs: a cut one
// would name another directory.
TEST_F(ConnectedHandheld, ACurrentDirectoryTooLongForAPathIsRefused) {
    const std::string name(100, 'd');
    ASSERT_TRUE(write_file(root + "/C/" + name + "/" + name + "/" + name + "/f.txt", "f"));
    ASSERT_EQ(link_set_dir(("C:\\" + name).c_str()), 0);
    ASSERT_EQ(link_set_dir(name.c_str()), 0);
    EXPECT_EQ(link_set_dir(name.c_str()), LINK_ERROR_PSION);  // 3 + 3 * 101 characters
    EXPECT_EQ(file_error(), PSION_5_ERROR_BAD_NAME);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    EXPECT_EQ(std::string(current), "C:\\" + name + "\\" + name + "\\");
}

TEST_F(ConnectedHandheld, PathsThatLeaveTheRootAreRefused) {
    // The folder the escape link leads to is the test's own, so that a
    // regression writes nothing into the system's folders.
    temporary_directory outside;
    ASSERT_TRUE(write_file(outside.file("passwd"), "outside"));
    ASSERT_TRUE(write_file(root + "/secret.txt", "outside"));
    ASSERT_EQ(symlink(outside.path().c_str(), (root + "/C/escape").c_str()), 0);
    ASSERT_EQ(symlink((root + "/secret.txt").c_str(), (root + "/C/link.txt").c_str()), 0);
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
    EXPECT_FALSE(file_exists(root + "/copy"));
    // Nothing is written through a link that leads out of the root.
    ASSERT_TRUE(write_file(root + "/pc.txt", "new"));
    EXPECT_NE(link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\link.txt"), 0);
    EXPECT_EQ(read_file(root + "/secret.txt"), "outside");
    EXPECT_NE(link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\escape\\tavlnk-test"), 0);
    EXPECT_FALSE(file_exists(outside.file("tavlnk-test")));
}

TEST_F(ConnectedHandheld, NoFileOperationReachesOutsideTheRoot) {
    std::string outside = make_temp_dir("outside");
    ASSERT_TRUE(write_file(outside + "/secret.txt", "outside"));
    ASSERT_TRUE(write_file(outside + "/dir/inner.txt", "inner"));
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    ASSERT_TRUE(write_file(root + "/pc.txt", "pc"));
    ASSERT_EQ(symlink((outside + "/dir").c_str(), (root + "/C/out_dir").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (root + "/C/out_file").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/new.txt").c_str(), (root + "/C/dangling").c_str()), 0);
    ASSERT_EQ(symlink("..", (root + "/C/up").c_str()), 0);
    ASSERT_EQ(symlink("../handheld.txt", (root + "/C/info").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "/E").c_str()), 0);
    ASSERT_TRUE(write_file(root + "/handheld.txt", "# info\n"));
    const std::string before = outside_state(outside);
    const std::string long_name(5000, 'n');
    const char *paths[] = {
        "C:\\out_file", "C:\\out_dir", "C:\\out_dir\\inner.txt", "C:\\out_dir\\new", "C:\\dangling",
        "C:\\up\\handheld.txt", "C:\\up\\C\\a.txt", "C:\\up", "C:\\info", "E:\\secret.txt", "E:\\dir",
        "E:\\new", "e:secret.txt", "C:\\..", "C:..\\handheld.txt", "\\..\\handheld.txt", "C:\\.\\a.txt",
        "C:\\a.txt\\..\\..\\handheld.txt", "C:\\\\..\\pc.txt", "CC:\\handheld.txt", ":\\handheld.txt",
        "1:\\pc.txt", "/tmp", "C:/a.txt", "C:\\up/..", long_name.c_str()};
    for (const char *path : paths) {
        std::string with_long = std::string("C:\\") + path;
        for (const std::string &tried : {std::string(path), with_long}) {
            const char *name = tried.c_str();
            file_info info{};
            volume_info volume{};
            EXPECT_NE(link_file_ops.delete_file(name), 0) << name;
            EXPECT_NE(link_file_ops.remove_dir(name), 0) << name;
            link_file_ops.make_dir(name);
            link_file_ops.set_attributes(name, PSION_ATTR_READ_ONLY | PSION_ATTR_HIDDEN, 0);
            link_file_ops.set_file_time(name, 86400);
            link_file_ops.rename_file(name, "C:\\moved");
            link_file_ops.rename_file("C:\\a.txt", name);
            link_copy_to_psion((root + "/pc.txt").c_str(), name);
            link_file_ops.query_volume(name, &volume);
            if (link_file_ops.stat_file(name, &info) == 0) {
                EXPECT_EQ(info.attributes & PSION_ATTR_DIRECTORY, 0) << name;  // only files made inside
            }
            if (link_copy_from_psion(name, (root + "/copy").c_str()) == 0) {
                EXPECT_NE(read_file(root + "/copy"), "outside") << name;
            }
            link_list_dir((tried + "\\*").c_str());
            for (int32_t index = 0; index < link_dir_count; index++) {
                EXPECT_STRNE(link_dir_list[index].name, "secret.txt") << name;
                EXPECT_STRNE(link_dir_list[index].name, "inner.txt") << name;
                EXPECT_STRNE(link_dir_list[index].name, "handheld.txt") << name;
            }
            if (link_set_dir(name) == 0) {
                char current[LINK_PATH_SIZE];
                ASSERT_EQ(link_get_dir(current), 0);
                EXPECT_EQ(current[1], ':') << name;
                link_set_dir("C:\\");
            }
            file_error();
            ASSERT_EQ(outside_state(outside), before) << name;
            EXPECT_EQ(read_file(root + "/handheld.txt"), "# info\n") << name;
            EXPECT_EQ(read_file(root + "/pc.txt"), "pc") << name;
            EXPECT_FALSE(file_exists(root + "/moved")) << name;
            EXPECT_FALSE(file_exists(outside + "/new.txt")) << name;
            EXPECT_FALSE(file_exists(outside + "/moved")) << name;
            if (!file_exists(root + "/C/a.txt")) {
                ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
            }
        }
    }
    // The links themselves stay where they were; the drive listing shows no E.
    EXPECT_TRUE(file_exists(root + "/C/out_file"));
    ASSERT_EQ(link_list_dir(link_drive_list_path), 0);
    EXPECT_EQ(listed_names(), "C: D:");
    remove_tree(outside);
}

// A link is followed while it stays inside its own drive, read from the
// folder that holds it; one that leads anywhere else (another drive, the
// root, an absolute path even into the drive, a loop) is refused with access
// denied. Both ways of walking a path give the same answers.
TEST_F(ConnectedHandheld, LinksAreFollowedOnlyWhileTheyStayInsideTheirDrive) {
    ASSERT_TRUE(write_file(root + "/C/Other/real.txt", "inside"));
    ASSERT_TRUE(write_file(root + "/D/real.txt", "drive D"));
    const struct {
        const char *link;    // below C
        const char *target;  // as the link holds it ("@" stands for the root)
        int32_t error;       // 0: followed to a file of 6 bytes
    } cases[] = {
        {"alias.txt", "Other/real.txt", 0},
        {"Docs/up.txt", "../Other/real.txt", 0},
        {"folder", "Other", 0},
        {"chain.txt", "alias.txt", 0},
        {"Docs/deep.txt", "../Docs/../Other/./real.txt", 0},
        {"below.txt", "a.txt/../Other/real.txt", PSION_5_ERROR_ACCESS_DENIED},  // ".." below a file
        {"rooted.txt", "/Other/real.txt", PSION_5_ERROR_ACCESS_DENIED},  // absolute, never taken from the drive
        {"absolute.txt", "@/C/Other/real.txt", PSION_5_ERROR_ACCESS_DENIED},
        {"drive_d.txt", "../D/real.txt", PSION_5_ERROR_ACCESS_DENIED},
        {"info.txt", "../handheld.txt", PSION_5_ERROR_ACCESS_DENIED},
        {"Docs/out.txt", "../../../etc/passwd", PSION_5_ERROR_ACCESS_DENIED},
        {"loop.txt", "loop.txt", PSION_5_ERROR_ACCESS_DENIED},
        {"nowhere.txt", "missing.txt", PSION_5_ERROR_ACCESS_DENIED},
    };
    ASSERT_TRUE(write_file(root + "/handheld.txt", "# info\n"));
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    ASSERT_EQ(mkdir((root + "/C/Docs").c_str(), 0755), 0);
    for (const auto &c : cases) {
        std::string target = c.target[0] == '@' ? root + (c.target + 1) : c.target;
        ASSERT_EQ(symlink(target.c_str(), (root + "/C/" + c.link).c_str()), 0) << c.link;
    }
    for (const char *walk : {"", "openat2=38"}) {
        setenv("TAVLNK_FAULTS", walk, 1);
        for (const auto &c : cases) {
            std::string path = std::string("C:\\") + c.link;
            for (char &letter : path) {
                letter = letter == '/' ? '\\' : letter;
            }
            if (std::string(c.link) == "folder") {
                path += "\\real.txt";
            }
            file_info info{};
            EXPECT_EQ(link_file_ops.stat_file(path.c_str(), &info), c.error == 0 ? 0 : LINK_ERROR_PSION)
                << walk << " " << path;
            EXPECT_EQ(file_error(), c.error) << walk << " " << path;
            if (c.error == 0) {
                EXPECT_EQ(info.size, 6) << walk << " " << path;
                ASSERT_EQ(link_copy_from_psion(path.c_str(), (root + "/copy").c_str()), 0) << walk << " " << path;
                EXPECT_EQ(read_file(root + "/copy"), "inside") << walk << " " << path;
            }
        }
    }
    EXPECT_EQ(read_file(root + "/D/real.txt"), "drive D");
}

}  // namespace
