// The emulated handheld's print FIFO "print" in its root: tavspl opens it
// beneath the root without following a link, takes only a FIFO, and makes it
// there when absent; a name swapped for a link to a FIFO outside the root
// while tavspl starts never leads it there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "handheld_root.h"
#include "run_program.h"
#include "spooler_session.h"
#include "swapped_name.h"

using ::testing::HasSubstr;

namespace {

// True when the process holds a descriptor of the file with that status.
bool holds_file(pid_t pid, const struct stat &file) {
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR *listing = opendir(folder.c_str());
    bool found = false;
    while (dirent *entry = listing == nullptr ? nullptr : readdir(listing)) {
        struct stat status {};
        if (stat((folder + "/" + entry->d_name).c_str(), &status) == 0 && status.st_dev == file.st_dev &&
            status.st_ino == file.st_ino) {
            found = true;
        }
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return found;
}

pty_session *start_in(const std::string &root, const std::string &work) {
    return start_pty_session(TAVSPL_PATH, {"-j:1"},
                             {"TAVCOM=" + root, "LC_ALL=C.UTF-8", "TAVLNK_FAULTS=", "TAVNCPD=/nonexistent/ncpd"}, work);
}

struct trees {
    std::string root = make_temp_handheld();
    std::string work = make_temp_dir("spooler");
    temporary_directory outside;
    ~trees() {
        remove_tree(root);
        remove_tree(work);
    }
};

// Ends a started tavspl: Alt-X when it runs, in any case waited for.
void end_session(pty_session *session) {
    if (!wait_for_exit(session, 0)) {
        send_keys(session, "\033x");
    }
    wait_for_exit(session, EXIT_WAIT_MS);
    free_pty_session(session);
}

TEST(PrintFifo, AMissingPrintFifoIsMadeInTheRoot) {
    trees made;
    write_file(made.work + "/LPT1", "");
    pty_session *session = start_in(made.root, made.work);
    ASSERT_TRUE(wait_for_output(session, "Waiting...", START_WAIT_MS)) << session->output;
    struct stat status {};
    ASSERT_EQ(lstat((made.root + "/print").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    end_session(session);
}

TEST(PrintFifo, APrintNameSwappedForALinkOutOfTheRootIsNeverOpened) {
    trees made;
    write_file(made.work + "/LPT1", "");
    std::string secret = made.outside.file("secret");
    ASSERT_EQ(mkfifo(secret.c_str(), 0600), 0);
    int held = open(secret.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // keeps it a live FIFO
    ASSERT_GE(held, 0);
    struct stat secret_status {};
    ASSERT_EQ(fstat(held, &secret_status), 0);
    std::string fifo = made.root + "/print";
    std::string link = made.root + "/print-link";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    // A link that is the print name from the start is refused.
    {
        std::string plain = make_temp_handheld();
        ASSERT_EQ(symlink(secret.c_str(), (plain + "/print").c_str()), 0);
        pty_session *session = start_in(plain, made.work);
        ASSERT_TRUE(wait_for_exit(session, EXIT_WAIT_MS)) << session->output;
        EXPECT_THAT(session->output, HasSubstr("Program error \"Open failed\"."));
        free_pty_session(session);
        remove_tree(plain);
    }
    int reached = 0;
    {
        name_swapper swapper(fifo, link);
        for (int start = 0; start < 25 && reached == 0; start++) {
            pty_session *session = start_in(made.root, made.work);
            // Either it runs (on the FIFO) or it refused the link and ended.
            for (int waited = 0; waited < START_WAIT_MS / 10; waited++) {
                if (session->output.find("Waiting...") != std::string::npos || wait_for_exit(session, 0)) {
                    break;
                }
                wait_for_output(session, "Waiting...", 10);
            }
            reached += holds_file(session->pid, secret_status);
            end_session(session);
        }
    }
    close(held);
    EXPECT_EQ(reached, 0);
}

}  // namespace
