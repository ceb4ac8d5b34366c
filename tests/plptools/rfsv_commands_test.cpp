// The RFSV32 and RPCS32 commands of the handheld double that plpftp does not
// send, one request each through the real ncpd, checked in the double's
// folder: a table of the link library's other requests.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "ncpd_client.h"
#include "rfsv_wire.h"
#include "shared_link.h"
#include "temp_files.h"

namespace {

// Command numbers of the RFSV32 requests, sent as the u16 command at the head of each request.
enum : uint16_t {
    CLOSE_HANDLE = 0x01, DRIVE_INFO = 0x14, SET_VOLUME_LABEL = 0x15, OPEN_FILE = 0x16, TEMP_FILE = 0x17,
    READ_FILE = 0x18, WRITE_FILE = 0x19, SEEK_FILE = 0x1a, REMOTE_ENTRY = 0x1c, SET_SIZE = 0x1e,
    SET_SESSION_PATH = 0x26, SESSION_PATH = 0x27, PATH_TEST = 0x2b, OPEN_DIR = 0x10
};

// Each test gets its own ncpd connection to the file service and an empty C:\Commands folder in
// the shared root; TearDown closes the connection and removes the folder again.
class RfsvCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(shared_link(), nullptr);
        folder = shared_root() + "/C/Commands";
        mkdir(folder.c_str(), 0755);
        files = ncpd_open_service(handheld_link_port(shared_link()), "SYS$RFSV");
        ASSERT_GE(files, 0);
    }
    void TearDown() override {
        close(files);
        remove_tree(folder);
    }
    // The serial rises with every call, so successive requests of one test carry distinct serials.
    rfsv_reply call(uint16_t command, const std::string &arguments) { return rfsv_call(files, command, serial++, arguments); }
    std::string folder;
    int files = -1;
    uint16_t serial = 0;
};

TEST_F(RfsvCommands, SeekSetSizeAndWriteInTheMiddle) {
    write_file(folder + "/s.txt", "0123456789");
    // Mode 0x0200 opens the file for writing as well; the read-only test below opens the same way
    // with mode 0 and has its write refused.
    rfsv_reply opened = call(OPEN_FILE, le32(0x0200) + rfsv_name("C:\\Commands\\s.txt"));
    ASSERT_EQ(opened.status, 0);
    std::string handle = opened.results.substr(0, 4);
    // Arguments are the offset, the handle and the mode; mode 1 counts from the start, so the new
    // position is 4.
    rfsv_reply seek = call(SEEK_FILE, le32(4) + handle + le32(1));
    EXPECT_EQ(seek.status, 0);
    EXPECT_EQ(le32_at(seek.results, 0), 4u);
    EXPECT_EQ(call(WRITE_FILE, handle + "ab").status, 0);
    // After writing "ab" at 4 the position is 6; mode 3 counts from the end, so -3 from the size
    // 10 gives 7.
    seek = call(SEEK_FILE, le32(static_cast<uint32_t>(-3)) + handle + le32(3));
    EXPECT_EQ(le32_at(seek.results, 0), 7u);
    EXPECT_EQ(call(READ_FILE, handle + le32(100)).results, "789");
    EXPECT_EQ(call(READ_FILE, handle + le32(100)).results, "");  // the end: no bytes, status 0
    // Cutting "0123ab6789" to 8 bytes leaves "0123ab67", which the file on disk shows after the
    // close.
    EXPECT_EQ(call(SET_SIZE, handle + le32(8)).status, 0);
    EXPECT_EQ(call(CLOSE_HANDLE, handle).status, 0);
    EXPECT_EQ(read_file(folder + "/s.txt"), "0123ab67");
    EXPECT_EQ(call(READ_FILE, handle + le32(1)).status, -8);  // closed: bad handle
}

TEST_F(RfsvCommands, AFileOpenedToReadTakesNoWrites) {
    write_file(folder + "/r.txt", "keep");
    rfsv_reply opened = call(OPEN_FILE, le32(0) + rfsv_name("C:\\Commands\\r.txt"));
    ASSERT_EQ(opened.status, 0);
    // Status -21 refuses the write, and the file on disk keeps its old content.
    EXPECT_EQ(call(WRITE_FILE, opened.results.substr(0, 4) + "no").status, -21);
    EXPECT_EQ(read_file(folder + "/r.txt"), "keep");
}

