// The console's end-to-end cases that hold for every backend, run once on
// the emulated handheld in a folder and once on the test double of a Series
// 5 behind the real ncpd: the double and its ncpd are shared by all tests of
// the program (started at the first use). Each case works in a folder of its
// own on drive C, made fresh on either backend, and in a fresh PC folder.
#pragma once

#include <string>
#include <vector>

#include "handheld_link.h"
#include "run_program.h"

// The info file of the handheld on both backends.
extern const char BOTH_BACKENDS_INFO[];

enum backend_kind { BACKEND_EMULATED, BACKEND_NCPD };

// A handheld on one backend: its root folder (on disk, as the double or the
// emulation serves it) and the port name that reaches it.
struct backend_handheld {
    backend_kind kind;
    std::string root;
    std::string port;
    handheld_link *link = nullptr;  // the double, for the ncpd backend
};

// The shared double and ncpd (started at the first call); nullptr with the
// reason in *why when it did not start.
handheld_link *shared_double(std::string *why);
const std::string &shared_double_root();
// A handheld on the backend: for the emulated one a fresh root (removed by
// release_backend_handheld), for ncpd the shared double.
backend_handheld make_backend_handheld(backend_kind kind, std::string *why);
void release_backend_handheld(backend_handheld *handheld);

// The environment for tavrix on the handheld, with extra entries last.
std::vector<std::string> backend_env(const backend_handheld &handheld, const std::vector<std::string> &extra = {});
// A wrapper script that runs the real ncpd with the double's modem shim
// preloaded (and the down file of link), for a tavrix that starts ncpd
// itself: its path, in folder.
std::string ncpd_wrapper(const std::string &folder, const handheld_link *link);
