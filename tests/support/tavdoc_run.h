// Test helper for the convert area: runs the real tavdoc with options and
// bytes on standard input (TAVDOC_PATH comes from the build), checking that
// it neither hung nor died of a signal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

inline program_result run_tavdoc(const std::vector<std::string> &options, const std::string &input) {
    program_run run;
    run.arguments = {TAVDOC_PATH};
    run.arguments.insert(run.arguments.end(), options.begin(), options.end());
    run.input = input;
    run.unset_environment = {"POSIXLY_CORRECT"};
    program_result result = run_program(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    return result;
}
