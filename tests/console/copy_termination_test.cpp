// tavrix ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT or another signal whose
// default ends the process (SIGPIPE, SIGXCPU, ...) in the middle of a copy (get,
// mget, backup, restore): the process ends by the signal, the copy's hidden
// temporary is gone from either side, and the file it would have replaced
// is as it was. Under a file-size limit a copy fails instead, and cleans up.
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "backup_test_support.h"
#include "threads.h"

namespace {

// The temporaries of a copy below a folder, on either side, with their sizes.
void find_temporaries(const std::string &folder, std::vector<std::pair<std::string, long long>> *found) {
    DIR *listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        std::string path = folder + "/" + name;
        struct stat status {};
        if (name == "." || name == ".." || lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            find_temporaries(path, found);
        else if (name.rfind(".tavrix-", 0) == 0 || name.rfind(".tavlnk-", 0) == 0)
            found->emplace_back(path, static_cast<long long>(status.st_size));
    }
    closedir(listing);
}

class CopyTermination : public BackupTest, public ::testing::WithParamInterface<int> {
protected:
    std::vector<std::pair<std::string, long long>> temporaries() {
        std::vector<std::pair<std::string, long long>> found;
        find_temporaries(pc, &found);
        find_temporaries(root, &found);
        return found;
    }
    // Waits until a temporary holds the bytes a copy moved before its pause.
    bool copy_paused(size_t bytes) {
        for (uint64_t started = monotonic_ms(); monotonic_ms() - started < 10000; sleep_ms(10)) {
            std::vector<std::pair<std::string, long long>> found = temporaries();
            if (found.size() == 1 && found[0].second == static_cast<long long>(bytes))
                return true;
        }
        return false;
    }
};

TEST_P(CopyTermination, TheCopysTemporaryIsRemovedBeforeTheProcessEndsByTheSignal) {
    const std::string big(100000, 'n');
    struct copy_case {
        std::vector<std::string> words;  // tavrix's command words (one command)
        const char *paused_call;         // the copy call that pauses part-way
        std::string target;              // the file the copy would replace
    };
    // Serial numbers are on: the tree of the handheld with unique id 0 1 is back/01.
    const std::vector<copy_case> cases = {
        {{"get", "BIG.BIN"}, "link_copy_from_psion", pc + "/BIG.BIN"},
        {{"mget", "*.BIN"}, "link_copy_from_psion", pc + "/BIG.BIN"},
        {{"backup", "C:\\", "back"}, "link_copy_from_psion", pc + "/back/01/BIG.BIN"},
        {{"restore", "back", "C:\\"}, "link_copy_to_psion", drive_path("BIG.BIN")},
    };
    for (const copy_case &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // The copy's source holds the big file, its target an earlier one.
        bool restoring = c.words[0] == "restore";
        make_handheld_file(drive_path("BIG.BIN"), restoring ? "earlier" : big, 946684800, 0x20);
        write_file(pc + "/BIG.BIN", "earlier");
        write_file(pc + "/back/01/BIG.BIN", restoring ? big : "earlier");
        set_mtime(pc + "/back/01/BIG.BIN", 978307200);  // newer than the handheld's: no question
        std::string faults = std::string("TAVLNK_FAULTS=") + c.paused_call + "=delay:20000@4096*1";
        pty_session *session = start_pty_session(TAVRIX_PATH, c.words, tavrix_env(root, {faults}), pc);
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(copy_paused(4096)) << session->output;
        send_signal(session, GetParam());
        ASSERT_TRUE(wait_for_exit(session, 10000));
        EXPECT_EQ(exit_code(session), 128 + GetParam());
        free_pty_session(session);
        std::vector<std::pair<std::string, long long>> left = temporaries();
        EXPECT_TRUE(left.empty()) << left[0].first;
        for (const auto &[path, size] : left)
            unlink(path.c_str());
        EXPECT_EQ(read_file(c.target), "earlier");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CopyTermination,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                           SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN + 1));

using FileSizeLimit = BackupTest;

TEST_F(FileSizeLimit, ACopyOverTheLimitFailsAndKeepsTheEarlierFile) {
    // The write fails instead of SIGXFSZ ending the process: the copy says
    // so, removes its temporary and leaves the earlier file.
    make_handheld_file(drive_path("BIG.BIN"), std::string(100000, 'n'), 946684800, 0x20);
    write_file(pc + "/BIG.BIN", "earlier");
    program_result result = run_program({.path = "/bin/sh",
                                         .arguments = {"-c", std::string("ulimit -f 16; exec ") + TAVRIX_PATH +
                                                                 " get BIG.BIN"},
                                         .env = tavrix_env(root),
                                         .cwd = pc});
    EXPECT_EQ(result.signal, 0);
    EXPECT_THAT(result.out, ::testing::HasSubstr("Program error \"Unable to write file\".")) << result.out;
    EXPECT_EQ(read_file(pc + "/BIG.BIN"), "earlier");
    std::vector<std::pair<std::string, long long>> left;
    find_temporaries(pc, &left);
    EXPECT_TRUE(left.empty());
}

}  // namespace
