// What the benchmarks share: running a program to its end through the test
// support's run_program (standard output to /dev/null) and taking its wall
// time, processor time, peak memory and page faults, or counting the
// instructions it executes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run_program.h"

struct measurement {
    double seconds;
    double peak_megabytes;  // the child's maximum resident set
    int status;             // exit status, -1 when it did not end in time
    double cpu_seconds = 0;  // the child's user and system time, steadier than the wall
                             // time on a busy machine
    long minor_faults = 0;   // the child's page faults that read nothing from a disk
};

// Writes a whole file; false (reported) when it cannot.
template <typename Bytes>
bool write_bench_file(const std::string &path, const Bytes &data) {
    FILE *out = fopen(path.c_str(), "wb");
    bool ok = out && fwrite(data.data(), 1, data.size(), out) == data.size();
    if (out && fclose(out) != 0) ok = false;
    if (!ok) perror(path.c_str());
    return ok;
}

// The program is arguments[0], run with the rest as its arguments.
inline measurement run_measured(const std::vector<std::string> &arguments) {
    fflush(stdout);  // the child must not write out the parent's buffered lines
    program_result result = run_program({.path = arguments[0],
                                         .arguments = {arguments.begin() + 1, arguments.end()},
                                         .output_path = "/dev/null",
                                         .timeout_ms = 600000});
    return {result.seconds, static_cast<double>(result.peak_kilobytes) / 1024.0,
            result.finished ? result.exit_code : -1, result.cpu_seconds, result.minor_faults};
}

// The instructions that the program executes, counted by valgrind's
// callgrind (which a busy machine does not change); -1 when they cannot be
// counted.
inline double count_instructions(const std::vector<std::string> &arguments) {
    fflush(stdout);
    std::vector<std::string> under{"--tool=callgrind", "--callgrind-out-file=/dev/null"};
    under.insert(under.end(), arguments.begin(), arguments.end());
    program_result result = run_program(
        {.path = "/usr/bin/valgrind", .arguments = under, .output_path = "/dev/null",
         .timeout_ms = 1800000});
    const char *collected = strstr(result.err.c_str(), "Collected : ");
    if (!result.finished || result.exit_code != 0 || !collected) return -1;
    return strtod(collected + strlen("Collected : "), nullptr);
}
