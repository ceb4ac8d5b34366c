// tavrix through the real ncpd when the handheld drops, stalls or lies: a
// drop that comes back within the wait is retried and the command works; a
// drop for good is a link error that keeps the earlier file and leaves no
// temporary; a stall is a time-out after which the next command works; a
// put broken part-way leaves no part of itself under its name, keeps the
// earlier file, and what it left is removed when the link is back, or at the
// next session's connection; hostile replies are refused, skipped or cut, never followed. Also the ncpd
// tavrix starts itself on a serial device (the double's pty), and a Series
// 3, which is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "both_backends.h"
#include "ncpd_client.h"
#include "pty_session.h"
#include "temp_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr int SESSION_MS = 30000;
const char PROMPT[] = "PSION::C:\\> ";

// A double and ncpd of the test's own, for tests whose point is a fresh link.
struct own_double {
    std::string root = make_temp_dir_with_extended_attributes("double");
    handheld_link *link = nullptr;
    std::string why;
    explicit own_double(const std::string &family = "series5", bool start_ncpd = true) {
        mkdir((root + "/C").c_str(), 0755);
        write_file(root + "/handheld.txt", BOTH_BACKENDS_INFO);
        handheld_link_options options;
        options.root = root;
        options.family = family;
        options.start_ncpd = start_ncpd;
        link = start_handheld_link(options, &why);
    }
    ~own_double() {
        stop_handheld_link(link);
        remove_tree(root);
    }
    std::string port() const { return "ncpd:" + std::to_string(handheld_link_port(link)); }
};

std::vector<std::string> env_for(const std::string &port, const std::vector<std::string> &extra = {}) {
    backend_handheld handheld{BACKEND_NCPD, "", port, nullptr};
    return backend_env(handheld, extra);
}

