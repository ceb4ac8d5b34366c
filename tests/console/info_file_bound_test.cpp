// The emulated handheld's info file is read at every connection: at most its
// first 64 KB are, with one warning, however large or sparse the file is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr char WARNING[] = "Warning: handheld.txt is longer than 64 KB; only its first 64 KB are read.\n";

class InfoFileBound : public TavrixTest {};

TEST_F(InfoFileBound, OnlyTheFirst64KBAreReadWithOneWarning) {
    std::string info = "owner = Early\n";
    while (info.size() < 64 * 1024 - 20)
        info += "# a comment line\n";
    info += "owner = Cut at the bound\n";  // crosses the 64 KB bound: dropped
    info += "owner = Late\n";
    write_file(root + "/handheld.txt", info);
    program_result result = run({"owner"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Early"));
    EXPECT_THAT(result.out, Not(HasSubstr("Late")));
    EXPECT_THAT(result.out, Not(HasSubstr("Cut")));
    EXPECT_EQ(count_of(result.err, WARNING), 1u) << result.err;
}

TEST_F(InfoFileBound, AHugeSparseInfoFileCostsNoMoreThanItsFirst64KB) {
    std::string path = root + "/handheld.txt";
    write_file(path, "owner = Early\n");
    ASSERT_EQ(truncate(path.c_str(), 20LL << 30), 0);  // 20 GiB, all but the first line a hole
    program_result result = run({"owner"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out, HasSubstr("Early"));
    EXPECT_EQ(count_of(result.err, WARNING), 1u) << result.err;
}

TEST_F(InfoFileBound, AFileOfExactly64KBIsReadWholeWithoutAWarning) {
    std::string info = "owner = Early\n";
    std::string last = "owner = Last\n";
    info += std::string(64 * 1024 - info.size() - last.size() - 1, '#') + "\n" + last;
    ASSERT_EQ(info.size(), 64u * 1024);
    write_file(root + "/handheld.txt", info);
    program_result result = run({"owner"});
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("Last"));
    EXPECT_THAT(result.err, Not(HasSubstr("Warning")));
}

}  // namespace