TEST_F(RfsvCommands, TempFileSessionPathAndPathTest) {
    rfsv_reply temp = call(TEMP_FILE, "");
    ASSERT_EQ(temp.status, 0);
    ASSERT_GE(temp.results.size(), 6u);
    // The name of the temporary file starts at byte 6 of the results.
    std::string name = temp.results.substr(6);
    EXPECT_EQ(name.rfind("C:\\System\\Temp\\", 0), 0u) << name;
    EXPECT_EQ(call(PATH_TEST, rfsv_name(name)).status, 0);
    EXPECT_EQ(call(PATH_TEST, rfsv_name("C:\\Commands\\none.txt")).status, -1);
    // A missing file gives -1, but a missing folder on the way gives -12.
    EXPECT_EQ(call(PATH_TEST, rfsv_name("C:\\NoFolder\\none.txt")).status, -12);
    EXPECT_EQ(call(SET_SESSION_PATH, rfsv_name("C:\\Commands\\")).status, 0);
    rfsv_reply path = call(SESSION_PATH, "");
    // The first two bytes of the results are skipped before the path itself.
    EXPECT_EQ(path.results.substr(2), "C:\\Commands\\");
    write_file(folder + "/rel.txt", "r");
    EXPECT_EQ(call(PATH_TEST, rfsv_name("rel.txt")).status, 0);  // a name without a drive is the session path's
    // The temporary file created the System folder in the shared root, so it is removed here.
    remove_tree(shared_root() + "/C/System");
}

TEST_F(RfsvCommands, BadNamesAreRefused) {
    // Each of these names is refused with -28 before any file is looked at; a well-formed name on
    // an unknown drive gets -18 instead.
    for (const char *name : {"C:\\..\\handheld.txt", "C:\\Commands\\.\\x", "C:\\Commands\\a/b", "C:\\Com\x01mands\\x",
                             "C:\\Commands\\a*b", "C:", "1:\\x"}) {
        EXPECT_EQ(call(REMOTE_ENTRY, rfsv_name(name)).status, -28) << name;
    }
    EXPECT_EQ(call(REMOTE_ENTRY, rfsv_name("Q:\\x")).status, -18);  // no such drive
}

TEST_F(RfsvCommands, DriveInfoAndTheVolumeLabel) {
    // The label is sent with a trailing zero byte, which DRIVE_INFO returns with it.
    EXPECT_EQ(call(SET_VOLUME_LABEL, le32(3) + rfsv_name(std::string("Spare") + '\0')).status, 0);
    rfsv_reply info = call(DRIVE_INFO, le32(3));
    ASSERT_EQ(info.status, 0);
    EXPECT_EQ(le32_at(info.results, 0), 6u);  // flash
    // The word at 36 is 5, the letters of "Spare" without its zero byte; the label itself follows
    // from byte 40.
    EXPECT_EQ(le32_at(info.results, 36), 5u);
    EXPECT_EQ(info.results.substr(40), std::string("Spare") + '\0');
    EXPECT_EQ(call(DRIVE_INFO, le32(16)).status, -18);
    // The label is set back because the shared root outlives this test.
    call(SET_VOLUME_LABEL, le32(3) + rfsv_name(std::string("Disk") + '\0'));
}

TEST_F(RfsvCommands, OneListingReplyHoldsSeveralEntries) {
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        write_file(folder + "/" + name, name);
    }
    // Drive letter and slash: the whole folder is listed, with no name pattern.
    rfsv_reply opened = call(OPEN_DIR, le32(0x10000016) + rfsv_name("C:\\Commands\\"));
    ASSERT_EQ(opened.status, 0);
    rfsv_reply listed = call(0x12, opened.results.substr(0, 4));
    EXPECT_EQ(listed.status, 0);
    // Each entry: 36 bytes, the name, padding to 4; sorted by name.
    ASSERT_EQ(listed.results.size(), 3 * 36 + 8 + 12 + 8u);
    EXPECT_EQ(le32_at(listed.results, 32), 7u);
    EXPECT_EQ(listed.results.substr(36, 7), "one.txt");
    EXPECT_EQ(le32_at(listed.results, 8), 7u);  // its size
    // one.txt's entry takes 44 bytes, so three.txt's entry starts at 44 and its name at 80;
    // two.txt's name is at 44 + 48 + 36 = 128.
    EXPECT_EQ(listed.results.substr(44 + 36, 9), "three.txt");
    EXPECT_EQ(listed.results.substr(44 + 48 + 36, 7), "two.txt");
    // A second read after all entries were delivered gives -25.
    EXPECT_EQ(call(0x12, opened.results.substr(0, 4)).status, -25);
}

