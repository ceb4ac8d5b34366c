// tavdoc run as a user meets it (TAVDOC_PATH comes from the build): options,
// bytes on standard input and environment changes, checking that it neither
// hung nor died of a signal. POSIXLY_CORRECT is removed unless env sets it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

inline program_result run_tavdoc(const std::vector<std::string> &arguments, const std::string &input = "",
                                 const std::vector<std::string> &env = {}) {
    program_run run{.path = TAVDOC_PATH, .arguments = arguments, .input = input};
    run.env = {"POSIXLY_CORRECT="};
    run.env.insert(run.env.end(), env.begin(), env.end());
    program_result result = run_program(run);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.signal, 0);
    return result;
}
