// What the program runs of the test support share: the child's environment
// with the test's changes applied, the start of the program in the child,
// and the exit code read from a wait status.
#pragma once

#include <string>
#include <vector>

// Our environment with the changes applied: "NAME=VALUE" adds or replaces,
// "NAME=" alone removes NAME. Built before the fork, so that the child
// allocates nothing.
std::vector<std::string> child_environment(const std::vector<std::string> &changes);
// In the child: changes to cwd (when not empty), restores the default
// SIGPIPE disposition a shell would give and executes path; never returns.
[[noreturn]] void exec_child(const std::string &path, const std::vector<std::string> &arguments,
                             const std::vector<std::string> &environment, const std::string &cwd);
// The exit status (0..255), or 128 + signal for a program ended by a signal.
int code_of(int wait_status);
