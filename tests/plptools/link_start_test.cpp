// Starting the handheld double: as a Sibo (ncpd then says "Series 3"), and
// on its own, for a program that starts ncpd itself on the double's pty.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ncpd_client.h"
#include "shared_link.h"
#include "temp_files.h"

namespace {

TEST(LinkStart, ASiboDoubleMakesNcpdSaySeries3) {
    std::string root = make_temp_handheld_root();
    handheld_link_options options;
    options.root = root;
    options.family = "sibo";
    std::string why;
    handheld_link *link = start_handheld_link(options, &why);
    ASSERT_NE(link, nullptr) << why;
    EXPECT_EQ(ncpd_info(handheld_link_port(link)), "Series 3");
    stop_handheld_link(link);
    remove_tree(root);
}

TEST(LinkStart, WithoutNcpdTheDoubleServesItsPtyForAnotherNcpd) {
    std::string root = make_temp_handheld_root();
    handheld_link_options options;
    options.root = root;
    options.start_ncpd = false;
    std::string why;
    handheld_link *link = start_handheld_link(options, &why);
    ASSERT_NE(link, nullptr) << why;
    EXPECT_EQ(handheld_link_port(link), 0);
    struct stat info {};
    ASSERT_EQ(stat(handheld_link_pty(link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(access(handheld_link_shim().c_str(), R_OK), 0);
    EXPECT_EQ(handheld_link_ask(link, "ping"), "ok");
    EXPECT_TRUE(handheld_link_restore(link));  // nothing to wait for without ncpd
    stop_handheld_link(link);
    remove_tree(root);
}

} // namespace
