// Test helper: runs a real program as a user would, with chosen arguments,
// environment additions and standard input, and collects its exit status,
// standard output and standard error. Every wait is bounded: a program that
// does not end in time is killed and reported as timed out.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct program_run {
    std::vector<std::string> arguments;                        // argument 0 is the program path
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::vector<std::string> unset_environment;                // removed (before the additions)
    std::string input;             // bytes for standard input (a pipe) ...
    std::string input_path;        // ... or, when set, a file opened as standard input
    std::string output_path;       // when set, standard output goes to this file (appending)
    int timeout_seconds = 30;
};

struct program_result {
    int status = -1;          // exit status; -1 when killed by a signal
    int signal = 0;           // the signal that ended it, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

program_result run_program(const program_run &run);
