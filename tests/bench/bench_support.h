// What the benchmarks share: running a program to its end (standard output
// to /dev/null) and measuring its wall time, processor time and peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

struct measurement {
    double seconds;
    double peak_megabytes;  // the child's maximum resident set
    int status;             // exit status, -1 when it did not exit
    double cpu_seconds = 0;  // the child's user and system time, steadier than the wall
                             // time on a busy machine
};

inline measurement run_measured(const std::vector<std::string> &arguments) {
    fflush(stdout);  // the child must not write out the parent's buffered lines
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv;
        for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        int null_output = open("/dev/null", O_WRONLY);
        if (null_output < 0 || dup2(null_output, STDOUT_FILENO) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}
