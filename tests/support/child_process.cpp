// Starting a test's child program: its environment, its working directory
// and signal dispositions, and reading its exit code.
#include "child_process.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> child_environment(const std::vector<std::string> &changes) {
    std::vector<std::string> result;
    // The list starts as a copy of this process's whole environment.
    for (char **at = environ; *at != nullptr; at++) {
        result.emplace_back(*at);
    }
    for (const std::string &change : changes) {
        // A change with no '=' leaves equals at npos, so the whole string is taken as the name;
        // that name is removed and nothing is added.
        size_t equals = change.find('=');
        std::string name = change.substr(0, equals);
        for (size_t index = 0; index < result.size();) {
            // The name is compared together with its '=', so "PATH" matches "PATH=/bin" but not
            // "PATHEXT=x".
            if (result[index].compare(0, name.size() + 1, name + "=") == 0) {
                // The index stays put after an erase, so every entry with that name is removed,
                // not only the first.
                result.erase(result.begin() + static_cast<long>(index));
            } else {
                index++;
            }
        }
        // Only a value of at least one character is added: "TAVBAUD=9600" replaces, while
        // "TAVBAUD=" just removes.
        if (equals != std::string::npos && equals + 1 < change.size()) {
            result.push_back(change);
        }
    }
    return result;
}

void exec_child(const std::string &path, const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment, const std::string &cwd) {
    // If the directory change fails, the child exits with 126 before exec.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    // The program starts with the signal dispositions a shell gives it, not
    // with whatever this test process ignores.
    signal(SIGPIPE, SIG_DFL);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment) {
        envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; the child ends with 127.
    _exit(127);
}

int code_of(int wait_status) {
    if (WIFEXITED(wait_status)) {
        return WEXITSTATUS(wait_status);
    }
    if (WIFSIGNALED(wait_status)) {
        // For example, a child killed by SIGTERM (15) gives 143.
        return 128 + WTERMSIG(wait_status);
    }
    return -1;
}
