// A copy from the handheld takes no more than a handheld can hold: a sparse
// file in the emulated handheld's drive folder, larger than any size the
// handheld can give, is not served, and the PC's earlier file stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class CopySizeBound : public TavrixTest {};

TEST_F(CopySizeBound, AFileLargerThanAHandheldHoldsIsNotCopiedAndThePcFileStays) {
    temporary_directory pc;
    write_file(pc.file("big.bin"), "pc's earlier");
    std::string big = drive_path("big.bin");
    write_file(big, "");
    ASSERT_EQ(truncate(big.c_str(), (1LL << 31) + 4096), 0);  // a hole, 2 GiB and a page
    program_result result = session("get big.bin\nbye\n", {}, pc.path());
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Unable to read file")) << result.out;
    EXPECT_EQ(read_file(pc.file("big.bin")), "pc's earlier");
    struct stat status {};
    ASSERT_EQ(stat(pc.file("big.bin").c_str(), &status), 0);
    EXPECT_LT(status.st_blocks, 64);
}

TEST_F(CopySizeBound, ASparseFileAHandheldCanHoldIsCopiedWhole) {
    temporary_directory pc;
    std::string big = drive_path("edge.bin");
    write_file(big, "");
    ASSERT_EQ(truncate(big.c_str(), 4096), 0);
    program_result result = session("get edge.bin\nbye\n", {}, pc.path());
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, Not(HasSubstr("Unable to read file"))) << result.out;
    EXPECT_EQ(read_file(pc.file("edge.bin")), std::string(4096, '\0'));
}

}  // namespace
