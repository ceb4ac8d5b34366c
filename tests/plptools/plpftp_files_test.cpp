// plptools' own file client, plpftp, through the real ncpd against the
// handheld double: every file command it has, each result checked in the
// double's folder and in what plpftp printed. This shows that the double
// speaks what ncpd and plptools expect.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "shared_link.h"
#include "temp_files.h"

namespace {

class PlpftpFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(shared_link(), nullptr);
        // Each test gets a folder named after itself on drive C, so tests sharing the one double
        // never see each other's files; the mkdir check fails if a folder from an earlier run is
        // left over.
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = shared_root() + "/C/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    // Removes the folder with everything written into it through the link.
    void TearDown() override { remove_tree(folder); }
    // plpftp, first changing into this test's folder.
    program_result plpftp(std::vector<std::string> commands) {
        // Changing into the test's folder first lets every later command use bare names; pc.path()
        // is where get and put find and leave files on the PC.
        commands.insert(commands.begin(), "cd " + name);
        program_result result = run_plpftp(commands, pc.path());
        EXPECT_TRUE(result.finished);
        // A failing exit prints plpftp's output and errors with the failure.
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        return result;
    }
    std::string attribute_of(const std::string &path) {
        char text[16] = {};
        // The attribute holds decimal text: "34" for hidden plus archive, "32" for archive alone.
        ssize_t length = getxattr(path.c_str(), "user.psion.attributes", text, sizeof text - 1);
        return length < 0 ? "none" : std::string(text, static_cast<size_t>(length));
    }
    std::string name, folder;
    temporary_directory pc;
};

TEST_F(PlpftpFiles, DirListsNamesSizesAttributesAndCp1252Names) {
    write_file(folder + "/a.txt", "hello");
    write_file(folder + "/Caf\xc3\xa9.txt", "12345678");
    write_file(folder + "/secret.txt", "x");
    setxattr((folder + "/secret.txt").c_str(), "user.psion.attributes", "34", 2, 0);  // hidden + archive
    write_file(folder + "/locked.txt", "abc");
    // Mode 0444 makes the file read-only, which plpftp shows as r without w.
    chmod((folder + "/locked.txt").c_str(), 0444);
    mkdir((folder + "/Sub").c_str(), 0755);
    std::string out = command_output(plpftp({"dir"}));
    // Each line starts with the attribute flags and a right-aligned size; a file with no stored
    // attribute shows only archive.
    EXPECT_NE(out.find("-rw--a----          5 "), std::string::npos) << out;
    EXPECT_NE(out.find(" a.txt\n"), std::string::npos) << out;
    // The name travels in CP1252: plpftp prints its bytes unchanged.
    EXPECT_NE(out.find("          8 "), std::string::npos) << out;
    EXPECT_NE(out.find(" Caf\xe9.txt\n"), std::string::npos) << out;
    // The h comes from the stored value 34.
    EXPECT_NE(out.find("-rwh-a----          1 "), std::string::npos) << out;
    EXPECT_NE(out.find("-r---a----          3 "), std::string::npos) << out;
    EXPECT_NE(out.find(" Sub\n"), std::string::npos) << out;
    // A folder shows d and no archive flag.
    EXPECT_NE(out.find("drw-------"), std::string::npos) << out;
}

TEST_F(PlpftpFiles, DirOfABigFolderTakesSeveralReplies) {
    // 150 long names are too many for one reply, so plpftp has to ask again until all 150 have
    // come.
    for (int index = 0; index < 150; index++) {
        write_file(folder + "/file-with-a-long-name-" + std::to_string(1000 + index) + ".txt", "x");
    }
    std::string out = command_output(plpftp({"dir", "dircnt"}));
    EXPECT_NE(out.find("file-with-a-long-name-1000.txt"), std::string::npos);
    EXPECT_NE(out.find("file-with-a-long-name-1149.txt"), std::string::npos);
    // On failure only the last 300 characters are printed, where the count line sits.
    EXPECT_NE(out.find("150 Entries"), std::string::npos) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
}

