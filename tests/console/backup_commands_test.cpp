// backup and restore against the emulated handheld, run as a user runs them:
// a whole tree backed up, a change, a second backup that copies only the
// change, and a restore onto an emptied handheld that gives back every file,
// folder, time and attribute; the serial-number folder; the questions of
// restore; names that would leave the tree; and what a missing or damaged
// backup tree gives.
#include <dirent.h>
#include <sys/mount.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "backup_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr long OLD_TIME = 946684800;   // 2000-01-01
constexpr long LATER_TIME = 978307200; // 2001-01-01

struct tree_file {
    std::string path;  // below the drive C, with "/"
    std::string bytes;
    long mtime;
    int attributes;
};

// A handheld tree: files of several attributes and depths, an empty folder,
// a hidden folder and a name beginning with "." that both sides leave out.
const std::vector<tree_file> TREE = {
    {"Top.txt", "top", OLD_TIME, 0x20},
    {"Docs/Letter.txt", "dear", OLD_TIME + 1, 0x21},           // read-only, archived
    {"Docs/Sub/Deep.bin", std::string("\0\1\2\xFF", 4), OLD_TIME + 2, 0x26},  // hidden, system, archived
    {"Docs/Sub/Plain.txt", "plain", OLD_TIME + 3, 0x00},       // not archived: copied because missing
    {"Secret/Key.txt", "key", OLD_TIME + 4, 0x22},
};

class BackupAndRestore : public BackupTest {
protected:
    void make_tree() {
        for (const tree_file &file : TREE)
            make_handheld_file(drive_path(file.path), file.bytes, file.mtime, file.attributes);
        mkdir(drive_path("Empty").c_str(), 0755);
        set_handheld_attributes(drive_path("Secret"), 0x02);
        write_file(drive_path(".dot"), "left out");
    }
    std::string backup_of(const std::string &relative) const { return pc + "/back/" + relative; }
};

TEST_F(BackupAndRestore, ABackupAChangeASecondBackupAndARestoreOntoAnEmptiedHandheld) {
    make_tree();
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    EXPECT_THAT(result.out, HasSubstr("Total 5 file(s), 0K in 5 folder(s) were backed up\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    for (const tree_file &file : TREE) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(read_file(backup_of(file.path)), file.bytes);
        EXPECT_EQ(mtime_of(backup_of(file.path)), file.mtime);
        EXPECT_EQ(psionea_of(backup_of(file.path)), psionea_value(file.attributes));
        EXPECT_EQ(handheld_attributes(drive_path(file.path)), file.attributes & ~0x20);  // archive bit cleared
    }
    // Each folder that backup made carries its directory's attributes.
    EXPECT_EQ(psionea_of(backup_of("Docs")), psionea_value(0x10));
    EXPECT_EQ(psionea_of(backup_of("Secret")), psionea_value(0x12));
    EXPECT_EQ(names_in(pc + "/back"), (std::vector<std::string>{"Docs/", "Empty/", "Secret/", "Top.txt"}));

    // Right after the first, a second backup copies nothing.
    result = commands("snumb off\nbackup C:\\ back\n");
    EXPECT_THAT(result.out, HasSubstr("Total 0 file(s), 0K in 5 folder(s) were backed up\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Backing up file")));

    // A file written on the handheld is marked for backup; only it is copied.
    write_file(pc + "/Letter.txt", std::string(3000, 'n'));
    result = commands("sattr -r Docs\\Letter.txt\nput Letter.txt Docs\\Letter.txt\nsnumb off\nbackup C:\\ back\n");
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s), 2K in 5 folder(s) were backed up\n"));
    EXPECT_EQ(count_of(result.out, "Backing up file"), 1u);
    EXPECT_THAT(result.out, HasSubstr("Backing up file C:\\Docs\\Letter.txt\n"));
    EXPECT_EQ(read_file(backup_of("Docs/Letter.txt")), std::string(3000, 'n'));
    EXPECT_EQ(psionea_of(backup_of("Docs/Letter.txt")), psionea_value(0x20));
    EXPECT_EQ(mtime_of(backup_of("Docs/Letter.txt")), mtime_of(drive_path("Docs/Letter.txt")));
    long letter_time = mtime_of(drive_path("Docs/Letter.txt"));

    // The handheld is emptied; restore gives everything back (but a name
    // beginning with "." in the backup tree).
    write_file(backup_of(".dot"), "left out");
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    result = commands("snumb off\nrestore back C:\\\n");
    EXPECT_THAT(result.out, HasSubstr("Total 5 file(s), 2K in 5 folder(s) were restored\n")) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
    for (const tree_file &file : TREE) {
        SCOPED_TRACE(file.path);
        bool letter = file.path == "Docs/Letter.txt";
        EXPECT_EQ(read_file(drive_path(file.path)), letter ? std::string(3000, 'n') : file.bytes);
        EXPECT_EQ(mtime_of(drive_path(file.path)), letter ? letter_time : file.mtime);
        EXPECT_EQ(handheld_attributes(drive_path(file.path)), letter ? 0x20 : file.attributes);
    }
    EXPECT_EQ(handheld_attributes(drive_path("Secret")), 0x12);
    EXPECT_EQ(handheld_attributes(drive_path("Empty")), 0x10);
    EXPECT_EQ(names_in(root + "/C"), (std::vector<std::string>{"Docs/", "Empty/", "Secret/", "Top.txt"}));
    EXPECT_EQ(names_in(drive_path("Docs/Sub")), (std::vector<std::string>{"Deep.bin", "Plain.txt"}));
}

