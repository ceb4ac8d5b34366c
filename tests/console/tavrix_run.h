// Shared by the console's end-to-end tests: a fresh emulated handheld per
// test and the real tavrix run against it, plainly or under a terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handheld_root.h"
#include "pty_session.h"
#include "run_program.h"

// An ncpd program that is not there: a port name that selects a serial
// device (COMn, a path under /dev) then fails before any device is touched,
// so that no test ever opens a serial port of the machine.
inline constexpr char NO_NCPD[] = "/nonexistent/ncpd";

// The environment that points tavrix at root, with nothing inherited that
// changes its behaviour; extra entries are added last.
inline std::vector<std::string> tavrix_env(const std::string &root, const std::vector<std::string> &extra = {}) {
    std::vector<std::string> env = {"TAVCOM=" + root, "TAVBAUD=", "TAVCP=", "TAVLNK_FAULTS=",
                                    std::string("TAVNCPD=") + NO_NCPD, "TAVNCPD_TIMEOUT=", "TAVNCPD_WAIT="};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

class TavrixTest : public ::testing::Test {
protected:
    void SetUp() override { root = make_temp_handheld(handheld_info()); }
    void TearDown() override { remove_tree(root); }

    // The info file of the handheld; Series 5 unless a test says otherwise.
    virtual std::string handheld_info() const { return ""; }

    program_result run(const std::vector<std::string> &arguments, const std::string &input = "",
                       const std::vector<std::string> &extra_env = {}, const std::string &cwd = "") {
        return run_program({.path = TAVRIX_PATH, .arguments = arguments, .env = tavrix_env(root, extra_env),
                            .input = input, .cwd = cwd, .timeout_ms = 20000});
    }

    // A session piped on standard input.
    program_result session(const std::string &input, const std::vector<std::string> &extra_env = {},
                           const std::string &cwd = "") {
        return run({}, input, extra_env, cwd);
    }

    std::string drive_path(const std::string &relative) const { return root + "/C/" + relative; }

    std::string root;
};

class SiboTavrixTest : public TavrixTest {
protected:
    void SetUp() override {
        TavrixTest::SetUp();
        write_file(root + "/M/.keep", "");
    }
    std::string handheld_info() const override { return "family=sibo\n"; }
};

// Counts the occurrences of text in output.
inline size_t count_of(const std::string &output, const std::string &text) {
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}