TEST_F(PlpftpFiles, CdGetAndPutCopyFilesBothWays) {
    mkdir((folder + "/Inner").c_str(), 0755);
    std::string content;
    for (int index = 0; index < 3000; index++) {
        // Because 7 is odd, index times 7 cast to char runs through all 256 values, and 3000 bytes
        // need several reads.
        content += static_cast<char>(index * 7);  // every byte value, across several reads
    }
    write_file(folder + "/Inner/data.bin", content);
    write_file(pc.file("up.bin"), content + "tail");
    std::string out = command_output(plpftp({"cd Inner", "pwd", "get data.bin", "put up.bin"}));
    // pwd prints the full handheld path after the cd.
    EXPECT_NE(out.find("C:\\" + name + "\\Inner\\"), std::string::npos) << out;
    EXPECT_EQ(read_file(pc.file("data.bin")), content);
    EXPECT_EQ(read_file(folder + "/Inner/up.bin"), content + "tail");
    EXPECT_EQ(attribute_of(folder + "/Inner/up.bin"), "32");  // written through the link: archive
}

TEST_F(PlpftpFiles, CopiesOfMoreThan2048PacketsWrapTheSequenceNumbersBothWays) {
    // 530,000 bytes are over 2,100 NCP fragments of 250 bytes each way.
    std::string content;
    for (int index = 0; content.size() < 530000; index++) {
        // Each line carries the three bytes the link escapes, so escaping is checked at volume
        // too.
        content += "line " + std::to_string(index) + " \x10\x03\x16\n";  // the bytes the framing escapes
    }
    write_file(folder + "/down.txt", content);
    write_file(pc.file("up.txt"), content);
    plpftp({"get down.txt", "put up.txt"});
    EXPECT_EQ(read_file(pc.file("down.txt")), content);
    EXPECT_EQ(read_file(folder + "/up.txt"), content);
}

TEST_F(PlpftpFiles, NamesAreFoundByTheirCp1252BytesWithoutRegardToCase) {
    write_file(folder + "/Caf\xc3\xa9.txt", "coffee");
    // The second name has no CP1252 form, as its contents say.
    write_file(folder + "/\xe6\x97\xa5.txt", "no CP1252 form");
    // The get asks in upper case with CP1252 bytes, and the PC copy keeps the name as asked.
    std::string out = command_output(plpftp({"dir", "get CAF\xc9.TXT"}));
    EXPECT_EQ(read_file(pc.file("CAF\xc9.TXT")), "coffee");
    EXPECT_EQ(out.find("\xe6"), std::string::npos) << out;  // a name with no CP1252 form is left out
    // Nor is that name shown with a replacement character.
    EXPECT_EQ(out.find("?.txt"), std::string::npos) << out;
}

TEST_F(PlpftpFiles, PutReplacesAFileThatExists) {
    // The old file is longer, so a replace that kept its length would leave a tail behind.
    write_file(folder + "/same.txt", "old contents that are longer");
    write_file(pc.file("same.txt"), "new");
    plpftp({"put same.txt"});
    EXPECT_EQ(read_file(folder + "/same.txt"), "new");
}