TEST_F(BackupAndRestore, AFileIsCopiedWhenMissingOlderOnThePcOrArchived) {
    struct copy_case {
        const char *name;
        long handheld_time;
        int attributes;
        long pc_time;  // 0: no PC copy
        bool copied;
    };
    const copy_case cases[] = {
        {"MISSING.TXT", OLD_TIME, 0x00, 0, true},
        {"OLDER.TXT", LATER_TIME, 0x00, OLD_TIME, true},
        {"ARCHIVED.TXT", OLD_TIME, 0x20, LATER_TIME, true},  // even when the PC copy is newer
        {"SAME.TXT", OLD_TIME, 0x00, OLD_TIME, false},
        {"NEWER.TXT", OLD_TIME, 0x00, LATER_TIME, false},
    };
    for (const copy_case &c : cases) {
        make_handheld_file(drive_path(c.name), "handheld", c.handheld_time, c.attributes);
        if (c.pc_time != 0) {
            write_file(backup_of(c.name), "pc");
            set_mtime(backup_of(c.name), c.pc_time);
        }
    }
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    EXPECT_THAT(result.out, HasSubstr("Total 3 file(s)"));
    for (const copy_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_file(backup_of(c.name)), c.copied ? "handheld" : "pc");
        EXPECT_EQ(count_of(result.out, std::string("Backing up file C:\\") + c.name), c.copied ? 1u : 0u);
        EXPECT_EQ(mtime_of(backup_of(c.name)), c.copied ? c.handheld_time : c.pc_time);
    }
}

// With serial-number-sensitive backup on, the tree lies in a folder named by
// the handheld's unique id (high word 1, low word 2345), also when the
// argument is a pattern, which is cut at its first "*".
class SerialNumberBackup : public BackupAndRestore {
protected:
    std::string handheld_info() const override { return "unique_id = 1 2345\n"; }
};

TEST_F(SerialNumberBackup, TheTreeGoesIntoTheUniqueIdFolderAndRestoreFindsItThere) {
    make_handheld_file(drive_path("Docs/A.TXT"), "a", OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);
    program_result result = commands("backup C:\\Docs back/*.*\n");
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    EXPECT_EQ(read_file(pc + "/back/12345/A.TXT"), "a");
    EXPECT_EQ(psionea_of(pc + "/back/12345/A.TXT"), psionea_value(0x20));
    remove_tree(drive_path("Docs/A.TXT"));
    result = commands("restore back C:\\Docs\n");
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s), 0K in 1 folder(s) were restored"));
    EXPECT_EQ(read_file(drive_path("Docs/A.TXT")), "a");
    // Switched off, the argument as cut is the tree.
    result = commands("snumb off\nbackup C:\\Docs back/x*\n");
    EXPECT_EQ(read_file(pc + "/back/x/A.TXT"), "a");
}

