// The emulated handheld against a drive that changes under it: another thread
// keeps swapping a name between an entry inside the drive and a link to one
// outside, while hundreds of reads, writes and the other file calls run on
// that name. Nothing outside may be read or written, whichever way the path
// is walked, and no temporary file may stay behind.
#include <unistd.h>

#include "link_fixture.h"
#include "swapped_name.h"

namespace {

// Each round makes several calls while the other thread swaps, and the tests require at least one
// exchange across all rounds.
constexpr int ROUNDS = 400;

// Runs with the kernel's one-step walk and with the walk name by name.
class SwappedNames : public ConnectedHandheld, public ::testing::WithParamInterface<const char *> {
protected:
    // The base SetUp runs first so that root exists, and the fault setting is set before any call
    // of the round. Each test pair puts a real entry inside C beside a link to an outside entry of
    // the same kind. The snapshot of the outside folder is taken last, after all setup.
    void SetUp() override {
        ConnectedHandheld::SetUp();
        setenv("TAVLNK_FAULTS", GetParam(), 1);
        outside = make_temp_dir("outside");
        ASSERT_TRUE(write_file(outside + "/secret.txt", "outside"));
        ASSERT_TRUE(write_file(outside + "/dir/inner.txt", "outside"));
        ASSERT_TRUE(write_file(root + "/C/swap", "inside"));
        ASSERT_TRUE(write_file(root + "/C/dir/inner.txt", "inside"));
        ASSERT_TRUE(write_file(root + "/pc.txt", "from the pc"));
        ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (root + "/C/swap.link").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/dir").c_str(), (root + "/C/dir.link").c_str()), 0);
        before = outside_state(outside);
    }
    void TearDown() override {
        // The outside folder is removed before the base fixture is torn down.
        remove_tree(outside);
        ConnectedHandheld::TearDown();
    }
    std::string outside;
    std::string before;
};

TEST_P(SwappedNames, ASwappedFileIsNeverReadNorWrittenOutside) {
    const std::string copy = root + "/copy.txt";
    // read_inside must also grow, so that a run in which every copy failed does not pass.
    int read_outside = 0;
    int read_inside = 0;
    {
        // The checks after this block run only once the swapper is gone.
        name_swapper swapper(root + "/C/swap", root + "/C/swap.link");
        for (int round = 0; round < ROUNDS; round++) {
            if (link_copy_from_psion("C:\\swap", copy.c_str()) == 0) {
                std::string bytes = read_file(copy);
                read_outside += bytes == "outside";
                read_inside += bytes != "outside";
            }
            // Writes may fail while the link stands in the name; only their effect outside is
            // checked.
            link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\swap");
            file_info info{};
            if (link_file_ops.stat_file("C:\\swap", &info) == 0) {
                // "inside" has 6 bytes and "from the pc" 11, so a size of 7 can only be the
                // outside file.
                EXPECT_NE(info.size, 7);  // "outside"
            }
            link_file_ops.set_attributes("C:\\swap", PSION_ATTR_HIDDEN, 0);
            link_file_ops.set_file_time("C:\\swap", 86400);
            link_list_dir("C:\\*.*");
            file_error();
        }
        EXPECT_GT(swapper.exchanges(), 0);
    }
    EXPECT_EQ(read_outside, 0);
    EXPECT_GT(read_inside, 0);
    EXPECT_EQ(outside_state(outside), before);
    // A copy broken off by a swap must leave no temporary file in the tree.
    EXPECT_EQ(temporaries_in_tree(root), "");
}

TEST_P(SwappedNames, ASwappedFolderIsNeverReadNorWrittenOutside) {
    const std::string copy = root + "/copy.txt";
    int read_outside = 0;
    {
        // Every path below goes through C:\dir, which at any moment may be the link to the outside
        // folder.
        name_swapper swapper(root + "/C/dir", root + "/C/dir.link");
        for (int round = 0; round < ROUNDS; round++) {
            if (link_copy_from_psion("C:\\dir\\inner.txt", copy.c_str()) == 0) {
                read_outside += read_file(copy) == "outside";
            }
            link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\dir\\new.txt");
            link_copy_to_psion((root + "/pc.txt").c_str(), "C:\\dir\\inner.txt");
            link_file_ops.set_attributes("C:\\dir\\inner.txt", PSION_ATTR_HIDDEN, 0);
            link_file_ops.set_file_time("C:\\dir\\inner.txt", 86400);
            // Each pair, make and remove or rename and delete, leaves the folder as it found it
            // when both succeed.
            link_file_ops.make_dir("C:\\dir\\made");
            link_file_ops.remove_dir("C:\\dir\\made");
            link_file_ops.rename_file("C:\\dir\\new.txt", "C:\\dir\\renamed.txt");
            link_file_ops.delete_file("C:\\dir\\renamed.txt");
            link_list_dir("C:\\dir\\*.*");
            for (int32_t index = 0; index < link_dir_count; index++) {
                EXPECT_NE(link_dir_list[index].size, 7);  // "outside"
            }
            file_error();
        }
        EXPECT_GT(swapper.exchanges(), 0);
    }
    EXPECT_EQ(read_outside, 0);
    EXPECT_EQ(outside_state(outside), before);
    EXPECT_EQ(temporaries_in_tree(root), "");
    // Temporaries are looked for outside too, since a write through the link would put them there.
    EXPECT_EQ(temporaries_in_tree(outside), "");
}

INSTANTIATE_TEST_SUITE_P(Walks, SwappedNames, ::testing::Values("", "openat2=38"),
                         [](const ::testing::TestParamInfo<const char *> &walk) {
                             // An empty fault setting runs the walk in one step, "openat2=38" runs
                             // it name by name.
                             return std::string(*walk.param == '\0' ? "InOneStep" : "NameByName");
                         });

}  // namespace
