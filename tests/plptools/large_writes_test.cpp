// WRITE_FILE requests far longer than one NCP fragment through the real
// ncpd: ncpd cuts each into many 250-byte fragments and keeps up to eight
// link packets unacknowledged, so these show whether the handheld side puts
// every message back together in step. Every reply must carry its request's
// serial and every byte must land on disk.
// plptools writes 2000 bytes a request and the link library 2242 (the bytes
// that fill the same nine fragments): those sizes run here. Larger
// writes make Debian's ncpd 1.0.13 itself crash ("double free or
// corruption") or answer out of step within a few hundred requests, which
// would end the shared ncpd of every later test: those cases skip themselves
// unless TAV_NCPD_LARGE_WRITES is set, to try with a mended ncpd.
#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ncpd_client.h"
#include "rfsv_wire.h"
#include "shared_link.h"
#include "temp_files.h"

namespace {

enum : uint16_t { CLOSE_HANDLE = 0x01, WRITE_FILE = 0x19, REPLACE_FILE = 0x2a };
constexpr uint32_t MODE_READ_WRITE = 0x0200;

// Bytes that hold the link's escapes (0x10, 0x03) and the frame start
// (0x16) often, and no run a reader could take for a header by chance.
std::string file_bytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u + seed;
    for (size_t index = 0; index < size; index++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        static const char escapes[] = {0x10, 0x03, 0x16, 0x55};
        bytes[index] = (state & 7) == 0 ? escapes[(state >> 3) & 3] : static_cast<char>(state >> 8);
    }
    return bytes;
}

class LargeWrites : public ::testing::TestWithParam<size_t> {};

void writes_land(size_t piece) {
    ASSERT_NE(shared_link(), nullptr);
    std::string folder = shared_root() + "/C/LargeWrites";
    mkdir(folder.c_str(), 0755);
    int files = ncpd_open_service(handheld_link_port(shared_link()), "SYS$RFSV");
    ASSERT_GE(files, 0);
    const std::string expected = file_bytes(24 * piece + piece / 3, static_cast<unsigned>(piece));
    uint16_t serial = 0x0100;
    rfsv_reply opened = rfsv_call(files, REPLACE_FILE, serial++, le32(MODE_READ_WRITE) + rfsv_name("C:\\LargeWrites\\big.bin"));
    ASSERT_EQ(opened.status, 0);
    ASSERT_GE(opened.results.size(), 4u);
    std::string handle = opened.results.substr(0, 4);
    for (size_t at = 0; at < expected.size(); at += piece) {
        uint16_t sent = serial++;
        rfsv_reply wrote = rfsv_call(files, WRITE_FILE, sent, handle + expected.substr(at, piece));
        ASSERT_EQ(wrote.got, 1) << "no reply to the write at " << at;
        ASSERT_EQ(wrote.serial, sent) << "the write at " << at << " was answered out of step";
        ASSERT_EQ(wrote.status, 0) << "the write at " << at;
    }
    EXPECT_EQ(rfsv_call(files, CLOSE_HANDLE, serial++, handle).status, 0);
    close(files);
    std::string landed = read_file(folder + "/big.bin");
    EXPECT_EQ(landed.size(), expected.size());
    EXPECT_TRUE(landed == expected) << "the file's bytes differ";
    remove_tree(folder);
}

TEST_P(LargeWrites, EveryReplyKeepsItsSerialAndEveryByteLands) { writes_land(GetParam()); }

class LargerWrites : public LargeWrites {};
TEST_P(LargerWrites, EveryReplyKeepsItsSerialAndEveryByteLands) {
    if (!getenv("TAV_NCPD_LARGE_WRITES"))
        GTEST_SKIP() << "Debian's ncpd 1.0.13 crashes on such writes; set TAV_NCPD_LARGE_WRITES to run";
    writes_land(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeWrites, ::testing::Values(2000, 2242));
INSTANTIATE_TEST_SUITE_P(Sizes, LargerWrites, ::testing::Values(4000, 8000, 15000));

} // namespace
