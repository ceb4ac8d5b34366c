// The names tavspl is given for its ports and printer (TAVCOM, -c:N, -p:N,
// TAVPTYPE): a name that does not fit is refused as a whole, never cut to a
// prefix that names another folder or device, and every name is shown with
// its control characters escaped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "handheld_root.h"
#include "run_program.h"
#include "spooler_session.h"
#include "tavlnk.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct spooler_guard {
    explicit spooler_guard(spooler_run *r) : run(r) {}
    ~spooler_guard() { free_spooler_run(run); }
    spooler_run *run;
};

// tavspl started in a fresh root and working folder (with LPT1) with TAVCOM
// set to what port_of gives for the root and the extra environment.
spooler_run *start_with_port(std::string (*port_of)(const std::string &root), const std::vector<std::string> &options,
                             const std::vector<std::string> &extra_env = {}) {
    auto *run = new spooler_run{};
    run->root = make_temp_handheld();
    run->work = make_temp_dir("spooler");
    write_file(run->work + "/LPT1", "");
    std::vector<std::string> env = {"TAVCOM=" + port_of(run->root), "LC_ALL=C.UTF-8", "TAVLNK_FAULTS=", "TAVBAUD=",
                                    "TAVCP=", "TAVPTYPE=", "TAVJOBTIMEOUT=", "TAVNCPD=/nonexistent/ncpd"};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    run->session = start_pty_session(TAVSPL_PATH, options, env, run->work);
    return run;
}

const char TOO_LONG[] = "\r\nProgram error \"Filename exced range\".\r\nSYS0206";  // sic: "exced"

struct long_name_case {
    const char *name;
    std::string (*port_of)(const std::string &root);
    std::vector<std::string> options;
};

void PrintTo(const long_name_case &test, std::ostream *out) { *out << test.name; }

class SpoolerLongName : public ::testing::TestWithParam<long_name_case> {};

// Cut short, each name would still open something: the root itself, the
// printer port LPT1. The start is refused with error 206, as tavrix refuses it.
TEST_P(SpoolerLongName, IsRefusedWithError206NotCutToItsPrefix) {
    const long_name_case &test = GetParam();
    spooler_guard guard(start_with_port(test.port_of, test.options));
    ASSERT_TRUE(wait_for_exit(guard.run->session, EXIT_WAIT_MS)) << screen_text(guard.run);
    EXPECT_THAT(screen_text(guard.run), HasSubstr(TOO_LONG)) << screen_text(guard.run);
    EXPECT_THAT(screen_text(guard.run), Not(HasSubstr("spooler interface started")));
    EXPECT_EQ(exit_code(guard.run->session), 206);
    EXPECT_FALSE(file_exists(guard.run->root + "/print"));  // no folder is served
}

std::string root_itself(const std::string &root) { return root; }
// The root's path and "/"s up to the port name's capacity, then more.
std::string root_then_more(const std::string &root) {
    return root + std::string(LINK_PORT_NAME_SIZE - 1 - root.size(), '/') + "other";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerLongName,
    ::testing::Values(
        long_name_case{"tavcom_over_259_characters", root_then_more, {}},
        long_name_case{"printer_port_over_15_characters", root_itself, {"-p:1" + std::string(12, '0')}}),
    [](const ::testing::TestParamInfo<long_name_case> &param) { return std::string(param.param.name); });

TEST(SpoolerPortNames, NamesThatJustFitAreKept) {
    spooler_guard guard(start_with_port(root_itself, {"-p:1" + std::string(11, '0')}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    EXPECT_THAT(screen_text(guard.run), HasSubstr("printer port LPT1" + std::string(11, '0') + ","));
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

// The root reached through a folder whose name holds an escape sequence.
std::string root_through_escape(const std::string &root) {
    std::string odd = root + "/\033]0;owned\007\033[2J";
    mkdir(odd.c_str(), 0755);
    return odd + "/..";
}

TEST(SpoolerPortNames, ThePortAndPrinterNamesAreShownEscaped) {
    spooler_guard guard(start_with_port(root_through_escape, {}, {"TAVPTYPE=ep\033[2Json"}));
    ASSERT_TRUE(wait_for_banner(guard.run)) << screen_text(guard.run);
    std::string output = guard.run->session->output;
    EXPECT_THAT(output, HasSubstr("Printer ep\\x1b[2Json, printer port LPT1,")) << output;
    EXPECT_THAT(output, HasSubstr("Serial port " + guard.run->root + "/\\x1b]0;owned\\x07\\x1b[2J/.., baud "))
        << output;
    EXPECT_THAT(output, Not(HasSubstr("\033[2J")));
    EXPECT_THAT(output, Not(HasSubstr("owned\007")));
    EXPECT_EQ(end_with_alt_x(guard.run), 0);
}

}  // namespace
