// The emulated handheld's file operations, listings and copies, as tavrix's
// commands use them: results, the handheld errors left on the file channel,
// and the attributes kept for each file.
#include <sys/stat.h>
#include <utime.h>

#include "link_fixture.h"

namespace {

TEST_F(ConnectedHandheld, StatReportsSizeTimeAndAttributes) {
    ASSERT_TRUE(write_file(root + "/C/a.txt", "12345"));
    // Access and modification times are both set, so the test alone decides the mtime that stat
    // must report.
    utimbuf times{946684799, 946684799};
    ASSERT_EQ(utime((root + "/C/a.txt").c_str(), &times), 0);
    file_info info{};
    ASSERT_EQ(link_file_ops.stat_file("C:\\A.TXT", &info), 0);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.mtime, 946684799);
    EXPECT_EQ(info.attributes, PSION_ATTR_ARCHIVE);  // a file never backed up
    // The drive root stats as a directory; only the directory bit is compared, the rest of the
    // word is left unchecked.
    ASSERT_EQ(link_file_ops.stat_file("C:\\", &info), 0);
    EXPECT_EQ(info.attributes & PSION_ATTR_DIRECTORY, PSION_ATTR_DIRECTORY);
    EXPECT_EQ(link_file_ops.stat_file("C:\\none.txt", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_NOT_FOUND);
    // Here the folder itself is missing, so the error is path-not-found rather than the not-found
    // of a missing file in an existing folder.
    EXPECT_EQ(link_file_ops.stat_file("C:\\none\\a.txt", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
}

// Times past 2038 (and past 32 bits unsigned) keep all their bits in stat,
// listings and set_file_time.
TEST_F(ConnectedHandheld, TimesAfter2038KeepTheir64Bits) {
    ASSERT_TRUE(write_file(root + "/C/late.txt", "late"));
    // 2147483648 is 2^31, one past the largest signed 32-bit count, and 4294967296 is 2^32, one
    // past the largest unsigned one; each time is written with set_file_time, then read back
    // through the PC's stat, the handheld's stat and a listing.
    for (int64_t seconds : {int64_t{2147483648}, int64_t{2208988800}, int64_t{4294967296}}) {
        ASSERT_EQ(link_file_ops.set_file_time("C:\\late.txt", seconds), 0) << seconds;
        struct stat status {};
        ASSERT_EQ(stat((root + "/C/late.txt").c_str(), &status), 0);
        EXPECT_EQ(status.st_mtime, seconds);
        file_info info{};
        ASSERT_EQ(link_file_ops.stat_file("C:\\late.txt", &info), 0);
        EXPECT_EQ(info.mtime, seconds);
        // The listing is taken afresh on each pass, so with late.txt the only file, index 0 is
        // that file.
        ASSERT_EQ(link_list_dir("C:\\*.*"), 0);
        ASSERT_EQ(link_dir_count, 1);
        EXPECT_EQ(link_dir_list[0].mtime, seconds);
    }
}

TEST_F(ConnectedHandheld, AttributesAreSetAndClearedAsTheFamilySays) {
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    file_info info{};
    // set_attributes takes the bits to set, then the bits to clear; on this family the file ends
    // with exactly read-only and hidden, its archive bit gone.
    ASSERT_EQ(link_file_ops.set_attributes("C:\\a.txt", PSION_ATTR_READ_ONLY | PSION_ATTR_HIDDEN, PSION_ATTR_ARCHIVE), 0);
    ASSERT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(info.attributes, PSION_ATTR_READ_ONLY | PSION_ATTR_HIDDEN);
    // A read-only file is neither deleted nor overwritten.
    EXPECT_EQ(link_file_ops.delete_file("C:\\a.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_ACCESS_DENIED);
    // Copying onto the read-only file fails with access denied and leaves its old byte "a" in
    // place, as the read below shows.
    ASSERT_TRUE(write_file(root + "/pc.txt", "pc"));
    EXPECT_EQ(link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\a.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(root + "/C/a.txt"), "a");
    // Setting system while clearing read-only and hidden is what lets the delete below go through.
    ASSERT_EQ(link_file_ops.set_attributes("C:\\a.txt", PSION_ATTR_SYSTEM, PSION_ATTR_READ_ONLY | PSION_ATTR_HIDDEN), 0);
    ASSERT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(info.attributes, PSION_ATTR_SYSTEM);
    EXPECT_EQ(link_file_ops.delete_file("C:\\a.txt"), 0);
    EXPECT_FALSE(file_exists(root + "/C/a.txt"));
}

TEST_F(ConnectedHandheld, AttributeTextNamesEachBit) {
    char text[LINK_ATTRIBUTE_TEXT_SIZE];
    EXPECT_STREQ(link_file_ops.attribute_text(PSION_ATTR_ARCHIVE, text), "-w--a");
    EXPECT_STREQ(link_file_ops.attribute_text(0x37, text), "drhsa");
}

TEST_F(ConnectedHandheld, DirectoriesAreMadeRenamedAndRemoved) {
    EXPECT_EQ(link_file_ops.make_dir("C:\\New"), 0);
    // A name that differs from an existing one only by case names the same folder, so NEW collides
    // with New.
    EXPECT_EQ(link_file_ops.make_dir("C:\\NEW"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_ALREADY_EXISTS);
    EXPECT_EQ(link_file_ops.make_dir("C:\\none\\deeper"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(write_file(root + "/C/New/f.txt", "f"));
    // A folder that still holds f.txt cannot be removed and is reported as in use.
    EXPECT_EQ(link_file_ops.remove_dir("C:\\new"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_IN_USE);
    EXPECT_EQ(link_file_ops.rename_file("C:\\new\\F.TXT", "C:\\new\\g.txt"), 0);
    EXPECT_EQ(read_file(root + "/C/New/g.txt"), "f");
    // A rename that only changes case must still reach the disk, so the file is then read back
    // under G.TXT.
    EXPECT_EQ(link_file_ops.rename_file("C:\\new\\g.txt", "C:\\new\\G.TXT"), 0);  // a change of case only
    EXPECT_EQ(read_file(root + "/C/New/G.TXT"), "f");
    EXPECT_EQ(link_file_ops.rename_file("C:\\none.txt", "C:\\x.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_NOT_FOUND);
    EXPECT_EQ(link_file_ops.delete_file("C:\\new\\G.TXT"), 0);
    EXPECT_EQ(link_file_ops.remove_dir("C:\\new"), 0);
    EXPECT_FALSE(file_exists(root + "/C/New"));
    // The drive root can't be removed, even when empty of user files.
    EXPECT_EQ(link_file_ops.remove_dir("C:\\"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_ACCESS_DENIED);
}

TEST_F(ConnectedHandheld, FileTimeIsSet) {
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    EXPECT_EQ(link_file_ops.set_file_time("C:\\a.txt", 1000000000), 0);
    struct stat status {};
    ASSERT_EQ(stat((root + "/C/a.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1000000000);
}

TEST_F(ConnectedHandheld, ListingsMatchPatternsWithoutRegardToCase) {
    // Each file holds its own name as its bytes, so A.TXT is 5 bytes long, which the size check
    // below relies on.
    for (const char *name : {"b.txt", "A.TXT", "c.doc", "README"}) {
        ASSERT_TRUE(write_file(root + "/C/Docs/" + name, name));
    }
    ASSERT_EQ(mkdir((root + "/C/Docs/Sub").c_str(), 0755), 0);
    ASSERT_EQ(link_list_dir("C:\\docs\\*.*"), 0);
    // The expected order is by byte value, capitals first, which puts the folder Sub at index 2
    // and A.TXT at index 0.
    EXPECT_EQ(listed_names(), "A.TXT README Sub b.txt c.doc");
    EXPECT_EQ(link_dir_list[2].attributes & PSION_ATTR_DIRECTORY, PSION_ATTR_DIRECTORY);
    EXPECT_EQ(link_dir_list[0].size, 5);
    ASSERT_EQ(link_list_dir("C:\\DOCS\\*.txt"), 0);
    EXPECT_EQ(listed_names(), "A.TXT b.txt");
    // ? stands for one character and * for any run, so only c.doc matches ?.d*.
    ASSERT_EQ(link_list_dir("C:\\DOCS\\?.d*"), 0);
    EXPECT_EQ(listed_names(), "c.doc");
    // A listing that matches nothing leaves the count at zero and the list pointer null, not an
    // empty block.
    ASSERT_EQ(link_list_dir("C:\\DOCS\\*.xyz"), 0);
    EXPECT_EQ(link_dir_count, 0);
    EXPECT_EQ(link_dir_list, nullptr);
    // A failed listing also resets the count, so no entries of the earlier listing survive it.
    EXPECT_EQ(link_list_dir("C:\\none\\*.*"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(link_dir_count, 0);
}

TEST_F(ConnectedHandheld, TheDriveListNamesEachDriveAndItsVolume) {
    ASSERT_EQ(link_list_dir(link_drive_list_path), 0);
    EXPECT_EQ(listed_names(), "C: D:");
    volume_info volume{};
    ASSERT_EQ(link_file_ops.query_volume("C:", &volume), 0);
    EXPECT_STREQ(volume.text_2, "C:");
    EXPECT_STREQ(volume.text_1, "Internal");
    EXPECT_GT(volume.number_1, 0);
    EXPECT_EQ(link_file_ops.query_volume("Q:", &volume), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), -18);
}

TEST_F(ConnectedHandheld, FilesAreCopiedBothWaysAndWrittenFilesAreMarkedForBackup) {
    // The length 13 keeps the embedded NUL and the 0xFF byte, which the C-string constructor alone
    // would cut off.
    std::string bytes("binary\0\xFF data", 13);
    ASSERT_TRUE(write_file(root + "/pc.bin", bytes));
    ASSERT_EQ(link_copy_to_psion((root + "/pc.bin").c_str(), "C:\\copy.bin"), 0);
    EXPECT_EQ(read_file(root + "/C/copy.bin"), bytes);
    // The archive bit is cleared first so that the second copy, onto the same file named in other
    // case, shows the write setting it again.
    ASSERT_EQ(link_file_ops.set_attributes("C:\\copy.bin", 0, PSION_ATTR_ARCHIVE), 0);
    ASSERT_EQ(link_copy_to_psion((root + "/pc.bin").c_str(), "C:\\COPY.BIN"), 0);  // the same file
    file_info info{};
    ASSERT_EQ(link_file_ops.stat_file("C:\\copy.bin", &info), 0);
    EXPECT_EQ(info.attributes, PSION_ATTR_ARCHIVE);
    ASSERT_EQ(link_copy_from_psion("C:\\copy.bin", (root + "/back.bin").c_str()), 0);
    EXPECT_EQ(read_file(root + "/back.bin"), bytes);
    // A missing PC source fails on the PC side with no handheld error, while a missing handheld
    // folder leaves path-not-found on the file channel.
    EXPECT_EQ(link_copy_to_psion((root + "/missing").c_str(), "C:\\x"), LINK_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(link_copy_to_psion((root + "/pc.bin").c_str(), "C:\\none\\x"), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(link_copy_from_psion("C:\\none.bin", (root + "/x").c_str()), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_5_ERROR_NOT_FOUND);
    // A PC target in a folder that doesn't exist fails as a write error, not as a handheld error.
    EXPECT_EQ(link_copy_from_psion("C:\\copy.bin", (root + "/no/such/dir/x").c_str()), LINK_ERROR_WRITE_FILE);
}

// The emulated handheld's files lie on the PC's disk: a copy whose PC file is
// the handheld file itself leaves its bytes in place in either direction.
TEST_F(ConnectedHandheld, ACopyOntoTheSameFileKeepsItsBytes) {
    ASSERT_TRUE(write_file(root + "/C/same.txt", "keep me"));
    EXPECT_EQ(link_copy_from_psion("C:\\same.txt", (root + "/C/same.txt").c_str()), 0);
    EXPECT_EQ(read_file(root + "/C/same.txt"), "keep me");
    EXPECT_EQ(link_copy_to_psion((root + "/C/same.txt").c_str(), "C:\\SAME.TXT"), 0);
    EXPECT_EQ(read_file(root + "/C/same.txt"), "keep me");
    // The symbolic link reaches the handheld file under another name, so copying through it must
    // also keep the bytes.
    ASSERT_EQ(symlink((root + "/C/same.txt").c_str(), (root + "/alias.txt").c_str()), 0);
    EXPECT_EQ(link_copy_from_psion("C:\\same.txt", (root + "/alias.txt").c_str()), 0);
    EXPECT_EQ(read_file(root + "/C/same.txt"), "keep me");
    // An ordinary copy over a longer PC file leaves nothing of the old bytes.
    ASSERT_TRUE(write_file(root + "/longer.txt", "a much longer old text"));
    // The PC target is cut to the new length, so nothing of the longer old text remains after
    // "keep me".
    EXPECT_EQ(link_copy_from_psion("C:\\same.txt", (root + "/longer.txt").c_str()), 0);
    EXPECT_EQ(read_file(root + "/longer.txt"), "keep me");
}

TEST_F(ConnectedHandheld, CallsAfterDisconnectionAreRefused) {
    // After disconnection both a file op and a listing fail as a broken connection, before any
    // handheld error is set.
    link_disconnect();
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("C:\\", &info), LINK_ERROR_BREAK_CONNECTION);
    EXPECT_EQ(link_list_dir("C:\\*.*"), LINK_ERROR_BREAK_CONNECTION);
}

// The Sibo family: its start directory, its error codes and its way of
// changing attributes (the clear mask names the bits to change).
class ConnectedSibo : public ConnectedHandheld {
protected:
    // The family line of the info file makes the emulated handheld a Sibo machine for every test
    // of this fixture.
    std::string info_text() override { return "family = sibo\n"; }
};

TEST_F(ConnectedSibo, ReportsSiboCodesAndChangesAttributesByMask) {
    EXPECT_EQ(link_machine_family, MACHINE_FAMILY_SIBO);
    ASSERT_EQ(mkdir((root + "/M").c_str(), 0755), 0);
    char current[LINK_PATH_SIZE];
    ASSERT_EQ(link_get_dir(current), 0);
    // On Sibo the current directory starts at M:\, which is why the M folder is made first.
    EXPECT_STREQ(current, "M:\\");
    ASSERT_TRUE(write_file(root + "/M/a.txt", "a"));
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("M:\\B.TXT", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), PSION_SIBO_ERROR_NOT_FOUND);
    // The clear mask names read-only as the bit to change and the set mask gives its new value, so
    // read-only is set while archive is kept.
    ASSERT_EQ(link_file_ops.set_attributes("M:\\A.TXT", PSION_ATTR_READ_ONLY, PSION_ATTR_READ_ONLY), 0);
    ASSERT_EQ(link_file_ops.stat_file("M:\\A.TXT", &info), 0);
    EXPECT_EQ(info.attributes, PSION_ATTR_READ_ONLY | PSION_ATTR_ARCHIVE);
    // A set mask of 0 with read-only in the clear mask turns read-only off and again leaves
    // archive alone.
    ASSERT_EQ(link_file_ops.set_attributes("M:\\A.TXT", 0, PSION_ATTR_READ_ONLY), 0);
    ASSERT_EQ(link_file_ops.stat_file("M:\\A.TXT", &info), 0);
    EXPECT_EQ(info.attributes, PSION_ATTR_ARCHIVE);
}

}  // namespace
