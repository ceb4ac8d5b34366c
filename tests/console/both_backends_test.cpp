// The console as a user meets it, on both backends: one table of cases, run
// once on the emulated handheld and once on the test double of a Series 5
// behind the real ncpd. Each case lays out files on the handheld and the PC,
// pipes commands into tavrix (after a cd into its own folder) and checks
// what was shown and what both sides hold afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>

#include "both_backends.h"
#include "temp_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// What a file should hold afterwards: its bytes, or one of these.
const std::string MISSING = "<missing>";
const std::string FOLDER = "<folder>";
// 2 January 2020, 03:04:05 UTC.
constexpr time_t SET_TIME = 1577934245;

struct file_item {
    std::string path;   // below the case's folder (handheld) or the PC folder; "/" separates
    std::string bytes;  // FOLDER for a folder
};

struct console_case {
    const char *name;
    std::vector<file_item> handheld;      // laid out before
    std::vector<file_item> pc;
    std::string commands;                 // after "cd <case>"; "bye" is added
    std::vector<std::string> shown;       // in what tavrix printed
    std::vector<std::string> not_shown;
    std::vector<file_item> handheld_after;
    std::vector<file_item> pc_after;
};



void lay_out(const std::string &folder, const std::vector<file_item> &items) {
    for (const file_item &item : items) {
        std::string path = folder + "/" + item.path;
        if (item.bytes == FOLDER) {
            mkdir(path.c_str(), 0755);
        } else {
            write_file(path, item.bytes);
            timeval times[2] = {{SET_TIME, 0}, {SET_TIME, 0}};
            utimes(path.c_str(), times);
        }
    }
}

void check(const std::string &folder, const std::vector<file_item> &items, const std::string &side) {
    for (const file_item &item : items) {
        std::string path = folder + "/" + item.path;
        struct stat info {};
        bool exists = lstat(path.c_str(), &info) == 0;
        if (item.bytes == MISSING) {
            EXPECT_FALSE(exists) << side << " " << item.path;
        } else if (item.bytes == FOLDER) {
            EXPECT_TRUE(exists && S_ISDIR(info.st_mode)) << side << " " << item.path;
        } else {
            EXPECT_TRUE(exists) << side << " " << item.path;
            std::string held = read_file(path);
            // Compared whole, shown only when short.
            EXPECT_TRUE(held == item.bytes) << side << " " << item.path << ": " << held.size() << " bytes"
                                            << (held.size() < 200 ? " \"" + held + "\"" : std::string());
        }
    }
}

// No hidden temporary of a copy is left in the folder.
void expect_no_temporaries(const std::string &folder) {
    DIR *listing = opendir(folder.c_str());
    while (dirent *entry = listing == nullptr ? nullptr : readdir(listing)) {
        std::string name = entry->d_name;
        EXPECT_EQ(name.rfind(".tavlnk-", 0), std::string::npos) << folder << "/" << name;
        EXPECT_EQ(name.rfind(".tavrix-", 0), std::string::npos) << folder << "/" << name;
    }
    if (listing != nullptr) {
        closedir(listing);
    }
}

// Runs one case on a backend's handheld.
void run_case(backend_kind kind, const console_case &test) {
    SCOPED_TRACE(test.name);
    std::string why;
    backend_handheld handheld = make_backend_handheld(kind, &why);
    ASSERT_FALSE(handheld.root.empty()) << why;
    std::string folder = handheld.root + "/C/" + test.name;
    remove_tree(folder);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string pc = make_temp_dir_with_extended_attributes("pc");
    lay_out(folder, test.handheld);
    lay_out(pc, test.pc);
    program_result result =
        run_program({.path = TAVRIX_PATH, .env = backend_env(handheld),
                     .input = std::string("cd ") + test.name + "\n" + test.commands + "bye\n", .cwd = pc,
                     .timeout_ms = 60000});
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    for (const std::string &text : test.shown) {
        EXPECT_THAT(result.out, HasSubstr(text));
    }
    for (const std::string &text : test.not_shown) {
        EXPECT_THAT(result.out, Not(HasSubstr(text)));
    }
    check(folder, test.handheld_after, "handheld");
    check(pc, test.pc_after, "pc");
    expect_no_temporaries(folder);
    expect_no_temporaries(pc);
    if (::testing::Test::HasFailure()) {
        std::cout << "tavrix printed:\n" << result.out.substr(0, 4000) << "\n";
    }
    remove_tree(pc);
    remove_tree(folder);
    release_backend_handheld(&handheld);
}

