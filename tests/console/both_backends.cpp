// The handhelds of the cases that run on both backends (both_backends.h).
#include "both_backends.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "handheld_root.h"
#include "kept_handheld_link.h"
#include "temp_files.h"

// The same info file makes the emulated root and feeds the double, so both backends report one
// machine. The name, the two owner lines (the second with an é in UTF-8) and the processes are
// what the machine, owner and ps cases look for.
const char BOTH_BACKENDS_INFO[] =
    "machine_name = Test Series 5\n"
    "unique_id = 4660 1450744781\n"
    "tz_offset = 3600\n"
    "owner = Ann Example\n"
    "owner = 1 Caf\xc3\xa9 Road\n"
    "process = Word$42 C:\\Documents\\Letter\n"
    "process = Sheet$7 C:\\Documents\\Sums\n";

// Each call passes the same info text; why may be null when the caller needs no reason.
handheld_link *shared_double(std::string *why) {
    return kept_handheld_link(BOTH_BACKENDS_INFO, why);
}

// The double is asked for first, so its root has been laid out before kept_handheld_root is read;
// a failure's reason is dropped here.
const std::string &shared_double_root() {
    shared_double(nullptr);
    return kept_handheld_root();
}

// An emulated handheld gets a fresh temporary root whose path is also its port name. For ncpd the
// shared double is used and the port is "ncpd:" plus the link's port number, e.g. 7501 gives
// "ncpd:7501". When the double did not start, root stays empty, which run_case asserts on with
// why.
backend_handheld make_backend_handheld(backend_kind kind, std::string *why) {
    backend_handheld handheld{kind, "", "", nullptr};
    if (kind == BACKEND_EMULATED) {
        handheld.root = make_temp_handheld(BOTH_BACKENDS_INFO);
        handheld.port = handheld.root;
        return handheld;
    }
    handheld.link = shared_double(why);
    if (handheld.link != nullptr) {
        handheld.root = shared_double_root();
        handheld.port = "ncpd:" + std::to_string(handheld_link_port(handheld.link));
    }
    return handheld;
}

// Only an emulated root is deleted; the double's root is shared by later cases and stays. Clearing
// root either way makes a second release do nothing.
void release_backend_handheld(backend_handheld *handheld) {
    if (handheld->kind == BACKEND_EMULATED && !handheld->root.empty()) {
        remove_tree(handheld->root);
    }
    handheld->root.clear();
}

namespace {

// Where tavrix keeps what it must remember between sessions (the leftovers
// of copies a link broke): one folder for the test program, never the
// user's own.
struct state_folder {
    std::string path = make_temp_dir("tavrix-state");
    ~state_folder() { remove_tree(path); }
};

}  // namespace

std::vector<std::string> backend_env(const backend_handheld &handheld, const std::vector<std::string> &extra) {
    // Made at the first call and removed by its destructor when the program ends, so every case of
    // the program shares one state folder.
    static state_folder state;
    // TZ=UTC keeps shown times, such as the 03:04:05 of the time cases, independent of the
    // machine's zone.
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state.path, "TAVCOM=" + handheld.port, "TAVBAUD=", "TAVCP=", "TAVLNK_FAULTS=",
                                    "TAVNCPD=/nonexistent/ncpd", "TAVNCPD_TIMEOUT=", "TAVNCPD_WAIT=",
                                    "TZ=UTC", "LC_ALL=C.UTF-8"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The paths go in single quotes so blanks in them survive the shell, and exec hands the shell's
// process over to ncpd; chmod 0755 lets the script be run.
std::string ncpd_wrapper(const std::string &folder, const handheld_link *link) {
    std::string path = folder + "/ncpd-with-shim";
    write_file(path, "#!/bin/sh\n"
                     "LD_PRELOAD='" + handheld_link_shim() + "' PLPSHIM_DOWN_FILE='" + handheld_link_down_file(link) +
                         "' exec /usr/sbin/ncpd \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
}
