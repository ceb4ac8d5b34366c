// What the emulated handheld serves when its folder on the PC holds more than
// a handheld can: FIFOs, devices and links to them are not there, a tree of
// many links to the same folders is walked once per folder, and the info
// file is read only when it is a regular file beneath the root. Also the
// first run, without a folder for the handheld.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr long OLD_TIME = 946684800;  // 2000-01-01

using HandheldBounds = BackupTest;

// How many folders lie below top, at any depth, links not followed.
size_t folders_below(const std::string &top) {
    size_t count = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(top))
        count += entry.is_directory() && !entry.is_symlink();
    return count;
}

TEST_F(HandheldBounds, FifosDevicesAndLinksToThemAreNotThere) {
    write_file(drive_path("plain.txt"), "plain");
    ASSERT_EQ(mkfifo(drive_path("pipe.txt").c_str(), 0644), 0);
    symlink("pipe.txt", drive_path("topipe.txt").c_str());
    std::vector<std::string> special = {"pipe.txt", "topipe.txt"};
    // A device where the tests may make one (as root): the zero device.
    if (mknod(drive_path("zero.txt").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        special.push_back("zero.txt");
    std::string lines = "snumb off\ndir\n";
    for (const std::string &name : special)
        lines += "get " + name + "\n";
    lines += "backup C:\\ back\n";
    program_result result = commands(lines);
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("plain.txt"));
    for (const std::string &name : special) {
        EXPECT_THAT(result.err, HasSubstr("File not found C:\\" + name + "\n")) << result.err;
        EXPECT_FALSE(file_exists(pc + "/" + name)) << name;
        EXPECT_THAT(result.out, Not(HasSubstr("\n" + name + " "))) << name;  // not listed
    }
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    EXPECT_EQ(files_below(pc + "/back"), std::vector<std::string>{"plain.txt"});
}

// Folders F01 to F12, each with a file and two links to the next folder: a
// backup enters each folder once, not once per path (2 to the 11th).
TEST_F(HandheldBounds, AWalkEntersEachFolderOnceWhateverTheLinksToIt) {
    constexpr int FOLDERS = 12;
    auto folder = [](int number) { return std::string(number < 10 ? "F0" : "F") + std::to_string(number); };
    for (int number = 1; number <= FOLDERS; ++number) {
        make_handheld_file(drive_path(folder(number) + "/x.txt"), "x", OLD_TIME, 0x20);
        if (number < FOLDERS) {
            symlink(("../" + folder(number + 1)).c_str(), drive_path(folder(number) + "/a").c_str());
            symlink(("../" + folder(number + 1)).c_str(), drive_path(folder(number) + "/b").c_str());
        }
    }
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Total 12 file(s)")) << result.out;
    EXPECT_EQ(files_below(pc + "/back").size(), static_cast<size_t>(FOLDERS));
    // A second path to a folder is no entry at all: no refusal, no question,
    // no empty PC folder for it.
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("Access denied"))) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Retry"))) << result.out;
    EXPECT_EQ(folders_below(pc + "/back"), static_cast<size_t>(FOLDERS));
    // The same shape on the PC: a restore enters each PC folder once.
    remove_tree(pc + "/back");
    for (int number = 1; number <= FOLDERS; ++number) {
        std::string at = pc + "/back/" + folder(number);
        write_file(at + "/x.txt", "x");
        if (number < FOLDERS) {
            symlink(("../" + folder(number + 1)).c_str(), (at + "/a").c_str());
            symlink(("../" + folder(number + 1)).c_str(), (at + "/b").c_str());
        }
    }
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    result = commands("snumb off\nrestore back C:\\\n");
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Total 12 file(s)")) << result.out;
    EXPECT_EQ(files_below(root + "/C").size(), static_cast<size_t>(FOLDERS));
}

TEST_F(HandheldBounds, TheInfoFileIsReadOnlyWhenItIsARegularFileBeneathTheRoot) {
    temporary_directory outside;
    write_file(outside.file("info.txt"), "owner = Outsider\n");
    struct info_case {
        const char *what;
        void (*make)(const std::string &info, const std::string &outside_info);
    } cases[] = {
        {"a FIFO", [](const std::string &info, const std::string &) { mkfifo(info.c_str(), 0644); }},
        {"a link to the zero device",
         [](const std::string &info, const std::string &) { symlink("/dev/zero", info.c_str()); }},
        {"a link out of the root",
         [](const std::string &info, const std::string &outside_info) { symlink(outside_info.c_str(), info.c_str()); }},
    };
    for (const info_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string info = root + "/handheld.txt";
        unlink(info.c_str());
        c.make(info, outside.file("info.txt"));
        program_result result = run({"owner"});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_THAT(result.out, Not(HasSubstr("Outsider")));
    }
}

TEST_F(HandheldBounds, AFirstRunWithoutTheHandheldsFolderNamesTavcom) {
    struct port_case {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        std::string tried;
    } cases[] = {
        {{"dir"}, {"TAVCOM=" + pc + "/none"}, pc + "/none"},
        {{"dir"}, {"TAVCOM=psion"}, "psion"},  // a name without "/" never names a folder
    };
    ASSERT_EQ(mkdir((pc + "/psion").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((pc + "/psion/C").c_str(), 0755), 0);
    for (const port_case &c : cases) {
        SCOPED_TRACE(c.tried);
        program_result result = run(c.arguments, "", c.env, pc);
        EXPECT_EQ(result.exit_code, 110);
        EXPECT_THAT(result.out, HasSubstr("Program error \"110\"."));
        std::string hint = "The port (TAVCOM or -c:N) must name the folder of the emulated handheld; tried \"" +
                           c.tried + "\".\n";
        EXPECT_THAT(result.out, HasSubstr(hint));
        // The line goes where the error it follows goes: also into the copy on standard error.
        EXPECT_THAT(result.err, HasSubstr(hint)) << result.err;
    }
}

// COMn and paths under /dev are serial devices, reached through an ncpd the
// library starts; without plptools the error says what to install, and names
// the port and the backend.
TEST_F(HandheldBounds, ASerialPortWithoutNcpdNamesThePackage) {
    struct port_case {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        std::string port;
    } cases[] = {
        {{"dir"}, {"TAVCOM="}, "COM1"},
        {{"dir", "-c:3"}, {"TAVCOM="}, "COM3"},  // the port named by the option
        {{"dir"}, {"TAVCOM=/dev/ttyUSB7"}, "/dev/ttyUSB7"},
    };
    for (const port_case &c : cases) {
        SCOPED_TRACE(c.port);
        program_result result = run(c.arguments, "", c.env, pc);
        EXPECT_EQ(result.exit_code, 15);
        EXPECT_THAT(result.out, HasSubstr("Program error \"Can not start PLP link thread\"."));
        std::string hint = std::string("ncpd is not installed (") + NO_NCPD + ") (port \"" + c.port +
                           "\", backend ncpd): install the package plptools (apt-get install plptools)\n";
        EXPECT_THAT(result.out, HasSubstr(hint));
        EXPECT_THAT(result.err, HasSubstr(hint)) << result.err;
    }
}

}  // namespace
