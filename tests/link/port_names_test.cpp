// Which backend a port name selects: ncpd's names, serial devices (a path
// under /dev, COMn for /dev/ttyS(n-1)) and, for every other name, the
// emulated handheld, which opens only a name with a "/" that is a folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ncpd_link.h"
#include "tavlnk.h"
#include "temp_files.h"

namespace {

// The expected outcome of parse_ncpd_port for one name: device is checked only when own_daemon is
// set, host and port only when it is not.
struct port_case {
    const char *name;
    bool ncpd;
    bool own_daemon;
    std::string device;
    std::string host;
    int port;
};

TEST(PortNames, EachNameSelectsItsBackend) {
    const port_case cases[] = {
        {"ncpd", true, false, "", "127.0.0.1", 7501},
        {"ncpd:7600", true, false, "", "127.0.0.1", 7600},
        {"ncpd:psion.local:7601", true, false, "", "psion.local", 7601},
        {"ncpd:[::1]:7602", true, false, "", "::1", 7602},
        {"ncpd:[::1", false, false, "", "", 0},
        {"COM1", true, true, "/dev/ttyS0", "", 0},
        {"com3", true, true, "/dev/ttyS2", "", 0},
        {"/dev/ttyUSB0", true, true, "/dev/ttyUSB0", "", 0},
        {"/dev/pts/7", true, true, "/dev/pts/7", "", 0},
        {"COM0", false, false, "", "", 0},
        {"COM", false, false, "", "", 0},
        {"COMX", false, false, "", "", 0},
        {"ncpd:", true, false, "", "127.0.0.1", 7501},
        {"ncpd:99999", false, false, "", "", 0},
        {"ncpd:port", false, false, "", "", 0},
        {"ncpd::7600", false, false, "", "", 0},
        {"ncpdx", false, false, "", "", 0},
        {"psion", false, false, "", "", 0},
        {"/tmp/psion", false, false, "", "", 0},
        {"/dev/shm", false, false, "", "", 0},  // a folder: the emulated handheld's
        {"", false, false, "", "", 0},
    };
    for (const port_case &c : cases) {
        SCOPED_TRACE(c.name);
        ncpd_target target;
        EXPECT_EQ(parse_ncpd_port(c.name, &target), c.ncpd);
        // A refused name leaves the target unchecked, since nothing is promised about its fields.
        if (!c.ncpd) {
            continue;
        }
        EXPECT_EQ(target.own_daemon, c.own_daemon);
        if (c.own_daemon) {
            EXPECT_EQ(target.device, c.device);
        } else {
            EXPECT_EQ(target.address.host, c.host);
            EXPECT_EQ(target.address.port, c.port);
        }
    }
}

TEST(PortNames, ANameWithoutASlashNeverOpensAFolder) {
    temporary_directory work;
    ASSERT_EQ(mkdir((work.path() + "/psion").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((work.path() + "/psion/C").c_str(), 0755), 0);
    // The working folder is changed so that "psion" and "./psion" both name the folder just made;
    // it is set back to "/" at the end.
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    // Without a slash the name is not taken as a folder and the open fails with 110, though the
    // emulated backend is still the one chosen.
    EXPECT_EQ(link_open_port("psion", 115200), 110);
    EXPECT_STREQ(link_backend_name(), "emulated");
    EXPECT_EQ(link_open_port("./psion", 115200), 0);
    EXPECT_STREQ(link_backend_name(), "emulated");
    link_close_port();
    ASSERT_EQ(chdir("/"), 0);
}

TEST(PortNames, ANcpdThatDoesNotAnswerIsNamedWithWhatToDo) {
    // No ncpd is expected to listen on port 1, so opening fails and the failure text names the
    // address, the port name and what to do.
    EXPECT_EQ(link_open_port("ncpd:1", 115200), 110);
    EXPECT_STREQ(link_backend_name(), "ncpd");
    EXPECT_STREQ(link_failure_text(), "no ncpd answers on 127.0.0.1:1 (port \"ncpd:1\", backend ncpd): start it "
                                      "(systemctl start ncpd), or name the serial device in TAVCOM");
    link_close_port();
}

}  // namespace