// Files and folders.
const console_case file_cases[] = {
    {"DirListsNamesSizesAndAttributes", {{"a.txt", "hello"}, {"Sub", FOLDER}}, {}, "dir\n",
     {"a.txt", "5 -w--a 01/02/2020", "Sub", " dw--- ", "Total 2 file(s)"}, {}, {}, {}},
    {"DirAppliesThePatternWithoutRegardToCase", {{"a.txt", "1"}, {"b.doc", "2"}, {"C.TXT", "3"}}, {}, "dir *.txt\n",
     {"a.txt", "C.TXT", "Total 2 file(s)"}, {"b.doc"}, {}, {}},
    {"ACp1252NameIsShownInThePcsCode", {{"Caf\xc3\xa9.txt", "x"}}, {}, "dir\n", {"Caf\xc3\xa9.txt"}, {}, {}, {}},
    {"GetCopiesAFileToThePc", {{"note.txt", "hello note"}}, {}, "get note.txt\n", {"note.txt done"}, {}, {},
     {{"note.txt", "hello note"}}},
    {"GetReplacesTheEarlierPcFile", {{"note.txt", "new"}}, {{"note.txt", "old text"}}, "get note.txt\n", {}, {}, {},
     {{"note.txt", "new"}}},
    {"PutCopiesAFileToTheHandheld", {}, {{"up.txt", "uploaded"}}, "put up.txt\n", {"up.txt done"}, {},
     {{"up.txt", "uploaded"}}, {}},
    {"PutReplacesTheEarlierHandheldFile", {{"up.txt", "old contents"}}, {{"up.txt", "new"}}, "put up.txt\n", {}, {},
     {{"up.txt", "new"}}, {}},
    {"ALargeFileTravelsWhole", {{"big.bin", std::string(100000, 'b') + "end"}}, {}, "get big.bin\nput big.bin copy.bin\n",
     {}, {}, {{"copy.bin", std::string(100000, 'b') + "end"}}, {{"big.bin", std::string(100000, 'b') + "end"}}},
    // Bytes the link escapes (0x10, 0x03) take two bytes each on the line.
    {"AFileOfTheLinksEscapeBytesTravelsWhole", {{"esc.bin", std::string(6000, '\x10') + std::string(6000, '\x03') + "end"}},
     {}, "get esc.bin\nput esc.bin copy.bin\n", {}, {},
     {{"copy.bin", std::string(6000, '\x10') + std::string(6000, '\x03') + "end"}},
     {{"esc.bin", std::string(6000, '\x10') + std::string(6000, '\x03') + "end"}}},
    {"MgetAndMputTakeEveryMatch", {{"h1.txt", "one"}, {"h2.txt", "two"}}, {{"p1.dat", "pee"}},
     "resp y\nprompt off\nmget *.txt\nmput *.dat\n", {}, {}, {{"p1.dat", "pee"}}, {{"h1.txt", "one"}, {"h2.txt", "two"}}},
    {"DelRemovesAFile", {{"x.txt", "x"}, {"keep.txt", "k"}}, {}, "del x.txt\n", {}, {},
     {{"x.txt", MISSING}, {"keep.txt", "k"}}, {}},
    {"RenRenamesAFile", {{"a.txt", "abc"}}, {}, "ren a.txt b.txt\n", {}, {}, {{"a.txt", MISSING}, {"b.txt", "abc"}}, {}},
    {"MkdirAndRmdir", {{"Old", FOLDER}}, {}, "mkdir New\nrmdir Old\n", {}, {}, {{"New", FOLDER}, {"Old", MISSING}}, {}},
    {"CdIntoAFolderAndBack", {{"Sub", FOLDER}, {"Sub/in.txt", "i"}}, {}, "cd Sub\ndir\n", {"in.txt", "\\Sub\\>"}, {},
     {}, {}},
    {"ACdToAMissingFolderKeepsTheOldOne", {}, {}, "cd Nowhere\n", {"Keeping original directory"}, {}, {}, {}},
    {"AMissingFileIsReported", {}, {}, "get nothing.txt\n", {"File not found"}, {}, {}, {{"nothing.txt", MISSING}}},
};

