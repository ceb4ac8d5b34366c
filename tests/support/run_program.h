// Running a program as a user meets it without a terminal: chosen arguments,
// environment, working directory and standard input, with its exit code,
// standard output and standard error collected. Every wait is bounded: a
// program that does not end in time is killed. (At a terminal: pty_session.h.)
#pragma once

#include <string>
#include <vector>

// (Every member has an initializer, so that designated initializers may leave
// any of them out.)
struct program_run {
    std::string path{};                    // the program
    std::vector<std::string> arguments{};  // not counting the program name
    std::vector<std::string> env{};        // "NAME=VALUE" added or replacing; "NAME=" removes NAME
    std::string input{};                   // bytes for standard input (a pipe) ...
    std::string input_path{};              // ... or, when set, a file opened as standard input
    std::string output_path{};             // when set, standard output is appended to this file
    std::string cwd{};                     // when set, the working directory
    int timeout_ms = 30000;
};

struct program_result {
    bool finished = false;  // false: it did not end in time and was killed
    int exit_code = -1;     // 0..255, or 128 + signal for a program ended by a signal
    int signal = 0;         // that signal, if any
    std::string out;
    std::string err;
    long peak_kilobytes = 0;  // the program's peak resident memory
    double seconds = 0;       // wall time from its start to its end
    double cpu_seconds = 0;   // its user and system time, steadier than the wall time on a
                              // busy machine
    long minor_faults = 0;    // the page faults it took that read nothing from a disk
};

// For instance run_program({.path = TAVSPL_PATH, .arguments = {"/?"}}).
program_result run_program(const program_run &run);

// Whether the kernel gives large pages to a process that asks for them, so
// that a program's page faults can be held to a few a megabyte.
bool large_pages_offered();

// Whether a program's peak memory says anything of the program itself: the
// shadow memory of an address-sanitized build would swamp it.
constexpr bool peak_is_measured() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
