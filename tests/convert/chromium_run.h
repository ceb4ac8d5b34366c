// Debian's headless Chromium as the HTML tests start it: a page's DOM after
// its scripts ran (--dump-dom), with a profile and a home of the caller's
// temporary directory, and nothing that reaches the network.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_program.h"
#include "temp_files.h"

inline constexpr char chromium_path[] = "/usr/bin/chromium";

inline program_result dump_dom_in_chromium(const std::string &page_path,
                                           const temporary_directory &directory) {
    program_result r = run_program(
        {.path = chromium_path,
         .arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--user-data-dir=" + directory.file("profile"),
                       "--dump-dom", "file://" + page_path},
         .env = {"HOME=" + directory.path()},
         .timeout_ms = 90000});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
}
