// The shared double and ncpd of the plptools tests (see shared_link.h).
#include "shared_link.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kept_handheld_link.h"
#include "temp_files.h"

// The double reads these lines as its handheld's information; the owner line is UTF-8, and each
// process line gives the name with its "$" id and then a document.
const char SHARED_HANDHELD_INFO[] =
    "machine_name = Test Series 5\n"
    "unique_id = 0x1234 0x5678abcd\n"
    "tz_offset = 3600\n"
    "owner = Ann Example\n"
    "owner = 1 Caf\xc3\xa9 Road\n"
    "process = Word$42 C:\\Documents\\Letter\n"
    "process = Sheet$7 C:\\Documents\\Sums\n";

handheld_link *shared_link() {
    std::string why;
    handheld_link *link = kept_handheld_link(SHARED_HANDHELD_INFO, &why);
    if (link == nullptr) {
        // The failure is recorded here with its reason, so callers only need to ASSERT that the
        // link is not null.
        ADD_FAILURE() << "the shared handheld link did not start: " << why;
    }
    return link;
}

const std::string &shared_root() {
    // Started first, so the kept root exists before it is returned.
    shared_link();
    return kept_handheld_root();
}

program_result run_plpftp(const std::vector<std::string> &commands, const std::string &cwd, handheld_link *link) {
    if (link == nullptr) {
        link = shared_link();
    }
    std::string input;
    for (const std::string &command : commands) {
        input += command + "\n";
    }
    // "bye" is added after the commands so that plpftp exits instead of waiting for more input.
    input += "bye\n";
    return run_program({.path = "/usr/bin/plpftp",
                        .arguments = {"-p", std::to_string(handheld_link_port(link))},
                        .env = {"TZ=UTC", "PSI_TZ=3600", "LANG=C", "LC_ALL="},
                        .input = input,
                        .cwd = cwd,
                        .timeout_ms = 60000});
}

std::string command_output(const program_result &result) {
    // Output before the first "> " prompt is the greeting; with no prompt at all the whole output
    // is returned.
    size_t start = result.out.find("> ");
    return start == std::string::npos ? result.out : result.out.substr(start);
}
