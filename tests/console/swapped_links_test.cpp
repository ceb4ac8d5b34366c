// tavrix against a handheld whose drive changes under it: while a command
// file of gets and puts runs, a thread keeps swapping a file and a folder of
// the drive with links to ones outside it. No get may bring back an outside
// file, no put may write outside, and no temporary stays on either side.
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>

#include "swapped_name.h"
#include "tavrix_run.h"

using ::testing::HasSubstr;

namespace {

constexpr int ROUNDS = 100;

// Runs with the kernel's one-step walk and with the walk name by name.
class SwappedLinks : public TavrixTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SwappedLinks, GetsAndPutsOnSwappedNamesStayInsideTheDrive) {
    temporary_directory pc;
    temporary_directory outside;
    ASSERT_TRUE(write_file(outside.file("secret.txt"), "outside"));
    ASSERT_TRUE(write_file(outside.file("dir/inner.txt"), "outside"));
    ASSERT_TRUE(write_file(drive_path("swap"), "inside"));
    ASSERT_TRUE(write_file(drive_path("dir/inner.txt"), "inside"));
    ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), drive_path("swap.link").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("dir").c_str(), drive_path("dir.link").c_str()), 0);
    ASSERT_TRUE(write_file(pc.file("new.txt"), "from the pc"));
    std::string commands;
    for (int round = 0; round < ROUNDS; round++) {
        std::string number = std::to_string(round);
        commands += "get swap file" + number + ".txt\nget dir\\inner.txt folder" + number + ".txt\n";
        commands += "put new.txt swap\nput new.txt dir\\new" + number + ".txt\nput new.txt dir\\inner.txt\n";
    }
    commands += "bye\n";
    ASSERT_TRUE(write_file(pc.file("commands.txt"), commands));
    program_result result;
    {
        name_swapper file_swapper(drive_path("swap"), drive_path("swap.link"));
        name_swapper folder_swapper(drive_path("dir"), drive_path("dir.link"));
        result = run({"@commands.txt"}, "", {std::string("TAVLNK_FAULTS=") + GetParam()}, pc.path());
        EXPECT_GT(file_swapper.exchanges(), 0);
        EXPECT_GT(folder_swapper.exchanges(), 0);
    }
    ASSERT_TRUE(result.finished);
    EXPECT_THAT(result.out, HasSubstr("done"));
    int copied = 0;
    for (int round = 0; round < ROUNDS; round++) {
        std::string number = std::to_string(round);
        for (const std::string &name : {"file" + number + ".txt", "folder" + number + ".txt"}) {
            if (file_exists(pc.file(name))) {
                copied++;
                EXPECT_NE(read_file(pc.file(name)), "outside") << name;
            }
        }
    }
    EXPECT_GT(copied, 0);
    EXPECT_EQ(read_file(outside.file("secret.txt")), "outside");
    EXPECT_EQ(read_file(outside.file("dir/inner.txt")), "outside");
    for (int round = 0; round < ROUNDS; round++) {
        EXPECT_FALSE(file_exists(outside.file("dir/new" + std::to_string(round) + ".txt"))) << round;
    }
    EXPECT_EQ(temporaries_in_tree(root), "");
    EXPECT_EQ(temporaries_in_tree(pc.path()), "");
    EXPECT_EQ(temporaries_in_tree(outside.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Walks, SwappedLinks, ::testing::Values("", "openat2=38"),
                         [](const ::testing::TestParamInfo<const char *> &walk) {
                             return std::string(*walk.param == '\0' ? "InOneStep" : "NameByName");
                         });

}  // namespace
