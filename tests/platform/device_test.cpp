// Devices: printer port names, opening without creating, writes at the end,
// reads bounded by their timeout, and a close that ends a waiting read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "device.h"
#include "handheld_root.h"
#include "os_errors.h"
#include "threads.h"

namespace {

// Runs the test body in a fresh temporary current directory.
class InTempDir : public ::testing::Test {
protected:
    // Saves the current directory and moves into a new temporary one, so relative device names
    // resolve to files made there.
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        dir = make_temp_dir("device");
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    // The old directory is restored before the temporary tree is removed, so the process never
    // stands in a deleted directory.
    void TearDown() override {
        ASSERT_EQ(chdir(previous.c_str()), 0);
        remove_tree(dir);
    }
    std::string previous;
    std::string dir;
};

TEST_F(InTempDir, PrinterPortsNameAFileHereOrTheLinePrinterDevice) {
    char path[64];
    resolve_device_name("LPT2", path, sizeof path);
    // Port numbers map one lower onto the line printer devices: LPT2 gives lp1 and LPT10 gives
    // lp9.
    EXPECT_STREQ(path, "/dev/lp1");
    resolve_device_name("LPT10", path, sizeof path);
    EXPECT_STREQ(path, "/dev/lp9");
    ASSERT_TRUE(write_file(dir + "/LPT2", ""));
    resolve_device_name("LPT2", path, sizeof path);
    // Once a file of that name exists in the current directory, the name is kept as it stands.
    EXPECT_STREQ(path, "LPT2");
    resolve_device_name("LPT0", path, sizeof path);
    // LPT0, a non-numeric suffix and any other name pass through unchanged.
    EXPECT_STREQ(path, "LPT0");
    resolve_device_name("LPTx", path, sizeof path);
    EXPECT_STREQ(path, "LPTx");
    resolve_device_name("printer.out", path, sizeof path);
    EXPECT_STREQ(path, "printer.out");
}

TEST_F(InTempDir, APortIsOpenedAtItsEndAndNeverCreated) {
    device_handle port = 0;
    const uint32_t flags = DEVICE_OPEN_WRITE | DEVICE_OPEN_EXISTING_ONLY | DEVICE_OPEN_APPEND;
    // Opening existing-only fails when the file is absent, leaves the handle at 0, and creates
    // nothing.
    EXPECT_EQ(device_open("LPT1", flags, &port), OS_ERROR_OPEN_FAILED);
    EXPECT_EQ(port, 0u);
    EXPECT_FALSE(file_exists(dir + "/LPT1"));
    ASSERT_TRUE(write_file(dir + "/LPT1", "old "));
    ASSERT_EQ(device_open("LPT1", flags, &port), 0);
    uint32_t written = 0;
    ASSERT_EQ(device_write(port, "new", 3, &written), 0);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(device_close(port), 0);
    // Append mode writes after the existing content, so "old " is followed by "new".
    EXPECT_EQ(read_file(dir + "/LPT1"), "old new");
    EXPECT_EQ(device_close(port), OS_ERROR_INVALID_HANDLE);  // a handle closes once
    // A closed handle is refused for writes as well.
    EXPECT_EQ(device_write(port, "x", 1, &written), OS_ERROR_INVALID_HANDLE);
}

TEST(Device, ATimedReadEndsWithoutDataAndACloseEndsAWaitingRead) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    device_handle reader = 0;
    ASSERT_EQ(device_adopt(ends[0], &reader), 0);
    // A 50 ms timeout makes a read on the empty pipe return success with zero bytes.
    ASSERT_EQ(device_set_read_timeout(reader, 50), 0);
    char buffer[8];
    uint32_t received = 99;
    EXPECT_EQ(device_read(reader, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(received, 0u);
    ASSERT_EQ(write(ends[1], "ab", 2), 2);
    EXPECT_EQ(device_read(reader, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::string(buffer, received), "ab");
    // A long read in another thread ends as soon as the handle is closed.
    ASSERT_EQ(device_set_read_timeout(reader, 60000), 0);
    int result = -1;
    std::thread waiting([&] { result = device_read(reader, buffer, sizeof buffer, &received); });
    sleep_ms(50);
    EXPECT_EQ(device_close(reader), 0);
    waiting.join();
    // The read interrupted by the close reports an invalid handle, as does any read afterwards.
    EXPECT_EQ(result, OS_ERROR_INVALID_HANDLE);
    EXPECT_EQ(device_read(reader, buffer, sizeof buffer, &received), OS_ERROR_INVALID_HANDLE);
    // Only the write end is closed here; the read end was handed to the device and closed through
    // device_close.
    close(ends[1]);
}

}  // namespace