// Without the handheld's id there is no folder for its tree: the argument
// holds the trees of every handheld. The failure is shown and nothing is
// copied either way.
TEST_F(SerialNumberBackup, WhenTheIdCannotBeReadNothingIsCopied) {
    make_handheld_file(drive_path("Docs/A.TXT"), "a", OLD_TIME, 0x20);
    write_file(pc + "/back/B.TXT", "b");  // a tree of another handheld, or none
    set_mtime(pc + "/back/B.TXT", LATER_TIME);
    struct id_case {
        const char *command;
        const char *fault;
        const char *shown;
    };
    const id_case cases[] = {
        {"backup C:\\Docs back", "link_get_machine_info=20/-5", "Psion error   \"Operation does not supported\"."},
        {"backup C:\\Docs back", "link_get_machine_info=18", "Program error \"Unexpected end of buffer\"."},
        {"restore back C:\\Docs", "link_get_machine_info=20/-5", "Psion error   \"Operation does not supported\"."},
        {"restore back C:\\Docs", "link_get_machine_info=18", "Program error \"Unexpected end of buffer\"."},
    };
    for (const id_case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.fault);
        program_result result = commands(std::string(c.command) + "\n", {std::string("TAVLNK_FAULTS=") + c.fault});
        EXPECT_EQ(count_of(result.out, c.shown), 1u) << result.out;
        EXPECT_THAT(result.out, Not(HasSubstr(" directory ")));
        EXPECT_THAT(result.out, Not(HasSubstr("Total ")));
        EXPECT_EQ(names_in(pc + "/back"), std::vector<std::string>{"B.TXT"});
        EXPECT_EQ(names_in(drive_path("Docs")), std::vector<std::string>{"A.TXT"});
        EXPECT_EQ(handheld_attributes(drive_path("Docs/A.TXT")), 0x20);
    }
}

// A backup makes the last folder of its PC path only: the id folder inside
// the named folder, or without serial numbers the named folder itself. A
// missing folder above it is an error, and nothing is made or copied.
TEST_F(SerialNumberBackup, OnlyTheLastFolderOfThePcPathIsMadeWhenMissing) {
    make_handheld_file(drive_path("Docs/A.TXT"), "a", OLD_TIME, 0x20);
    struct folder_case {
        std::string commands;
        std::string made;    // the folder that holds the copy, or nothing
        std::string error;   // the standard-error copy, or nothing
    };
    const std::vector<folder_case> cases = {
        {"backup C:\\Docs back\n", "", "Unable to write file back/12345\n"},
        {"snumb off\nbackup C:\\Docs missing/back\n", "", "Unable to write file missing/back\n"},
        {"snumb off\nbackup C:\\Docs back\n", "back", ""},
        {"backup C:\\Docs back\n", "back/12345", ""},
    };
    for (const folder_case &c : cases) {
        SCOPED_TRACE(c.commands);
        program_result result = commands(c.commands);
        if (c.made.empty()) {
            EXPECT_THAT(result.err, HasSubstr(c.error));
            EXPECT_THAT(result.out, Not(HasSubstr("Total ")));
        } else {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(read_file(pc + "/" + c.made + "/A.TXT"), "a");
        }
    }
    EXPECT_FALSE(file_exists(pc + "/missing"));
}

TEST_F(BackupAndRestore, RestoreReplacesAnOlderHandheldFileAndAsksBeforeAnyOther) {
    for (const char *name : {"NEWER.TXT", "SAME.TXT", "KEEP.TXT"}) {
        write_file(backup_of(name), "backup");
        setxattr(backup_of(name).c_str(), "user.PSIONEA", psionea_value(0x20).data(), 14, 0);
        make_handheld_file(drive_path(name), "handheld", OLD_TIME, 0x01);
    }
    set_mtime(backup_of("NEWER.TXT"), LATER_TIME);
    set_mtime(backup_of("SAME.TXT"), OLD_TIME);
    set_mtime(backup_of("KEEP.TXT"), OLD_TIME);
    // Sorted by name: KEEP (asked: n), NEWER (not asked), SAME (asked: y).
    program_result result = typed("snumb off\nrestore back C:\\\nn\ny\nbye\n");
    EXPECT_THAT(result.out, HasSubstr("Overwrite \"C:\\KEEP.TXT\" (y/n/q)?"));
    EXPECT_THAT(result.out, HasSubstr("Overwrite \"C:\\SAME.TXT\" (y/n/q)?"));
    EXPECT_THAT(result.out, Not(HasSubstr("Overwrite \"C:\\NEWER.TXT\"")));
    EXPECT_EQ(read_file(drive_path("KEEP.TXT")), "handheld");
    EXPECT_EQ(handheld_attributes(drive_path("KEEP.TXT")), 0x01);
    EXPECT_EQ(read_file(drive_path("NEWER.TXT")), "backup");
    EXPECT_EQ(read_file(drive_path("SAME.TXT")), "backup");  // read-only on the handheld, replaced
    EXPECT_EQ(handheld_attributes(drive_path("SAME.TXT")), 0x20);
    EXPECT_THAT(result.out, HasSubstr("Total 2 file(s)"));
    // Quit at the question breaks the whole command off.
    set_mtime(drive_path("NEWER.TXT"), LATER_TIME + 10);
    result = typed("snumb off\nrestore back C:\\\nq\nbye\n");
    EXPECT_THAT(result.out, HasSubstr("\"Break operation\"."));
    EXPECT_THAT(result.out, Not(HasSubstr("were restored")));
}

