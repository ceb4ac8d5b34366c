// What a client of ncpd sees when the handheld double drops the line (a
// pulled cable), comes back, stalls or lies: the behaviour the link
// library's ncpd backend has to handle, shown on the real ncpd.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ncpd_client.h"
#include "rfsv_wire.h"
#include "shared_link.h"
#include "temp_files.h"

namespace {

constexpr uint16_t OPEN_DIR = 0x10, READ_DIR = 0x12, OPEN_FILE = 0x16, READ_FILE = 0x18, GET_DRIVE_LIST = 0x13;

// A handheld of its own, for the tests whose point is a fresh link.
struct own_link {
    // Members start in declaration order, so root is set before the constructor body reads it.
    std::string root = make_temp_handheld_root();
    handheld_link *link = nullptr;
    std::string why;
    own_link() {
        handheld_link_options options;
        options.root = root;
        // On failure link stays null and why holds the reason the tests print.
        link = start_handheld_link(options, &why);
    }
    ~own_link() {
        // The link is stopped before its root folder is removed.
        stop_handheld_link(link);
        remove_tree(root);
    }
};

// Turns the shared handheld honest again at the end of a test.
struct hostile_for_test {
    // The destructor sets the shared double back to "off", so even an ASSERT that leaves the test
    // early hands later tests an honest handheld.
    explicit hostile_for_test(const std::string &kind) { handheld_link_hostile(shared_link(), kind); }
    ~hostile_for_test() { handheld_link_hostile(shared_link(), "off"); }
};

TEST(NcpdLinkFaults, APulledCableEndsEverySocketAndNewOnesHearNoPsion) {
    own_link own;
    ASSERT_NE(own.link, nullptr) << own.why;
    int port = handheld_link_port(own.link);
    int files = ncpd_open_service(port, "SYS$RFSV");
    ASSERT_GE(files, 0);
    // One answered request first shows the socket worked before the drop.
    EXPECT_EQ(rfsv_call(files, GET_DRIVE_LIST, 0, "").got, 1);
    handheld_link_drop(own.link);
    // A request in flight is never answered; ncpd closes the socket a few
    // seconds after the lines fell.
    std::string message;
    ASSERT_TRUE(ncpd_send(files, rfsv_request(GET_DRIVE_LIST, 1, "")));
    // 0 here means the socket ended without a reply inside the limit.
    EXPECT_EQ(ncpd_receive(files, &message, 20000), 0);
    close(files);
    EXPECT_EQ(ncpd_info(port), "No Psion Connected\n");
    std::string answer;
    // ncpd refuses the service with -1 and sends the reason as the answer.
    EXPECT_EQ(ncpd_open_service(port, "SYS$RFSV", &answer), -1);
    EXPECT_EQ(answer, "No Psion Connected\n");
}

TEST(NcpdLinkFaults, AfterTheCableIsBackNewSocketsWorkAgain) {
    own_link own;
    ASSERT_NE(own.link, nullptr) << own.why;
    int port = handheld_link_port(own.link);
    handheld_link_drop(own.link);
    // Restore returns true once ncpd sees the handheld again, which the info request right after
    // relies on.
    ASSERT_TRUE(handheld_link_restore(own.link));
    EXPECT_EQ(ncpd_info(port), "Series 5");
    int files = ncpd_open_service(port, "SYS$RFSV");
    ASSERT_GE(files, 0);
    rfsv_reply drives = rfsv_call(files, GET_DRIVE_LIST, 0, "");
    EXPECT_EQ(drives.got, 1);
    EXPECT_EQ(drives.status, 0);
    // The drive list has one byte per letter from A to Z, so index 2 is C.
    ASSERT_EQ(drives.results.size(), 26u);
    EXPECT_NE(drives.results[2], 0);  // C
    close(files);
    int commands = ncpd_open_service(port, "SYS$RPCS");  // through the LINK registration again
    EXPECT_GE(commands, 0);
    close(commands);
}

TEST(NcpdLinkFaults, AStalledHandheldKeepsTheSocketButAnswersNothing) {
    handheld_link *link = shared_link();
    ASSERT_NE(link, nullptr);
    int files = ncpd_open_service(handheld_link_port(link), "SYS$RFSV");
    ASSERT_GE(files, 0);
    handheld_link_stall(link, true);
    // got of -1 means no reply within the 2000 limit, while the socket stays open.
    EXPECT_EQ(rfsv_call(files, GET_DRIVE_LIST, 7, "", 2000).got, -1);
    handheld_link_stall(link, false);
    rfsv_reply reply = rfsv_call(files, GET_DRIVE_LIST, 8, "");
    EXPECT_EQ(reply.got, 1);
    EXPECT_EQ(reply.serial, 8u);  // the stalled request is lost, not answered late
    close(files);
}

// Opens C:\Hostile\ with the shared handheld and reads the first listing reply.
rfsv_reply first_listing(int files) {
    // The first 4 bytes of the open reply are the handle that READ_DIR takes.
    rfsv_reply opened = rfsv_call(files, OPEN_DIR, 1, le32(0x10000016) + rfsv_name("C:\\Hostile\\"));
    EXPECT_EQ(opened.status, 0);
    return rfsv_call(files, READ_DIR, 2, opened.results.substr(0, 4));
}

class HostileReplies : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(shared_link(), nullptr);
        folder = shared_root() + "/C/Hostile";
        // The folder is made on the PC side of the shared root, so the double lists one real file
        // next to anything it invents.
        mkdir(folder.c_str(), 0755);
        write_file(folder + "/real.txt", "real contents");
        files = ncpd_open_service(handheld_link_port(shared_link()), "SYS$RFSV");
        ASSERT_GE(files, 0);
    }
    void TearDown() override {
        // files stays -1 when SetUp stopped before opening, so only an opened socket is closed.
        if (files >= 0) {
            close(files);
        }
        remove_tree(folder);
    }
    std::string folder;
    int files = -1;
};

