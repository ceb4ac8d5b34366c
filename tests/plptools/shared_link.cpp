// The shared double and ncpd of the plptools tests (see shared_link.h).
#include "shared_link.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_files.h"

const char SHARED_HANDHELD_INFO[] =
    "machine_name = Test Series 5\n"
    "unique_id = 0x1234 0x5678abcd\n"
    "tz_offset = 3600\n"
    "owner = Ann Example\n"
    "owner = 1 Caf\xc3\xa9 Road\n"
    "process = Word$42 C:\\Documents\\Letter\n"
    "process = Sheet$7 C:\\Documents\\Sums\n";

namespace {

struct shared_state {
    std::string root;
    handheld_link *link = nullptr;
    std::string why;
    ~shared_state() {
        stop_handheld_link(link);
        if (!root.empty()) {
            remove_tree(root);
        }
    }
};

shared_state &state() {
    static shared_state kept;
    return kept;
}

// Ends the shared link while the tests still run, so that what the end finds counts.
class shared_link_end : public ::testing::Environment {
  public:
    void TearDown() override {
        stop_handheld_link(state().link);
        state().link = nullptr;
    }
};
const ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new shared_link_end);

} // namespace

std::string make_temp_handheld_root() {
    std::string root = make_temp_dir_with_extended_attributes("handheld");
    mkdir((root + "/C").c_str(), 0755);
    mkdir((root + "/D").c_str(), 0755);
    return root;
}

handheld_link *shared_link() {
    shared_state &kept = state();
    if (kept.link == nullptr && kept.why.empty()) {
        kept.root = make_temp_handheld_root();
        write_file(kept.root + "/handheld.txt", SHARED_HANDHELD_INFO);
        handheld_link_options options;
        options.root = kept.root;
        kept.link = start_handheld_link(options, &kept.why);
        if (kept.link == nullptr) {
            ADD_FAILURE() << "the shared handheld link did not start: " << kept.why;
        }
    }
    return kept.link;
}

const std::string &shared_root() {
    shared_link();
    return state().root;
}

program_result run_plpftp(const std::vector<std::string> &commands, const std::string &cwd, handheld_link *link) {
    if (link == nullptr) {
        link = shared_link();
    }
    std::string input;
    for (const std::string &command : commands) {
        input += command + "\n";
    }
    input += "bye\n";
    return run_program({.path = "/usr/bin/plpftp",
                        .arguments = {"-p", std::to_string(handheld_link_port(link))},
                        .env = {"TZ=UTC", "PSI_TZ=3600", "LANG=C", "LC_ALL="},
                        .input = input,
                        .cwd = cwd,
                        .timeout_ms = 60000});
}

std::string command_output(const program_result &result) {
    size_t start = result.out.find("> ");
    return start == std::string::npos ? result.out : result.out.substr(start);
}
