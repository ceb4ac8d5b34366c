// The emulated handheld's machine: its info file, owner text, processes,
// programs started, the clock and its 64-bit arithmetic.
#include <ctime>

#include "link_fixture.h"

namespace {

class DescribedHandheld : public ConnectedHandheld {
protected:
    std::string info_text() override {
        return "# a test machine\n"
               "machine_type = 32\n"
               "machine_name = Tester\n"
               "version = 2\nbuild = 345\n"
               "unique_id = 1 2345\n"
               "tz_offset = -18000\nlanguage = 3\n"
               "owner = Ann Example\nowner = 1 High Street\n"
               "process = Word$42 C:\\Documents\\Letter\n"
               "process = Sys$Shell$3\n";
    }
};

// Every key of the info text above reaches its own field of machine_info, and the two owner lines
// are also checked here.
TEST_F(DescribedHandheld, MachineInformationComesFromTheInfoFile) {
    machine_info info{};
    ASSERT_EQ(link_get_machine_info(&info), 0);
    EXPECT_EQ(info.machine_type, 32);
    EXPECT_STREQ(info.machine_name, "Tester");
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.build, 345);
    EXPECT_EQ(info.unique_id_high, 1u);
    EXPECT_EQ(info.unique_id_low, 2345u);
    EXPECT_EQ(info.tz_offset, -18000);
    EXPECT_EQ(info.language, 3);
    // The info text sets no clock, yet the reported clock must lie within one second of the PC's
    // time either way.
    int64_t seconds = link_clock_to_time(info.clock_high, info.clock_low);
    EXPECT_LE(seconds - time(nullptr), 1);
    EXPECT_GE(seconds - time(nullptr), -1);
    char owner[LINK_OWNER_TEXT_SIZE];
    ASSERT_EQ(link_get_owner_info(owner), 0);
    // Each owner line becomes one line of the owner text, joined by "\n" with none after the last.
    EXPECT_STREQ(owner, "Ann Example\n1 High Street");
}

TEST_F(DescribedHandheld, ProcessesAreListedKilledAndStarted) {
    process_entry list[4];
    int32_t count = 0;
    ASSERT_EQ(link_get_process_list('C', list, 4, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0].name, "Word$42");
    EXPECT_STREQ(list[0].arguments, "C:\\Documents\\Letter");
    EXPECT_STREQ(list[1].name, "Sys$Shell$3");
    // With room for one entry only one is written and the count says 1, though two processes run.
    ASSERT_EQ(link_get_process_list('C', list, 1, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(link_kill_process("Word$42"), 0);
    // A second kill of the same name fails, and the handheld's not-found error is kept as
    // last_error of the RPC channel.
    EXPECT_EQ(link_kill_process("Word$42"), LINK_ERROR_PSION);
    EXPECT_EQ(link_channels[link_rpc_channel].last_error, PSION_5_ERROR_NOT_FOUND);
    // The program file does not exist yet, so starting it fails; once written, a lower-case path
    // starts it.
    EXPECT_EQ(link_run_program("C:\\System\\Apps\\Game.app", "level 2"), LINK_ERROR_PSION);
    ASSERT_TRUE(write_file(root + "/C/System/Apps/Game.app", "program"));
    ASSERT_EQ(link_run_program("c:\\system\\apps\\game.app", "level 2"), 0);
    ASSERT_EQ(link_get_process_list('C', list, 4, &count), 0);
    ASSERT_EQ(count, 2);
    // The count stays 2 because Word$42 was killed; the new process takes the file's stem with
    // "$100" and keeps its arguments.
    EXPECT_STREQ(list[1].name, "Game$100");
    EXPECT_STREQ(list[1].arguments, "level 2");
}

TEST_F(DescribedHandheld, TheClockKeepsTheTimeItWasSetTo) {
    uint32_t clock[2];
    // link_time_to_clock writes the high word first, so clock[1] gets the high word and clock[0]
    // the low one, the order link_set_clock reads.
    link_time_to_clock(1000000000, &clock[1], &clock[0]);
    ASSERT_EQ(link_set_clock(clock), 0);
    machine_info info{};
    ASSERT_EQ(link_get_machine_info(&info), 0);
    int64_t seconds = link_clock_to_time(info.clock_high, info.clock_low);
    // Up to two seconds may pass between setting the clock and reading it back.
    EXPECT_GE(seconds, 1000000000);
    EXPECT_LE(seconds, 1000000002);
}

// Each pair is passed low word then high word, and out[0] gets the low word, out[1] the high.
TEST(LinkClock, WordPairsAddSubtractAndMultiplyAcrossTheWords) {
    uint32_t out[2];
    // 0xFFFFFFFF + 1 carries into the high word, giving 0x1_0000_0000.
    link_add_64(out, 0xFFFFFFFFu, 0, 1, 0);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 1u);
    link_subtract_64(out, 0, 1, 1, 0);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0u);
    // 7200 * 10^6 = 7,200,000,000 needs more than 32 bits, so the high word must be filled.
    link_multiply_64(out, 7200, 0, 1000000, 0);
    EXPECT_EQ((static_cast<uint64_t>(out[1]) << 32) | out[0], 7200000000ull);
    // A negative offset widened to 64 bits times 10^6, added: the clock goes back.
    uint32_t high = 0;
    uint32_t low = 0;
    link_time_to_clock(100000, &high, &low);
    int64_t offset = -18000;
    // -18000 is split into the low and high words of its two's complement; times 10^6 and added to
    // the clock of 100000 s, it gives 100000 - 18000 = 82000 s, so the clock counts millionths of
    // a second.
    link_multiply_64(out, static_cast<uint32_t>(offset), static_cast<uint32_t>(static_cast<uint64_t>(offset) >> 32),
                     1000000, 0);
    link_add_64(out, low, high, out[0], out[1]);
    EXPECT_EQ(link_clock_to_time(out[1], out[0]), 82000);
    EXPECT_EQ(link_clock_to_time(0, 0), 0);
    // Times after 2038 keep their 64 bits both ways.
    const int64_t times[] = {2208988800, 0x100000000, 0xFFFFFFFF00000000 / 1000000};
    for (int64_t seconds : times) {
        link_time_to_clock(seconds, &high, &low);
        EXPECT_EQ(link_clock_to_time(high, low), seconds) << seconds;
    }
    link_time_to_clock(-1, &high, &low);
    // A negative time gives clock 0 and not a wrapped value.
    EXPECT_EQ((static_cast<uint64_t>(high) << 32) | low, 0u);  // no clock before 1970
}

class SiboHandheld : public ConnectedHandheld {
protected:
    // The info text gives only the family, so every other machine value comes from that family.
    std::string info_text() override { return "family = sibo\n"; }
};

TEST_F(SiboHandheld, ASiboMachineIsDescribedAsOne) {
    machine_info info{};
    ASSERT_EQ(link_get_machine_info(&info), 0);
    // The family is kept in link_machine_family, and machine type 5 is reported with no
    // machine_type key in the text.
    EXPECT_EQ(link_machine_family, MACHINE_FAMILY_SIBO);
    EXPECT_EQ(info.machine_type, 5);
}

}  // namespace