// True when no hidden temporary of a copy lies in the folder.
bool no_temporaries(const std::string &folder) {
    DIR *listing = opendir(folder.c_str());
    bool clean = true;
    while (dirent *entry = listing == nullptr ? nullptr : readdir(listing)) {
        std::string name = entry->d_name;
        clean = clean && name.rfind(".tavlnk-", 0) != 0 && name.rfind(".tavrix-", 0) != 0;
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return clean;
}

// Waits (bounded) until ncpd tells new clients it has no handheld: it has
// noticed the drop and closed its sockets.
bool wait_for_no_psion(int port) {
    for (int attempt = 0; attempt < 150; attempt++) {
        if (ncpd_info(port, 1000).rfind("No Psion", 0) == 0) {
            return true;
        }
        usleep(100000);
    }
    return false;
}

TEST(NcpdFaults, ADropMidCommandThatComesBackIsRetriedAndWorks) {
    own_double own;
    ASSERT_NE(own.link, nullptr) << own.why;
    write_file(own.root + "/C/kept.txt", "kept");
    temporary_directory pc;
    pty_session *session = start_pty_session(TAVRIX_PATH, {}, env_for(own.port()), pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    handheld_link_drop(own.link);
    ASSERT_TRUE(send_keys(session, "get kept.txt\r"));
    // The request is in flight when ncpd ends the socket; the cable goes
    // back in while tavrix waits for the handheld.
    ASSERT_TRUE(wait_for_no_psion(handheld_link_port(own.link)));
    ASSERT_TRUE(handheld_link_restore(own.link));
    EXPECT_TRUE(wait_for_output(session, "kept.txt done", SESSION_MS));
    EXPECT_EQ(read_file(pc.path() + "/kept.txt"), "kept");
    ASSERT_TRUE(send_keys(session, "dir\r"));
    EXPECT_TRUE(wait_for_output(session, "Total 1 file(s)", SESSION_MS));
    ASSERT_TRUE(send_keys(session, "bye\r"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    EXPECT_EQ(exit_code(session), 0);
    free_pty_session(session);
    EXPECT_TRUE(no_temporaries(pc.path()));
}

TEST(NcpdFaults, ADropForGoodIsALinkErrorThatKeepsTheEarlierFiles) {
    own_double own;
    ASSERT_NE(own.link, nullptr) << own.why;
    write_file(own.root + "/C/note.txt", "handheld's earlier");
    temporary_directory pc;
    write_file(pc.path() + "/note.txt", "pc's earlier");
    pty_session *session = start_pty_session(TAVRIX_PATH, {}, env_for(own.port(), {"TAVNCPD_WAIT=1"}), pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    handheld_link_drop(own.link);
    ASSERT_TRUE(send_keys(session, "get note.txt\r"));
    EXPECT_TRUE(wait_for_output(session, "Program error \"Break connection\".", SESSION_MS));
    // A broken link ends the console, as every fatal link code does.
    ASSERT_TRUE(send_keys(session, "x"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    free_pty_session(session);
    EXPECT_EQ(read_file(pc.path() + "/note.txt"), "pc's earlier");
    EXPECT_EQ(read_file(own.root + "/C/note.txt"), "handheld's earlier");
    EXPECT_TRUE(no_temporaries(pc.path()));
    EXPECT_TRUE(no_temporaries(own.root + "/C"));
}

TEST(NcpdFaults, AStalledHandheldTimesOutAndTheNextCommandWorks) {
    std::string why;
    handheld_link *link = shared_double(&why);
    ASSERT_NE(link, nullptr) << why;
    std::string folder = shared_double_root() + "/C/Stalled";
    mkdir(folder.c_str(), 0755);
    write_file(folder + "/one.txt", "1");
    temporary_directory pc;
    pty_session *session = start_pty_session(
        TAVRIX_PATH, {}, env_for("ncpd:" + std::to_string(handheld_link_port(link)), {"TAVNCPD_TIMEOUT=2"}),
        pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    handheld_link_stall(link, true);
    ASSERT_TRUE(send_keys(session, "dir Stalled\r"));
    EXPECT_TRUE(wait_for_output(session, "SYS0640: The operation timed out.", SESSION_MS));
    handheld_link_stall(link, false);
    ASSERT_TRUE(send_keys(session, "dir Stalled\r"));
    EXPECT_TRUE(wait_for_output(session, "Total 1 file(s)", SESSION_MS));
    ASSERT_TRUE(send_keys(session, "bye\r"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    EXPECT_EQ(exit_code(session), 0);
    free_pty_session(session);
    remove_tree(folder);
}

// The shared double with a fresh folder of that name on its drive C (in
// *folder); nullptr, with the reason in *why, when the double did not start.
handheld_link *shared_double_folder(const std::string &name, std::string *folder, std::string *why) {
    handheld_link *link = shared_double(why);
    *folder = shared_double_root() + "/C/" + name;
    remove_tree(*folder);
    mkdir(folder->c_str(), 0755);
    return link;
}

// Bytes of a file to copy, different at every offset.
std::string copy_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; index++) {
        bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xFF);
    }
    return bytes;
}

// The size of the first file in the folder whose name starts with prefix
// and that holds some bytes, but not all of them; -1 when none does (yet).
long partly_written(const std::string &folder, const std::string &prefix, size_t whole) {
    DIR *listing = opendir(folder.c_str());
    long found = -1;
    while (dirent *entry = listing == nullptr ? nullptr : readdir(listing)) {
        struct stat info {};
        std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && stat((folder + "/" + name).c_str(), &info) == 0 && info.st_size > 0 &&
            static_cast<size_t>(info.st_size) < whole) {
            found = static_cast<long>(info.st_size);
        }
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return found;
}

// Waits (bounded) until a copy is part-way: a file named so holds some of its bytes.
bool wait_part_way(const std::string &folder, const std::string &prefix, size_t whole) {
    for (int attempt = 0; attempt < 30000; attempt++) {
        if (partly_written(folder, prefix, whole) > 0) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

struct broken_put_case {
    const char *what;
    const char *earlier;  // the handheld's file before the copy, nullptr for none
};

// A put the handheld stops answering part-way: the request times out, and
// once it answers again the next command finds the earlier file as it was,
// or, where the name was free, no file of that name, and no temporary.
void run_broken_put(const broken_put_case &test) {
    SCOPED_TRACE(test.what);
    std::string why;
    std::string folder;
    handheld_link *link = shared_double_folder("BrokenPut", &folder, &why);
    ASSERT_NE(link, nullptr) << why;
    if (test.earlier != nullptr) {
        write_file(folder + "/big.bin", test.earlier);
    }
    const size_t whole = 256 << 10;
    temporary_directory pc;
    write_file(pc.path() + "/big.bin", copy_bytes(whole));
    pty_session *session = start_pty_session(
        TAVRIX_PATH, {}, env_for("ncpd:" + std::to_string(handheld_link_port(link)), {"TAVNCPD_TIMEOUT=1"}),
        pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    ASSERT_TRUE(send_keys(session, "put big.bin BrokenPut\\big.bin\r"));
    EXPECT_TRUE(wait_part_way(folder, test.earlier == nullptr ? "big.bin" : ".tavlnk-", whole));
    handheld_link_stall(link, true);
    EXPECT_TRUE(wait_for_output(session, "SYS0640: The operation timed out.", SESSION_MS));
    handheld_link_stall(link, false);
    ASSERT_TRUE(send_keys(session, "dir BrokenPut\r"));
    EXPECT_TRUE(wait_for_output(session, test.earlier == nullptr ? "Total 0 file(s)" : "Total 1 file(s)", SESSION_MS));
    ASSERT_TRUE(send_keys(session, "bye\r"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    free_pty_session(session);
    struct stat info {};
    if (test.earlier == nullptr) {
        EXPECT_NE(stat((folder + "/big.bin").c_str(), &info), 0) << "a part of the copy was left under its name";
    } else {
        EXPECT_EQ(read_file(folder + "/big.bin"), test.earlier);
    }
    EXPECT_TRUE(no_temporaries(folder));
    remove_tree(folder);
}

TEST(NcpdFaults, APutThatTimesOutPartWayLeavesNothingOfItAndTheEarlierFile) {
    const broken_put_case cases[] = {
        {"onto a free name, written under the name itself", nullptr},
        {"onto an existing file, written beside it", "the handheld's earlier file"},
    };
    for (const broken_put_case &test : cases) {
        run_broken_put(test);
    }
}

// A drop part-way through a put onto a free name that comes back within the
// wait: the part written is removed and the console's retry copies it whole.
TEST(NcpdFaults, APutBrokenPartWayByADropThatComesBackIsCopiedWhole) {
    own_double own;
    ASSERT_NE(own.link, nullptr) << own.why;
    const size_t whole = 256 << 10;
    temporary_directory pc;
    write_file(pc.path() + "/big.bin", copy_bytes(whole));
    pty_session *session = start_pty_session(TAVRIX_PATH, {}, env_for(own.port()), pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    ASSERT_TRUE(send_keys(session, "put big.bin\r"));
    EXPECT_TRUE(wait_part_way(own.root + "/C", "big.bin", whole));
    handheld_link_drop(own.link);
    ASSERT_TRUE(wait_for_no_psion(handheld_link_port(own.link)));
    ASSERT_TRUE(handheld_link_restore(own.link));
    EXPECT_TRUE(wait_for_output(session, "big.bin done", SESSION_MS));
    ASSERT_TRUE(send_keys(session, "bye\r"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    EXPECT_EQ(exit_code(session), 0);
    free_pty_session(session);
    EXPECT_TRUE(read_file(own.root + "/C/big.bin") == copy_bytes(whole)) << "the copy is not whole";
    EXPECT_TRUE(no_temporaries(own.root + "/C"));
}

// A put whose session ends while the handheld does not answer (it timed
// out part-way, then the user left): the part written stays on the handheld,
// and the next session's connection, once the handheld answers, removes it;
// the handheld's earlier file stays as it was.
void put_left_for_good(const char *earlier) {
    std::string why;
    std::string folder;
    handheld_link *link = shared_double_folder("LeftPut", &folder, &why);
    ASSERT_NE(link, nullptr) << why;
    if (earlier != nullptr) {
        write_file(folder + "/big.bin", earlier);
    }
    const size_t whole = 256 << 10;
    temporary_directory pc;
    temporary_directory state;
    write_file(pc.path() + "/big.bin", copy_bytes(whole));
    std::vector<std::string> env = env_for("ncpd:" + std::to_string(handheld_link_port(link)),
                                           {"TAVNCPD_TIMEOUT=1", "XDG_STATE_HOME=" + state.path()});
    pty_session *session = start_pty_session(TAVRIX_PATH, {}, env, pc.path());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
    ASSERT_TRUE(send_keys(session, "put big.bin LeftPut\\big.bin\r"));
    const char *written = earlier == nullptr ? "big.bin" : ".tavlnk-";
    EXPECT_TRUE(wait_part_way(folder, written, whole));
    handheld_link_stall(link, true);
    EXPECT_TRUE(wait_for_output(session, "SYS0640: The operation timed out.", SESSION_MS));
    ASSERT_TRUE(send_keys(session, "bye\r"));
    EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
    free_pty_session(session);
    EXPECT_GT(partly_written(folder, written, whole), 0) << "the part written was expected to stay for now";
    handheld_link_stall(link, false);
    program_result next = run_program({.path = TAVRIX_PATH, .env = env, .input = "dir LeftPut\nbye\n",
                                        .cwd = pc.path(), .timeout_ms = 60000});
    EXPECT_EQ(next.exit_code, 0) << next.out;
    struct stat info {};
    if (earlier == nullptr) {
        EXPECT_NE(stat((folder + "/big.bin").c_str(), &info), 0) << "a part of the copy was left under its name";
    } else {
        EXPECT_EQ(read_file(folder + "/big.bin"), earlier);
    }
    EXPECT_TRUE(no_temporaries(folder));
    remove_tree(folder);
}

TEST(NcpdFaults, APutOntoAFreeNameLeftPartWayIsRemovedAtTheNextConnection) { put_left_for_good(nullptr); }

TEST(NcpdFaults, APutOntoAFileLeftPartWayKeepsItAndItsTemporaryGoesAtTheNextConnection) {
    put_left_for_good("the handheld's earlier file");
}

// The list of leftovers is outside input too: only our hidden new files,
// and parts of copies of the size they were left at, are removed; every
// other line is dropped, and the list is gone once it is done.
TEST(NcpdFaults, TheListOfLeftoversRemovesOnlyWhatACopyLeft) {
    std::string why;
    std::string folder;
    handheld_link *link = shared_double_folder("LeftList", &folder, &why);
    ASSERT_NE(link, nullptr) << why;
    const char *kept[] = {"note.txt", "grown.txt", ".tavlnk-ABCDEF", "open.txt", "sub"};
    for (const char *name : {"note.txt", "grown.txt", ".tavlnk-ABCDEF", "open.txt", "part.txt", ".tavlnk-abc123"}) {
        write_file(folder + "/" + name, std::string(100, 'x'));
    }
    write_file(folder + "/part.txt", "1234");
    mkdir((folder + "/sub").c_str(), 0755);
    temporary_directory state;
    mkdir((state.path() + "/tavtools").c_str(), 0700);
    write_file(state.path() + "/tavtools/ncpd-leftovers",
               "-1 -1 C:\\LeftList\\note.txt\n"         // not a hidden new file of ours
               "0 50 C:\\LeftList\\grown.txt\n"         // larger than what was sent
               "200 300 C:\\LeftList\\note.txt\n"      // smaller than what was acknowledged
               "-1 -1 C:\\LeftList\\.tavlnk-ABCDEF\n"   // not a name we make
               "0 100 C:\\LeftList\\..\\LeftList\\open.txt\n"
               "0 10 C:\\LeftList\\sub\n"
               "garbage\n"
               "5 1 C:\\LeftList\\open.txt\n"
               "2 10 C:\\LeftList\\part.txt\n"          // a part of a copy: removed
               "-1 -1 C:\\LeftList\\.tavlnk-abc123\n"   // our hidden new file: removed
               "0 100 C:\\LeftList\\open.txt");         // cut off: no line end
    program_result result = run_program({.path = TAVRIX_PATH,
                                          .env = env_for("ncpd:" + std::to_string(handheld_link_port(link)),
                                                         {"XDG_STATE_HOME=" + state.path()}),
                                          .input = "bye\n", .cwd = state.path(), .timeout_ms = 60000});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    struct stat info {};
    for (const char *name : kept) {
        EXPECT_EQ(stat((folder + "/" + name).c_str(), &info), 0) << name << " was removed";
    }
    EXPECT_NE(stat((folder + "/part.txt").c_str(), &info), 0);
    EXPECT_NE(stat((folder + "/.tavlnk-abc123").c_str(), &info), 0);
    EXPECT_NE(stat((state.path() + "/tavtools/ncpd-leftovers").c_str(), &info), 0) << "the list is still there";
    remove_tree(folder);
}

struct put_requests_case {
    const char *what;
    size_t size;            // of the PC's file
    const char *earlier;    // the handheld's file before, nullptr for none
    std::string requests;   // the file server's requests of the put, as the double lists them
};

// The requests a put costs: onto a free name its create, the writes (2242
// bytes each, so a 2 KB file takes one) and the close; onto a file, the
// create that finds it, a look at it, the hidden new file's create, writes
// and close, then the delete of the earlier file and the rename.
TEST(NcpdFaults, APutCostsTheRequestsItNeedsAndNoMore) {
    std::string why;
    handheld_link *link = shared_double(&why);
    ASSERT_NE(link, nullptr) << why;
    std::string folder = shared_double_root() + "/C/PutRequests";
    const put_requests_case cases[] = {
        {"2 KB onto a free name", 2048, nullptr, "29 19 01"},
        {"5000 bytes onto a free name", 5000, nullptr, "29 19 19 19 01"},
        {"2 KB onto a file", 2048, "earlier", "29 1c 29 19 01 1b 1f"},
    };
    for (const put_requests_case &test : cases) {
        SCOPED_TRACE(test.what);
        remove_tree(folder);
        mkdir(folder.c_str(), 0755);
        if (test.earlier != nullptr) {
            write_file(folder + "/up.bin", test.earlier);
        }
        temporary_directory pc;
        write_file(pc.path() + "/up.bin", copy_bytes(test.size));
        std::vector<std::string> env = env_for("ncpd:" + std::to_string(handheld_link_port(link)));
        handheld_link_ask(link, "requests");  // forgets those of earlier tests
        program_result start = run_program({.path = TAVRIX_PATH, .env = env, .input = "bye\n", .cwd = pc.path(),
                                             .timeout_ms = 60000});
        std::string before = handheld_link_ask(link, "requests");
        program_result result = run_program({.path = TAVRIX_PATH, .env = env,
                                              .input = "put up.bin PutRequests\\up.bin\nbye\n", .cwd = pc.path(),
                                              .timeout_ms = 60000});
        std::string asked = handheld_link_ask(link, "requests");
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_TRUE(read_file(folder + "/up.bin") == copy_bytes(test.size));
        // The session's own start (the same as a session without the put) comes first.
        std::string start_requests = before.size() > 2 ? before.substr(2) : "";
        EXPECT_EQ(asked, "ok" + start_requests + " " + test.requests) << start.out;
        EXPECT_TRUE(no_temporaries(folder));
    }
    remove_tree(folder);
}

// A handheld that refuses reads and writes larger than 2000 bytes is read
// and written 2000 bytes a request from the refusal on; nothing is lost.
TEST(NcpdFaults, AHandheldThatRefusesLargeTransfersIsWrittenAndReadInSmallerOnes) {
    std::string why;
    std::string folder;
    handheld_link *link = shared_double_folder("SmallTransfers", &folder, &why);
    ASSERT_NE(link, nullptr) << why;
    temporary_directory pc;
    const std::string bytes = copy_bytes(10000);
    write_file(pc.path() + "/up.bin", bytes);
    handheld_link_ask(link, "requests");
    handheld_link_hostile(link, "small-transfers");
    program_result result = run_program(
        {.path = TAVRIX_PATH, .env = env_for("ncpd:" + std::to_string(handheld_link_port(link))),
         .input = "put up.bin SmallTransfers\\up.bin\nget SmallTransfers\\up.bin back.bin\nbye\n", .cwd = pc.path(),
         .timeout_ms = 60000});
    handheld_link_hostile(link, "off");
    std::string asked = handheld_link_ask(link, "requests");
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(read_file(folder + "/up.bin") == bytes);
    EXPECT_TRUE(read_file(pc.path() + "/back.bin") == bytes);
    // The create, the refused write, five of 2000 bytes, the close.
    EXPECT_THAT(asked, HasSubstr(" 29 19 19 19 19 19 19 01 "));
    remove_tree(folder);
}

struct hostile_case {
    const char *kind;
    std::string commands;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
    std::string pc_note;  // what the PC's note.txt holds afterwards ("" for none)
};

void run_hostile_case(const hostile_case &test) {
    SCOPED_TRACE(test.kind);
    std::string why;
    std::string folder;
    handheld_link *link = shared_double_folder("Hostile", &folder, &why);
    ASSERT_NE(link, nullptr) << why;
    write_file(folder + "/note.txt", "the handheld's note");
    temporary_directory pc;
    write_file(pc.path() + "/note.txt", "pc's earlier");
    handheld_link_hostile(link, test.kind);
    program_result result = run_program({.path = TAVRIX_PATH,
                                          .env = env_for("ncpd:" + std::to_string(handheld_link_port(link))),
                                          .input = "cd Hostile\n" + test.commands + "bye\n",
                                          .cwd = pc.path(),
                                          .timeout_ms = 60000});
    handheld_link_hostile(link, "off");
    EXPECT_TRUE(result.finished);
    for (const std::string &text : test.shown) {
        EXPECT_THAT(result.out, HasSubstr(text));
    }
    for (const std::string &text : test.not_shown) {
        EXPECT_THAT(result.out, Not(HasSubstr(text)));
    }
    EXPECT_EQ(read_file(pc.path() + "/note.txt"), test.pc_note);
    EXPECT_TRUE(no_temporaries(pc.path()));
    EXPECT_LT(result.out.size(), 100000u);  // nothing grows without bound
    if (::testing::Test::HasFailure()) {
        std::cout << result.out.substr(0, 3000) << "\n";
    }
    remove_tree(folder);
}

// One test for every kind, so that they share one double and ncpd.
TEST(NcpdFaults, HostileRepliesAreRefusedSkippedOrCutNeverFollowed) {
    const hostile_case kinds[] = {
        {"dir-overlong-name", "dir\n", {"Bad RFSV response"}, {}, "pc's earlier"},
        {"dir-bad-length", "dir\n", {"Bad RFSV response"}, {}, "pc's earlier"},
        {"dir-slash-name", "dir\nmget *\n", {"note.txt", "x\\x1by", "tab\\x09here"}, {"c/d", "a\\b "},
         "pc's earlier"},
        {"read-overlong", "get note.txt\n", {"Unable to read file"}, {"Bad RFSV response"}, "pc's earlier"},
        {"file-grows", "get note.txt\n", {"note.txt done"}, {}, "the handheld's note"},
        {"machine-short", "psion\n", {"Unexpected end of buffer"}, {"MachineType"}, "pc's earlier"},
        {"huge-listing", "dir\n", {"No enough memory"}, {}, "pc's earlier"},
        {"bad-status", "dir\n", {"Bad RFSV response"}, {}, "pc's earlier"},
        {"owner-long", "owner\n", {}, {}, "pc's earlier"},
    };
    for (const hostile_case &kind : kinds) {
        run_hostile_case(kind);
    }
}

// The processes whose command line names the path.
int processes_naming(const std::string &path) {
    int found = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = proc == nullptr ? nullptr : readdir(proc)) {
        // A process may end between the listing and the read: its read then
        // fails (ESRCH), and it names nothing.
        std::string line;
        int fd = open((std::string("/proc/") + entry->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char block[4096];
            ssize_t got;
            while ((got = read(fd, block, sizeof block)) > 0) {
                line.append(block, static_cast<size_t>(got));
            }
            close(fd);
        }
        found += line.find(path + '\0') != std::string::npos && line.find("ncpd") != std::string::npos;
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

TEST(NcpdFaults, OnASerialDeviceTavrixStartsItsOwnNcpdAndEndsIt) {
    own_double own("series5", false);
    ASSERT_NE(own.link, nullptr) << own.why;
    write_file(own.root + "/C/own.txt", "own");
    temporary_directory pc;
    std::string wrapper = ncpd_wrapper(pc.path(), own.link);
    std::string device = handheld_link_pty(own.link);
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"dir"}, {"-a", "dir"}}) {
        SCOPED_TRACE(arguments.size() == 1 ? "fixed speed" : "autobaud");
        program_result result = run_program(
            {.path = TAVRIX_PATH, .arguments = arguments,
             .env = env_for(device, {"TAVNCPD=" + wrapper, "TAVBAUD=115200"}), .cwd = pc.path(),
             .timeout_ms = 60000});
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_THAT(result.out, HasSubstr("own.txt"));
        EXPECT_EQ(processes_naming(device), 0);  // ended with tavrix
    }
}

// SIGTERM runs the termination handler, which ends ncpd; SIGKILL runs
// nothing of ours, and ncpd still gets its SIGTERM as our process ends.
TEST(NcpdFaults, ASignalEndsTavrixAndItsOwnNcpd) {
    own_double own("series5", false);
    ASSERT_NE(own.link, nullptr) << own.why;
    temporary_directory pc;
    std::string wrapper = ncpd_wrapper(pc.path(), own.link);
    std::string device = handheld_link_pty(own.link);
    for (int signal_number : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        pty_session *session =
            start_pty_session(TAVRIX_PATH, {}, env_for(device, {"TAVNCPD=" + wrapper}), pc.path());
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(wait_for_output(session, PROMPT, SESSION_MS));
        EXPECT_EQ(processes_naming(device), 1);
        send_signal(session, signal_number);
        EXPECT_TRUE(wait_for_exit(session, SESSION_MS));
        free_pty_session(session);
        // Bounded: the ncpd ends as tavrix ends.
        for (int attempt = 0; attempt < 100 && processes_naming(device) != 0; attempt++) {
            usleep(50000);
        }
        EXPECT_EQ(processes_naming(device), 0);
    }
}

TEST(NcpdFaults, ASeriesThreeIsRefusedWithAClearLine) {
    own_double own("sibo");
    ASSERT_NE(own.link, nullptr) << own.why;
    program_result result = run_program({.path = TAVRIX_PATH, .arguments = {"dir"}, .env = env_for(own.port()),
                                         .timeout_ms = 60000});
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 11);
    EXPECT_THAT(result.out, HasSubstr("is a Series 3 (port \"" + own.port() +
                                      "\", backend ncpd): only a Series 5 is served through ncpd for now"));
}

}  // namespace
