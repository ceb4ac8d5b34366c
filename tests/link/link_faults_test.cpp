// Fault injection of the emulated handheld: chosen calls return chosen codes
// for a chosen number of calls, a handheld error lands on the channel, a
// start-up warning lets the call run, and the version can be made wrong.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "link_fixture.h"
#include "threads.h"

namespace {

TEST_F(ConnectedHandheld, ARetryCodeIsReturnedAsOftenAsAsked) {
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    setenv("TAVLNK_FAULTS", "stat_file=21*2", 1);
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), LINK_ERROR_RETRY);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), LINK_ERROR_RETRY);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
}

TEST_F(ConnectedHandheld, AHandheldErrorStandsInTheChannelOfTheCall) {
    setenv("TAVLNK_FAULTS", "delete_file=20/-33;link_get_owner_info=20/-7*1", 1);
    EXPECT_EQ(link_file_ops.delete_file("C:\\a.txt"), LINK_ERROR_PSION);
    EXPECT_EQ(link_channels[link_file_channel].last_error, -33);
    char owner[LINK_OWNER_TEXT_SIZE];
    EXPECT_EQ(link_get_owner_info(owner), LINK_ERROR_PSION);
    EXPECT_EQ(link_channels[link_rpc_channel].last_error, -7);
    EXPECT_EQ(link_get_owner_info(owner), 0);
}

TEST_F(ConnectedHandheld, EveryCodeCanBeInjectedAndTheListIsReadAgainWhenChanged) {
    setenv("TAVLNK_FAULTS", "link_list_dir=2;link_copy_to_psion=27", 1);
    EXPECT_EQ(link_list_dir("C:\\*.*"), 2);
    EXPECT_EQ(link_copy_to_psion("/dev/null", "C:\\x"), 27);
    setenv("TAVLNK_FAULTS", "", 1);
    EXPECT_EQ(link_list_dir("C:\\*.*"), 0);
}

// A link broken part-way: the copy moves the bytes asked for, then fails
// with the code asked for; the handheld's earlier file survives a broken copy
// onto it, and the count of breaks runs out like any other.
TEST_F(ConnectedHandheld, ACopyBreaksAfterTheBytesAskedFor) {
    std::string bytes(100000, 'x');
    ASSERT_TRUE(write_file(root + "/C/big.bin", bytes));
    ASSERT_TRUE(write_file(root + "/pc.bin", std::string(5000, 'y')));
    setenv("TAVLNK_FAULTS", "link_copy_from_psion=6@4096*1;link_copy_to_psion=21@10", 1);
    EXPECT_EQ(link_copy_from_psion("C:\\big.bin", (root + "/part.bin").c_str()), LINK_ERROR_BREAK_CONNECTION);
    EXPECT_EQ(read_file(root + "/part.bin"), std::string(4096, 'x'));
    EXPECT_EQ(link_copy_from_psion("C:\\big.bin", (root + "/part.bin").c_str()), 0);
    EXPECT_EQ(read_file(root + "/part.bin"), bytes);
    EXPECT_EQ(link_copy_to_psion((root + "/pc.bin").c_str(), "C:\\big.bin"), LINK_ERROR_RETRY);
    EXPECT_EQ(read_file(root + "/C/big.bin"), bytes);
    ASSERT_EQ(link_list_dir("C:\\*"), 0);
    EXPECT_EQ(listed_names(), "big.bin");  // nothing of the broken copy is left behind
}

TEST(LinkFaults, AWarningAtPortOpenStillOpensThePort) {
    std::string root = make_temp_handheld();
    setenv("TAVLNK_FAULTS", "link_open_port=26", 1);
    EXPECT_EQ(link_open_port(root.c_str(), 115200), LINK_ERROR_NO_LOCALE_TABLES);
    EXPECT_EQ(link_start(), 0);
    EXPECT_EQ(link_connect(), 0);
    setenv("TAVLNK_FAULTS", "link_open_port=4", 1);
    EXPECT_EQ(link_open_port(root.c_str(), 115200), LINK_ERROR_TIMEOUT);
    unsetenv("TAVLNK_FAULTS");
    link_disconnect();
    link_close_port();
    remove_tree(root);
}