// Attributes, times, trees and the machine.
const console_case other_cases[] = {
    {"AttributesAreSetAndShown", {{"a.txt", "a"}}, {}, "sattr +r a.txt\ngattr a.txt\nsattr -r a.txt\n",
     {"-r--a"}, {}, {}, {}},
    {"TimesTravelBothWays", {{"a.txt", "a"}}, {}, "gtime a.txt\n", {"01/02/2020 03:04:05"}, {}, {}, {}},
    {"TestSaysAFileIsThere", {{"a.txt", "a"}}, {}, "test a.txt\n", {"a.txt OK"}, {}, {}, {}},
    {"BackupCopiesTheTree", {{"T", FOLDER}, {"T/a.txt", "alpha"}, {"T/Sub", FOLDER}, {"T/Sub/b.txt", "beta"}}, {},
     "snumb off\nbackup T bk\n", {}, {}, {}, {{"bk/a.txt", "alpha"}, {"bk/Sub/b.txt", "beta"}}},
    {"RestoreCopiesTheTreeBack", {{"R", FOLDER}}, {{"bk", FOLDER}, {"bk/r.txt", "restored"}},
     "snumb off\nbackup R bk\nrestore bk R\n", {}, {}, {{"R/r.txt", "restored"}}, {}},
    {"MachineInformation", {}, {}, "psion\n", {"MachineType : Psion Series 5 (Test Series 5)", "Language    : English"},
     {}, {}, {}},
    {"OwnerInformation", {}, {}, "owner\n", {"Ann Example", "1 Caf\xc3\xa9 Road"}, {}, {}, {}},
    {"ProcessList", {}, {}, "ps\n", {"Word$42", "C:\\Documents\\Letter", "Sheet$7"}, {}, {}, {}},
    {"DrivesAreListed", {}, {}, "devs\n", {"C:", "D:"}, {}, {}, {}},
};

struct case_group {
    const char *name;
    const console_case *cases;
    size_t count;
};

void PrintTo(const case_group &group, std::ostream *out) { *out << group.name; }

const case_group groups[] = {
    {"FilesAndFolders", file_cases, sizeof file_cases / sizeof file_cases[0]},
    {"AttributesTreesAndMachine", other_cases, sizeof other_cases / sizeof other_cases[0]},
};

// One test per backend and group, so that the cases of a group share one
// double and ncpd also when each test runs as a process of its own.
class BothBackends : public ::testing::TestWithParam<std::tuple<backend_kind, case_group>> {};

TEST_P(BothBackends, RunEachCase) {
    auto [kind, group] = GetParam();
    for (size_t index = 0; index < group.count; index++) {
        run_case(kind, group.cases[index]);
    }
}

std::string group_name(const ::testing::TestParamInfo<std::tuple<backend_kind, case_group>> &info) {
    return std::string(std::get<0>(info.param) == BACKEND_EMULATED ? "Emulated_" : "Ncpd_") +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BothBackends,
                         ::testing::Combine(::testing::Values(BACKEND_EMULATED, BACKEND_NCPD),
                                            ::testing::ValuesIn(groups)),
                         group_name);

}  // namespace