TEST_F(PlpftpFiles, DelRenMkdirAndRmdirChangeTheFolder) {
    write_file(folder + "/gone.txt", "1");
    write_file(folder + "/old.txt", "2");
    mkdir((folder + "/Empty").c_str(), 0755);
    // mkdir makes both levels in one go, and rmdir takes only an empty folder.
    plpftp({"del gone.txt", "ren old.txt new.txt", "mkdir Made\\Deeper", "rmdir Empty"});
    EXPECT_FALSE(file_exists(folder + "/gone.txt"));
    EXPECT_FALSE(file_exists(folder + "/old.txt"));
    EXPECT_EQ(read_file(folder + "/new.txt"), "2");
    struct stat info {};
    EXPECT_EQ(stat((folder + "/Made/Deeper").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_FALSE(file_exists(folder + "/Empty"));
}

TEST_F(PlpftpFiles, RefusalsComeBackAsTheHandheldsErrors) {
    mkdir((folder + "/Full").c_str(), 0755);
    write_file(folder + "/Full/inside.txt", "1");
    write_file(folder + "/ro.txt", "keep");
    chmod((folder + "/ro.txt").c_str(), 0444);
    // plpftp goes on after each refusal and still exits 0, as the helper checks.
    program_result result = plpftp({"rmdir Full", "del ro.txt", "del missing.txt", "get missing.txt", "mkdir Full"});
    EXPECT_TRUE(file_exists(folder + "/Full/inside.txt"));
    EXPECT_EQ(read_file(folder + "/ro.txt"), "keep");
    // In command order: a non-empty folder is in use, a read-only file is access denied, a missing
    // file is no such file for del and for get, and an existing folder already exists.
    EXPECT_EQ(result.err, "Error: in use\nError: access denied\nError: no such file\nError: no such file\n"
                          "Error: file already exists\n");
    EXPECT_FALSE(file_exists(pc.file("missing.txt")));
}

TEST_F(PlpftpFiles, GattrAndSattrReadAndSetTheAttributes) {
    write_file(folder + "/f.txt", "x");
    // +hs-wa sets hidden and system and clears writable and archive.
    std::string out = command_output(plpftp({"gattr f.txt", "sattr +hs-wa f.txt", "gattr f.txt"}));
    struct stat info {};
    ASSERT_EQ(stat((folder + "/f.txt").c_str(), &info), 0);
    // Writable maps to the owner's write bit.
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);  // read-only
    EXPECT_EQ(attribute_of(folder + "/f.txt"), "6");  // hidden + system, archive cleared
    EXPECT_NE(out.find("(-rw--a----)"), std::string::npos) << out;
    EXPECT_NE(out.find("(-r-hs-----)"), std::string::npos) << out;
    out = command_output(plpftp({"sattr -hs+wa f.txt", "gattr f.txt"}));
    ASSERT_EQ(stat((folder + "/f.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    // Back to archive alone, stored as 32.
    EXPECT_EQ(attribute_of(folder + "/f.txt"), "32");
}

TEST_F(PlpftpFiles, GtimeShowsTheHandheldsLocalTimeAndTouchSetsIt) {
    write_file(folder + "/t.txt", "x");
    // 2001-09-09 01:46:40 UTC; the handheld is an hour ahead (its wire time
    // says 02:46:40), and plpftp takes the hour off again as PSI_TZ says.
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Both access and modification time become 1000000000 seconds.
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/t.txt").c_str(), times, 0), 0);
    time_t before = time(nullptr);
    std::string out = command_output(plpftp({"gtime t.txt", "touch t.txt"}));
    EXPECT_NE(out.find("Sun Sep  9 01:46:40 2001"), std::string::npos) << out;
    // The wire value is microseconds of the handheld's local time, 3600 seconds ahead, plus a
    // fixed offset; plpftp prints it as two 32-bit halves in hex.
    uint64_t wire = (1000000000ull + 3600) * 1000000 + 0x00DCDDB30F2F8000ull;
    char hex[32];
    snprintf(hex, sizeof hex, "(%08x:%08x)", static_cast<unsigned>(wire >> 32), static_cast<unsigned>(wire));
    EXPECT_NE(out.find(hex), std::string::npos) << out;
    struct stat info {};
    ASSERT_EQ(stat((folder + "/t.txt").c_str(), &info), 0);
    // One second of slack covers the clock tick between reading before and the touch.
    EXPECT_GE(info.st_mtime, before - 1);  // touched: now, not 2001
}

TEST_F(PlpftpFiles, TestAndDevsShowAnEntryAndTheDrives) {
    write_file(folder + "/e.txt", "12345");
    std::string out = command_output(plpftp({"test e.txt", "devs"}));
    EXPECT_NE(out.find("          5 "), std::string::npos) << out;
    EXPECT_NE(out.find(" e.txt\n"), std::string::npos) << out;
    // devs lists each drive with its letter, a four-digit number and its name.
    EXPECT_NE(out.find("\nC     0005 Internal"), std::string::npos) << out;
    EXPECT_NE(out.find("\nD     0006 Disk"), std::string::npos) << out;
}

TEST_F(PlpftpFiles, CpCopiesOnTheHandheld) {
    // 50000 bytes is more than one read or write, so the copy has to loop.
    std::string content(50000, 'c');
    write_file(folder + "/from.txt", content);
    plpftp({"cp from.txt to.txt"});
    EXPECT_EQ(read_file(folder + "/to.txt"), content);
}

TEST_F(PlpftpFiles, PathsStayInsideTheDrive) {
    write_file(shared_root() + "/secret.txt", "root file");
    // The link points out of the root, at a file in the shared root.
    symlink((shared_root() + "/secret.txt").c_str(), (folder + "/out-link").c_str());
    std::string out = command_output(plpftp({"dir", "get out-link", "get ..\\..\\secret.txt"}));
    // Nothing is printed between the two prompts, so the listing held no entry for the link.
    EXPECT_NE(out.find("> dir\n> get"), std::string::npos) << out;  // links are not listed
    EXPECT_FALSE(file_exists(pc.file("out-link")));
    EXPECT_FALSE(file_exists(pc.file("secret.txt")));
    // The parent-step path left no file under either name.
    EXPECT_FALSE(file_exists(pc.file("..\\..\\secret.txt")));
    // The secret file sits outside the test folder, so TearDown would not remove it.
    unlink((shared_root() + "/secret.txt").c_str());
}

} // namespace