TEST(LinkFaults, APortThatNamesNoDirectoryFailsToOpen) {
    unsetenv("TAVLNK_FAULTS");
    EXPECT_EQ(link_open_port("/nonexistent/port", 115200), 110);
    EXPECT_STREQ(link_backend_name(), "emulated");
    EXPECT_EQ(link_start(), LINK_ERROR_TIMEOUT);
    // A path under /dev is a serial device, for an ncpd (none here: the
    // device is never touched).
    setenv("TAVNCPD", "/nonexistent/ncpd", 1);
    EXPECT_EQ(link_open_port("/dev/null", 115200), LINK_ERROR_NO_LINK_THREAD);
    EXPECT_STREQ(link_backend_name(), "ncpd");
    EXPECT_EQ(link_start(), LINK_ERROR_TIMEOUT);
    unsetenv("TAVNCPD");
}

TEST(LinkFaults, TheVersionCheckAcceptsOnlyItsOwnIdentification) {
    unsetenv("TAVLNK_FAULTS");
    EXPECT_EQ(link_check_version(LINK_LIBRARY_IDENTIFICATION), 1);
    EXPECT_EQ(link_check_version("TavLnk link library 1.50"), 0);
    EXPECT_EQ(link_get_version(), 0x0133);
    setenv("TAVLNK_FAULTS", "version=1.50", 1);
    EXPECT_EQ(link_check_version(LINK_LIBRARY_IDENTIFICATION), 0);
    EXPECT_EQ(link_get_version(), 0x0132);
    unsetenv("TAVLNK_FAULTS");
}

TEST_F(ConnectedHandheld, ADelayedCallWaitsBeforeItRuns) {
    setenv("TAVLNK_FAULTS", "link_get_dir=delay:150", 1);
    char current[LINK_PATH_SIZE];
    uint64_t started = monotonic_ms();
    EXPECT_EQ(link_get_dir(current), 0);
    EXPECT_GE(monotonic_ms() - started, 150u);
}

// A delay counts its calls like any fault: *1+1 delays the second call only.
TEST_F(ConnectedHandheld, ADelayCanBeLimitedToOneLaterCall) {
    setenv("TAVLNK_FAULTS", "link_get_dir=delay:2000*1+1", 1);
    char current[LINK_PATH_SIZE];
    for (int call = 1; call <= 3; ++call) {
        uint64_t started = monotonic_ms();
        EXPECT_EQ(link_get_dir(current), 0);
        uint64_t took = monotonic_ms() - started;
        if (call == 2)
            EXPECT_GE(took, 2000u);
        else
            EXPECT_LT(took, 2000u) << call;
    }
}

// delay:MS@BYTES: the copy moves that many bytes, waits, then moves the rest.
TEST_F(ConnectedHandheld, ACopyCanPausePartWay) {
    std::string bytes(100000, 'x');
    ASSERT_TRUE(write_file(root + "/C/big.bin", bytes));
    setenv("TAVLNK_FAULTS", "link_copy_from_psion=delay:2000@4096*1", 1);
    std::string target = root + "/part.bin";
    std::atomic<bool> done{false};
    int result = -1;
    std::thread copy([&] {
        result = link_copy_from_psion("C:\\big.bin", target.c_str());
        done = true;
    });
    std::string seen;
    for (uint64_t started = monotonic_ms(); monotonic_ms() - started < 10000 && seen.size() < 4096;)
        seen = read_file(target);
    bool paused = !done;
    copy.join();
    EXPECT_EQ(seen, std::string(4096, 'x'));
    EXPECT_TRUE(paused);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_EQ(link_copy_from_psion("C:\\big.bin", target.c_str()), 0);  // *1: the next copy runs through
}

TEST_F(ConnectedHandheld, AFaultCanBeginAfterCallsThatRunAsUsual) {
    ASSERT_TRUE(write_file(root + "/C/a.txt", "a"));
    setenv("TAVLNK_FAULTS", "stat_file=20/-14*1+2;delete_file=6+1", 1);
    file_info info{};
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), LINK_ERROR_PSION);
    EXPECT_EQ(file_error(), -14);
    EXPECT_EQ(link_file_ops.stat_file("C:\\a.txt", &info), 0);
    EXPECT_EQ(link_file_ops.delete_file("C:\\a.txt"), 0);
    EXPECT_FALSE(file_exists(root + "/C/a.txt"));
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(link_file_ops.delete_file("C:\\a.txt"), LINK_ERROR_BREAK_CONNECTION);
}

}  // namespace