TEST_F(RfsvCommands, AListingLeavesOutHiddenEntriesUnlessAsked) {
    write_file(folder + "/shown.txt", "1");
    write_file(folder + "/hidden.txt", "2");
    // Setting this extended attribute to "2" is what hides the file from the listing below.
    setxattr((folder + "/hidden.txt").c_str(), "user.psion.attributes", "2", 1, 0);
    mkdir((folder + "/Sub").c_str(), 0755);
    // Attribute mask 0 with a *.txt pattern: only shown.txt may appear, not hidden.txt nor the
    // folder Sub.
    rfsv_reply plain = call(OPEN_DIR, le32(0) + rfsv_name("C:\\Commands\\*.txt"));
    ASSERT_EQ(plain.status, 0);
    rfsv_reply listed = call(0x12, plain.results.substr(0, 4));
    EXPECT_NE(listed.results.find("shown.txt"), std::string::npos);
    EXPECT_EQ(listed.results.find("hidden.txt"), std::string::npos);
    EXPECT_EQ(listed.results.find("Sub"), std::string::npos);
    EXPECT_EQ(call(0x12, plain.results.substr(0, 4)).status, -25);
}

class RpcsCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(shared_link(), nullptr);
        commands = ncpd_open_service(handheld_link_port(shared_link()), "SYS$RPCS");
        ASSERT_GE(commands, 0);
    }
    void TearDown() override { close(commands); }
    // Every RPCS32 request here expects exactly one reply within 10 seconds.
    std::string call(const std::string &request) {
        std::string reply;
        EXPECT_TRUE(ncpd_send(commands, request));
        EXPECT_EQ(ncpd_receive(commands, &reply, 10000), 1);
        return reply;
    }
    int commands = -1;
};

TEST_F(RpcsCommands, SetTimeSetsTheClockTheMachineInformationShows) {
    uint64_t wanted = 0x00E0000000000000ull;
    std::chrono::steady_clock::time_point set_at = std::chrono::steady_clock::now();
    // The 64-bit clock value goes as two little-endian halves, low first; a single zero byte is
    // the success reply.
    EXPECT_EQ(call(std::string("\x6b", 1) + le32(static_cast<uint32_t>(wanted)) + le32(static_cast<uint32_t>(wanted >> 32)) +
                   le32(44) + le32(3600) + le32(0) + le32(1)),
              std::string(1, '\0'));
    std::string info = call(std::string(1, '\x64'));
    // The machine-information reply is 257 bytes, with the clock as two 32-bit halves at bytes 49
    // and 53.
    ASSERT_EQ(info.size(), 257u);
    uint64_t clock = le32_at(info, 49) | (static_cast<uint64_t>(le32_at(info, 53)) << 32);
    uint64_t since = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - set_at).count());
    EXPECT_GE(clock, wanted);
    // The clock may have run on by no more than the microseconds elapsed since the set, plus one
    // second of slack.
    EXPECT_LE(clock - wanted, since + 1000000);  // it runs on from what was set
    // Set it back to the PC's clock in the handheld's zone.
    uint64_t now = (static_cast<uint64_t>(time(nullptr)) + 3600) * 1000000 + 0x00DCDDB30F2F8000ull;
    call(std::string("\x6b", 1) + le32(static_cast<uint32_t>(now)) + le32(static_cast<uint32_t>(now >> 32)) + le32(44) +
         le32(3600) + le32(0) + le32(1));
}

TEST_F(RpcsCommands, StopProgramEndsAProcessAndUniqueIdRefusesM) {
    // The program name is padded with zero bytes to 128 bytes before the rest of the request.
    call(std::string("\x01", 1) + [] {
        std::string program = "C:\\System\\Apps\\Stop\\Stop.app";
        program.resize(128, '\0');
        return program;
    }() + std::string("\x01 \0", 3));
    std::string processes = handheld_link_ask(shared_link(), "processes");
    size_t at = processes.find(" Stop.$");
    ASSERT_NE(at, std::string::npos) << processes;
    // The id is the process name with its "$" suffix, from after the space up to the next space in
    // the double's list.
    std::string id = processes.substr(at + 1, processes.find(' ', at + 1) - at - 1);
    EXPECT_EQ(call("\x03" + id + '\0'), std::string(1, '\0'));
    EXPECT_EQ(handheld_link_ask(shared_link(), "processes").find(" Stop.$"), std::string::npos);
    // Stopping the same process a second time is refused with 0xff, since it has already ended.
    EXPECT_EQ(call("\x03" + id + '\0'), std::string(1, '\xff'));  // gone already
    EXPECT_EQ(call(std::string("\x07M:\0", 4)), std::string(1, '\xff'));
    // For drive C: the reply is 5 bytes, where M: was refused with 0xff.
    EXPECT_EQ(call(std::string("\x07" "C:\0", 4)).size(), 5u);
}

} // namespace
