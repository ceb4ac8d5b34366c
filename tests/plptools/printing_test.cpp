// A print job of the handheld double through the real ncpd to plptools'
// print server plpprintd, which turns the page stream into PostScript: the
// double's WPRT server speaks what plpprintd expects.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "child_process.h"
#include "shared_link.h"
#include "temp_files.h"

namespace {

TEST(plpprintd, prints_a_job_of_two_pages_from_the_double) {
    handheld_link *link = shared_link();
    ASSERT_NE(link, nullptr);
    temporary_directory pc;
    std::string output = pc.file("printed.ps");
    mkdir(pc.file("spool").c_str(), 0755);
    std::vector<std::string> environment = child_environment({});
    pid_t printer = fork();
    if (printer == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        exec_child("/usr/sbin/plpprintd",
                   {"-d", "-s", pc.file("spool"), "-c", "cat > " + output, "-p",
                    std::to_string(handheld_link_port(link))},
                   environment, pc.path());
    }
    ASSERT_GT(printer, 0);
    std::string job = shared_root() + "/print-jobs/job1.txt";
    write_file(job, "First line\nCaf\xe9 (cr\xe8me)\n\fSecond page\n");
    // plpprintd runs the print command once the last packet is in.
    std::string printed;
    for (int wait = 0; wait < 200 && printed.find("%%EOF") == std::string::npos; wait++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printed = read_file(output);
    }
    kill(printer, SIGKILL);
    waitpid(printer, nullptr, 0);
    EXPECT_TRUE(file_exists(job + ".done"));
    EXPECT_EQ(printed.rfind("%!PS-Adobe-3.0", 0), 0u) << printed.substr(0, 200);
    EXPECT_NE(printed.find("First line"), std::string::npos);
    EXPECT_NE(printed.find("Caf\xe9 \\(cr\xe8me\\)"), std::string::npos);
    EXPECT_NE(printed.find("Second page"), std::string::npos);
    unlink((job + ".done").c_str());
}

} // namespace