TEST_F(BackupAndRestore, AFolderWithoutItsAttributesIsStillRestoredWithEverythingInIt) {
    // A tree made by hand: the folder has no PSIONEA, its file has one, the
    // other file none.
    write_file(backup_of("Made/Inner.txt"), "inner");
    setxattr(backup_of("Made/Inner.txt").c_str(), "user.PSIONEA", psionea_value(0x24).data(), 14, 0);
    set_mtime(backup_of("Made/Inner.txt"), OLD_TIME);
    write_file(backup_of("Bare.txt"), "bare");
    set_mtime(backup_of("Bare.txt"), OLD_TIME);
    program_result result = commands("snumb off\nrestore back C:\\\n");
    EXPECT_EQ(count_of(result.err, "Error on EA restore"), 2u) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Error on EA restore C:\\Made\n"));
    EXPECT_THAT(result.err, HasSubstr("Error on EA restore C:\\Bare.txt\n"));
    EXPECT_EQ(read_file(drive_path("Made/Inner.txt")), "inner");
    EXPECT_EQ(handheld_attributes(drive_path("Made/Inner.txt")), 0x24);
    EXPECT_EQ(read_file(drive_path("Bare.txt")), "bare");
    EXPECT_EQ(mtime_of(drive_path("Bare.txt")), OLD_TIME);  // its time is set before the attributes fail
    EXPECT_THAT(result.out, HasSubstr("Total 2 file(s)"));
}

TEST_F(BackupAndRestore, NamesThatWouldLeaveTheTreeAreRefusedAndSkipped) {
    // On the handheld's disk a file name may hold characters that are
    // separators or a drive on the other side.
    make_handheld_file(drive_path("x\\..\\..\\ESCAPE.TXT"), "escape", OLD_TIME, 0x20);
    make_handheld_file(drive_path("a:b"), "drive", OLD_TIME, 0x20);
    make_handheld_file(drive_path("GOOD.TXT"), "good", OLD_TIME, 0x20);
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    EXPECT_EQ(count_of(result.err, "not valid"), 2u) << result.err;
    EXPECT_EQ(names_in(pc + "/back"), std::vector<std::string>{"GOOD.TXT"});
    EXPECT_EQ(handheld_attributes(drive_path("a:b")), 0x20);  // not backed up: still marked
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    // A PC tree whose names hold a backslash or a drive restores none of them.
    write_file(backup_of("x\\..\\..\\OUT.TXT"), "out");
    write_file(backup_of("c:IN.TXT"), "in");
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    result = commands("snumb off\nrestore back C:\\\n");
    EXPECT_EQ(count_of(result.err, "not valid"), 2u) << result.err;
    EXPECT_EQ(names_in(root + "/C"), std::vector<std::string>{"GOOD.TXT"});
    EXPECT_FALSE(file_exists(root + "/OUT.TXT"));
    EXPECT_FALSE(file_exists(root + "/../OUT.TXT"));
}

// Only the folder the user typed is cut at its first "*": a folder named "*"
// or "x*" that the walk meets is a folder like any other, on either side, and
// its files keep their own names and places.
TEST_F(BackupAndRestore, FoldersNamedWithAStarAreWalkedAsFolders) {
    write_file(backup_of("*/star.txt"), "star");
    write_file(backup_of("x/plain.txt"), "plain");
    write_file(backup_of("x*/starred.txt"), "starred");
    program_result result = commands("snumb off\nrestore back C:\\\n");
    ASSERT_TRUE(result.finished) << result.out;
    EXPECT_THAT(result.out, HasSubstr("were restored")) << result.out << result.err;
    EXPECT_EQ(files_below(root + "/C"), (std::vector<std::string>{"*/star.txt", "x*/starred.txt", "x/plain.txt"}));
    EXPECT_EQ(read_file(drive_path("x*/starred.txt")), "starred");
    // Back again: the handheld's folders "*" and "x*" are backed up whole.
    remove_tree(pc + "/back");
    result = commands("snumb off\nbackup C:\\* back\n");
    ASSERT_TRUE(result.finished) << result.out;
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("Access denied"))) << result.out;
    EXPECT_EQ(files_below(pc + "/back"), (std::vector<std::string>{"*/star.txt", "x*/starred.txt", "x/plain.txt"}));
}

