// tavspl as the print server of a Series 5 through the real ncpd: the test
// double prints a job of two pages with a CP1252 character, and each printer
// type gets its text in reading order, lines ended by CR LF and pages by a
// form feed; GENERAL converts it to the PC's code page, EPSON and PCL copy
// it unchanged. One double and ncpd serve the program's tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "handheld_link.h"
#include "spooler_session.h"
#include "temp_files.h"

using ::testing::HasSubstr;

namespace {

struct shared_printer {
    std::string root;
    handheld_link *link = nullptr;
    std::string why;
    shared_printer() {
        root = make_temp_dir_with_extended_attributes("printer");
        mkdir((root + "/C").c_str(), 0755);
        handheld_link_options options;
        options.root = root;
        link = start_handheld_link(options, &why);
    }
    ~shared_printer() {
        stop_handheld_link(link);
        remove_tree(root);
    }
};

shared_printer &printer() {
    static shared_printer kept;
    return kept;
}

// Ends the double while the tests still run.
class printer_end : public ::testing::Environment {
public:
    void TearDown() override {
        stop_handheld_link(printer().link);
        printer().link = nullptr;
    }
};
const ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new printer_end);

struct printer_case {
    const char *name;
    const char *type;
    const char *job_suffix;  // ".reversed": the handheld draws each page's lines last first
    std::string printed;
};

void PrintTo(const printer_case &test, std::ostream *out) { *out << test.name; }

class SpoolerThroughNcpd : public ::testing::TestWithParam<printer_case> {};

TEST_P(SpoolerThroughNcpd, PrintsTheHandheldsJobPageByPage) {
    const printer_case &test = GetParam();
    ASSERT_NE(printer().link, nullptr) << printer().why;
    std::string port = "TAVCOM=ncpd:" + std::to_string(handheld_link_port(printer().link));
    spooler_run *run = start_spooler({"-j:1", std::string("-t:") + test.type}, {port});
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(wait_for_banner(run)) << screen_text(run);
    std::string job = printer().root + "/print-jobs/" + test.name + test.job_suffix;
    mkdir((printer().root + "/print-jobs").c_str(), 0755);
    // Written beside the jobs' folder and moved in whole: the double takes every file there.
    std::string written = printer().root + "/" + test.name + ".job";
    ASSERT_TRUE(write_file(written, "Caf\xe9 on page one\nits second line\n\nafter a gap\fpage two\n"));
    ASSERT_EQ(rename(written.c_str(), job.c_str()), 0);
    EXPECT_TRUE(wait_for_output(run->session, "End of job #1\r", JOB_WAIT_MS * 2));
    EXPECT_EQ(read_file(run->work + "/LPT1"), test.printed);
    EXPECT_TRUE(file_exists(job + ".done"));
    EXPECT_EQ(end_with_alt_x(run), 0);
    free_spooler_run(run);
}

const std::string PAGES_AFTER_CAFE = " on page one\r\nits second line\r\n\r\nafter a gap\r\n\fpage two\r\n\f";

INSTANTIATE_TEST_SUITE_P(Types, SpoolerThroughNcpd,
                         ::testing::Values(printer_case{"GENERAL", "GENERAL", ".txt", "Caf\xc3\xa9" + PAGES_AFTER_CAFE},
                                           printer_case{"EPSON", "EPSON", ".txt", "Caf\xe9" + PAGES_AFTER_CAFE},
                                           printer_case{"PCL", "PCL", ".txt", "Caf\xe9" + PAGES_AFTER_CAFE},
                                           printer_case{"DrawnLastLineFirst", "GENERAL", ".reversed",
                                                        "Caf\xc3\xa9" + PAGES_AFTER_CAFE}),
                         [](const ::testing::TestParamInfo<printer_case> &param) { return param.param.name; });

}  // namespace
