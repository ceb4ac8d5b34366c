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

// plpprintd against the shared ncpd, its print command appending each job
// to one file; ended with the object.
struct print_server {
    // The temporary directory is the first member, so it exists before output and the spool folder
    // are derived from it.
    temporary_directory pc;
    std::string output = pc.file("printed.ps");
    pid_t pid = -1;
    print_server() {
        mkdir(pc.file("spool").c_str(), 0755);
        std::vector<std::string> environment = child_environment({});
        // Each job's PostScript is appended with "cat >>", so several jobs in one server's life
        // pile up in the one file that printed() counts.
        std::vector<std::string> arguments = {"-d", "-s", pc.file("spool"), "-c", "cat >> " + output, "-p",
                                              std::to_string(handheld_link_port(shared_link()))};
        // A failed fork leaves pid at -1, which the tests catch with their ASSERT_GT on pid.
        pid = fork();
        if (pid == 0) {
            // The child's standard input, output and error all go to /dev/null, so its messages do
            // not mix with the test output.
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            exec_child("/usr/sbin/plpprintd", arguments, environment, pc.path());
        }
    }
    ~print_server() {
        // SIGKILL and then waitpid, so no stopped child is left behind when a test ends early.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // What was printed once `jobs` jobs have ended in it (bounded wait).
    std::string printed(size_t jobs) {
        std::string text;
        // At most 300 checks 50 ms apart, about 15 seconds; on time-out the text read so far is
        // still returned, so the expectations report what did arrive.
        for (int wait = 0; wait < 300; wait++) {
            text = read_file(output);
            size_t ends = 0;
            // Each "%%EOF" counts as one finished job; searching again from at + 1 counts every
            // occurrence once.
            for (size_t at = text.find("%%EOF"); at != std::string::npos; at = text.find("%%EOF", at + 1)) {
                ends++;
            }
            if (ends >= jobs) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }
};

TEST(Plpprintd, PrintsAJobOfTwoPagesFromTheDouble) {
    ASSERT_NE(shared_link(), nullptr);
    print_server server;
    ASSERT_GT(server.pid, 0);
    // A file written into the shared root's print-jobs folder becomes a print job of the double,
    // which marks it done by the ".done" file checked below.
    std::string job = shared_root() + "/print-jobs/job1.txt";
    write_file(job, "First line\nCaf\xe9 (cr\xe8me)\n\fSecond page\n");
    std::string printed = server.printed(1);
    EXPECT_TRUE(file_exists(job + ".done"));
    // rfind from position 0 only matches at the start, so this checks that the output begins with
    // the PostScript header.
    EXPECT_EQ(printed.rfind("%!PS-Adobe-3.0", 0), 0u) << printed.substr(0, 200);
    EXPECT_NE(printed.find("First line"), std::string::npos);
    // The parentheses come out escaped with backslashes inside the PostScript text.
    EXPECT_NE(printed.find("Caf\xe9 \\(cr\xe8me\\)"), std::string::npos);
    EXPECT_NE(printed.find("Second page"), std::string::npos);
    EXPECT_LT(printed.find("First line"), printed.find("Second page"));
    // The ".done" file is removed because the root is shared with the later tests.
    unlink((job + ".done").c_str());
}

TEST(Plpprintd, APageOverSeveralPacketsABoxedJobAndOneDrawnBottomUpFollowEachOther) {
    ASSERT_NE(shared_link(), nullptr);
    print_server server;
    ASSERT_GT(server.pid, 0);
    std::string text;
    for (int line = 0; line < 60; line++) {
        // Sixty lines of about fifty bytes each make one page far longer than one packet, so the
        // page must be reassembled in order.
        text += "Line number " + std::to_string(1000 + line) + " of a page longer than one packet\n";
    }
    std::string long_job = shared_root() + "/print-jobs/job2.txt";
    std::string boxed_job = shared_root() + "/print-jobs/job3.boxed";
    write_file(long_job, text);
    std::string reversed_job = shared_root() + "/print-jobs/job4.reversed";
    write_file(boxed_job, "Centred title\n");
    write_file(reversed_job, "Top line\nBottom line\n");
    // Three jobs were queued, so the wait lasts until three "%%EOF" markers have arrived.
    std::string printed = server.printed(3);
    EXPECT_NE(printed.find("Line number 1000 "), std::string::npos);
    EXPECT_NE(printed.find("Line number 1059 "), std::string::npos);
    EXPECT_NE(printed.find("Centred title"), std::string::npos);
    EXPECT_TRUE(file_exists(long_job + ".done"));
    EXPECT_TRUE(file_exists(boxed_job + ".done"));
    EXPECT_LT(printed.find("Bottom line"), printed.find("Top line"));  // drawn in that order
    EXPECT_TRUE(file_exists(reversed_job + ".done"));
    unlink((reversed_job + ".done").c_str());
    unlink((long_job + ".done").c_str());
    unlink((boxed_job + ".done").c_str());
}

} // namespace
