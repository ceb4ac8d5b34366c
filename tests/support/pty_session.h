// Running a program as a user meets it at a terminal: under a
// pseudo-terminal, with keys sent to it and its screen output read back,
// every wait bounded. (Runs without a terminal: run_program.h.)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

struct pty_session {
    pid_t pid = -1;
    int master = -1;
    std::string output;     // everything the program wrote to the terminal so far
    bool exited = false;
    int wait_status = 0;    // as waitpid gives it, once exited
};

// Starts path with the arguments (not counting the program name) under a new
// pseudo-terminal. env entries "NAME=VALUE" are added to (or replace in) the
// environment; "NAME=" alone removes NAME. cwd, when not empty, is the
// working directory. None when the program could not be started.
pty_session *start_pty_session(const std::string &path, const std::vector<std::string> &arguments,
                               const std::vector<std::string> &env = {}, const std::string &cwd = "");
// Runs routine in a child process under a new pseudo-terminal (for code
// that needs a terminal, such as key decoding); its result is the child's
// exit status.
pty_session *start_pty_routine(int (*routine)(void));
// Writes the bytes as typed keys; false when they could not be written.
bool send_keys(pty_session *session, const std::string &keys);
// Reads output until text appears after position from (default: anywhere);
// a failure, which shows the output read, when timeout_ms passed or the
// program ended without it.
::testing::AssertionResult wait_for_output(pty_session *session, const std::string &text, int timeout_ms, size_t from = 0);
// Reads whatever output arrives for up to timeout_ms (or until the end).
void drain_output(pty_session *session, int timeout_ms);
// Waits for the program's end, reading its output meanwhile; a failure,
// which shows the output, when timeout_ms passed (the program is then killed).
::testing::AssertionResult wait_for_exit(pty_session *session, int timeout_ms);
// The exit status (0..255), or 128 + signal for a program ended by a signal.
int exit_code(const pty_session *session);
void send_signal(pty_session *session, int signal_number);
// Kills the program when still running and releases the session.
void free_pty_session(pty_session *session);

// The output without terminal control sequences (title, cursor queries and moves).
std::string strip_terminal_controls(const std::string &output);