TEST_F(HostileReplies, NamesWithSeparatorsAndControls) {
    hostile_for_test lies("dir-slash-name");
    rfsv_reply listing = first_listing(files);
    EXPECT_EQ(listing.status, 0);
    // Every name comes through ncpd unfiltered, separators and control characters included, next
    // to the real file.
    for (const char *name : {"a\\b", "c/d", "x\x1by", "tab\there", "real.txt"}) {
        EXPECT_NE(listing.results.find(name), std::string::npos) << name;
    }
}

TEST_F(HostileReplies, ANameLengthPastTheReply) {
    hostile_for_test lies("dir-overlong-name");
    rfsv_reply listing = first_listing(files);
    ASSERT_GE(listing.results.size(), 36u);
    // The name length at offset 32 of the entry is larger than the whole reply that arrived.
    EXPECT_GT(le32_at(listing.results, 32), listing.results.size());
}

TEST_F(HostileReplies, AnEntryCutOffInItsFixedPart) {
    hostile_for_test lies("dir-bad-length");
    rfsv_reply listing = first_listing(files);
    EXPECT_EQ(listing.status, 0);
    // The status still says success, though only 20 bytes arrived, too few for an entry's fixed
    // part.
    EXPECT_EQ(listing.results.size(), 20u);
}

TEST_F(HostileReplies, ReadsLongerThanAskedAndAFileThatNeverEnds) {
    rfsv_reply opened = rfsv_call(files, OPEN_FILE, 1, le32(0) + rfsv_name("C:\\Hostile\\real.txt"));
    ASSERT_EQ(opened.status, 0);
    std::string handle = opened.results.substr(0, 4);
    {
        hostile_for_test lies("read-overlong");
        rfsv_reply read = rfsv_call(files, READ_FILE, 2, handle + le32(4));
        // Asked for 4 bytes, the reply carries more.
        EXPECT_GT(read.results.size(), 4u);
    }
    hostile_for_test lies("file-grows");
    // Counts the 4 bytes of the earlier read.
    size_t total = 4;
    for (uint16_t serial = 3; serial < 10; serial++) {
        rfsv_reply read = rfsv_call(files, READ_FILE, serial, handle + le32(1000));
        // Every read returns a full 1000 bytes though the real file holds 13, so the file never
        // seems to end.
        EXPECT_EQ(read.results.size(), 1000u);
        total += read.results.size();
    }
    EXPECT_GT(total, std::string("real contents").size());
}

TEST_F(HostileReplies, AListingThatGoesOnAndOn) {
    hostile_for_test lies("huge-listing");
    rfsv_reply opened = rfsv_call(files, OPEN_DIR, 1, le32(0x10000016) + rfsv_name("C:\\Hostile\\"));
    ASSERT_EQ(opened.status, 0);
    size_t bytes = 0;
    for (uint16_t serial = 2; serial < 100; serial++) {
        rfsv_reply listing = rfsv_call(files, READ_DIR, serial, opened.results.substr(0, 4));
        ASSERT_EQ(listing.status, 0);
        bytes += listing.results.size();
    }
    // All 98 replies, serials 2 to 99, succeed, and none of them ends the listing.
    EXPECT_GT(bytes / 52, 3000u);  // entries of about 52 bytes, and still no end
}

TEST_F(HostileReplies, ShortMachineInformation) {
    hostile_for_test lies("machine-short");
    int commands = ncpd_open_service(handheld_link_port(shared_link()), "SYS$RPCS");
    ASSERT_GE(commands, 0);
    ASSERT_TRUE(ncpd_send(commands, std::string(1, '\x64')));
    std::string reply;
    ASSERT_EQ(ncpd_receive(commands, &reply, 10000), 1);
    // The short reply reaches the client as it was sent: 41 bytes, the first of them zero.
    EXPECT_EQ(reply.size(), 41u);
    EXPECT_EQ(reply[0], 0);
    close(commands);
}

} // namespace