// A walk deeper than any handheld path can go ends that branch with a message.
TEST_F(BackupAndRestore, AWalkDeeperThanAHandheldPathEndsThatBranch) {
    std::string deep = pc + "/back";
    for (int level = 0; level < 140; ++level)
        deep += "/d";
    ASSERT_TRUE(write_file(deep + "/deep.txt", "deep"));
    write_file(backup_of("top.txt"), "top");
    program_result result = commands("snumb off\nrestore back C:\\\n");
    ASSERT_TRUE(result.finished) << result.out;
    EXPECT_THAT(result.out, HasSubstr("Program error \"206\".")) << result.out;
    EXPECT_EQ(read_file(drive_path("top.txt")), "top");
}

// Links that lead back into a folder a walk is inside, to the folder itself,
// to its parent, and two folders that lead into each other: on the
// handheld's side, and on the PC's.
void make_looping_links(const std::string &top, const std::string &prefix) {
    write_file(top + "/Docs/" + prefix + "A.TXT", "a");
    write_file(top + "/One/" + prefix + "O.TXT", "o");
    write_file(top + "/Two/" + prefix + "T.TXT", "t");
    symlink(".", (top + "/Docs/loop").c_str());
    symlink("..", (top + "/Docs/up").c_str());
    symlink("../Two", (top + "/One/toTwo").c_str());
    symlink("../One", (top + "/Two/toOne").c_str());
}

// What a walk of those reaches: every folder once (Two through One/toTwo
// first), so every file once.
std::vector<std::string> files_reached(const std::string &prefix) {
    return {"Docs/" + prefix + "A.TXT", "One/" + prefix + "O.TXT", "One/toTwo/" + prefix + "T.TXT"};
}

// A walk ends on every tree: a folder that leads back into one it is inside,
// or that it entered already by another path, is reported and skipped, and
// everything else is copied.
TEST_F(BackupAndRestore, AFolderThatLeadsBackIntoTheWalkIsSkippedAndTheRestCopied) {
    // On the handheld, through backup: a folder the walk listed, or was given
    // as an entry, already is left out of later listings, so that no second
    // path to it is refused or asked about, and each folder is reached by its
    // first path in name order.
    make_looping_links(root + "/C", "");
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("were backed up"));
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("Access denied"))) << result.out;
    EXPECT_EQ(files_below(pc + "/back"), (std::vector<std::string>{"Docs/A.TXT", "One/O.TXT", "Two/T.TXT"}));
    // The same tree on the PC, through restore: each is skipped by its PC path.
    remove_tree(root + "/C");
    mkdir((root + "/C").c_str(), 0755);
    remove_tree(pc + "/back");
    make_looping_links(pc + "/back", "R");
    result = commands("snumb off\nrestore back C:\\\n");
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("were restored"));
    for (const char *looping : {"Docs/loop", "Docs/up", "One/toTwo/toOne"})
        EXPECT_THAT(result.err, HasSubstr("Folder loop skipped back/" + std::string(looping) + "\n")) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Folder already copied skipped back/Two\n"));
    EXPECT_EQ(files_below(root + "/C"), files_reached("R"));
}

// The other side of each command: a backup writes into a PC folder that is
// a link back into the tree; a restore writes into a handheld directory
// that is a link back into its parent.
TEST_F(BackupAndRestore, AFolderOnTheWritingSideThatLeadsBackIsSkippedToo) {
    make_handheld_file(drive_path("Docs/A.TXT"), "a", OLD_TIME, 0x20);
    make_handheld_file(drive_path("Docs/loop/F.TXT"), "f", OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);
    mkdir((pc + "/back/Docs").c_str(), 0755);
    symlink("..", (pc + "/back/Docs/loop").c_str());
    program_result result = commands("snumb off\nbackup C:\\ back\n");
    EXPECT_THAT(result.err, HasSubstr("Folder loop skipped back/Docs/loop\n")) << result.err;
    EXPECT_EQ(files_below(pc + "/back"), std::vector<std::string>{"Docs/A.TXT"});
    EXPECT_EQ(handheld_attributes(drive_path("Docs/loop/F.TXT")), 0x20);  // not backed up: still marked
    EXPECT_THAT(result.out, HasSubstr("Total 1 file(s)"));
    // Restore of a tree with a real folder where the handheld has a link to its parent.
    remove_tree(pc + "/back/Docs/loop");
    write_file(pc + "/back/Docs/loop/F.TXT", "from the backup");
    remove_tree(drive_path("Docs/loop"));
    symlink(".", drive_path("Docs/loop").c_str());
    result = commands("snumb off\nrestore back C:\\\n");
    EXPECT_THAT(result.err, HasSubstr("Access denied C:\\Docs\\loop\n")) << result.err;
    EXPECT_FALSE(file_exists(drive_path("Docs/F.TXT")));
    EXPECT_THAT(result.out, HasSubstr("were restored"));
}

TEST_F(BackupAndRestore, AMissingOrUnusableTreeIsAnErrorAndNothingIsCopied) {
    make_handheld_file(drive_path("A.TXT"), "a", OLD_TIME, 0x20);
    write_file(pc + "/plain", "a file, not a folder");
    struct tree_case {
        std::string command;
        std::string shown;
    };
    const std::vector<tree_case> cases = {
        {"restore missing C:\\", "File not found " + std::string("missing")},
        {"restore plain C:\\", "File not found plain"},
        {"backup C:\\ no/such/parent", "Unable to write file no/such/parent"},
        {"backup C:\\ plain", "Unable to write file plain"},
    };
    for (const tree_case &c : cases) {
        SCOPED_TRACE(c.command);
        program_result result = commands("snumb off\n" + c.command + "\n");
        EXPECT_THAT(result.err, HasSubstr(c.shown + "\n"));
        EXPECT_THAT(result.out, Not(HasSubstr("Total ")));
    }
    EXPECT_EQ(handheld_attributes(drive_path("A.TXT")), 0x20);
    EXPECT_EQ(read_file(drive_path("A.TXT")), "a");
    EXPECT_EQ(read_file(pc + "/plain"), "a file, not a folder");
    // The word count decides: with one argument nothing happens.
    program_result result = commands("backup C:\\\nrestore back\n");
    EXPECT_THAT(result.out, Not(HasSubstr("Backup directory")));
    EXPECT_THAT(result.out, Not(HasSubstr("Restore directory")));
}

TEST_F(BackupAndRestore, AFailedAttributeWriteIsShownTheTimeStillSetAndTheFileStaysMarked) {
    std::string plain = pc + "/plain";
    mkdir(plain.c_str(), 0755);
    if (geteuid() != 0 || mount("ramfs", plain.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "a file system without extended attributes needs the super-user";
    make_handheld_file(drive_path("A.TXT"), "a", OLD_TIME, 0x20);
    // The backup's own folder carries no attribute; each file's fails.
    program_result result = commands("snumb off\nbackup C:\\ plain/back\n");
    EXPECT_THAT(result.err, HasSubstr("Error on EA write C:\\A.TXT\n")) << result.err;
    EXPECT_EQ(read_file(plain + "/back/A.TXT"), "a");
    EXPECT_EQ(mtime_of(plain + "/back/A.TXT"), OLD_TIME);
    EXPECT_EQ(handheld_attributes(drive_path("A.TXT")), 0x20);
    umount2(plain.c_str(), MNT_DETACH);
}

TEST_F(BackupAndRestore, EscDuringABackupBreaksItOffWithoutTotals) {
    for (const char *name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
        make_handheld_file(drive_path(name), name, OLD_TIME, 0x20);
    mkdir((pc + "/back").c_str(), 0755);  // the unique-id folder is made inside it
    // Each stat waits, so that the key arrives while the backup runs.
    pty_session *session = start_pty_session(TAVRIX_PATH, {"backup", "C:\\", pc + "/back"},
                                             tavrix_env(root, {"TAVLNK_FAULTS=stat_file=delay:300"}));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, "Checking file C:\\A.TXT", 10000));
    send_keys(session, "\x1b");
    ASSERT_TRUE(wait_for_exit(session, 10000));
    std::string output = strip_terminal_controls(session->output);
    free_pty_session(session);
    EXPECT_THAT(output, HasSubstr("Program error"));
    EXPECT_THAT(output, HasSubstr("\"Break operation\"."));
    EXPECT_THAT(output, Not(HasSubstr("were backed up")));
    EXPECT_THAT(output, Not(HasSubstr("Checking file C:\\E.TXT")));
    EXPECT_EQ(handheld_attributes(drive_path("E.TXT")), 0x20);
}

}  // namespace
