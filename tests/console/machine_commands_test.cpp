// Machine and process commands against the emulated handheld: ps, kill,
// owner, psion, run and synct, with RPC support switched off, with handheld
// errors and injected faults, and with handheld texts that grow when they are
// converted for the PC.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "command_handlers.h"
#include "machine_commands.h"
#include "tavrix_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 1000000000 seconds since 1970: Sun Sep  9 01:46:40 2001 UTC.
const char DESCRIBED_HANDHELD[] =
    "machine_type = 32\n"
    "machine_name = Tester\n"
    "version = 2\nbuild = 345\n"
    "unique_id = 1 2345\n"
    "language = 1\n"
    "owner = Ann Example\nowner = 1 High Street\n"
    "process = Word$42 C:\\Documents\\Letter\n"
    "process = Sys$Shell$3\n"
    "process = Plain\n"
    "clock = 1000000000\n";

// Its SetUp does nothing, so each test must call make_handheld before it uses the handheld. That
// lets the test choose extra info lines before TavrixTest::SetUp builds from handheld_info().
// Tests that loop call TearDown after each case so that the next make_handheld starts again.
class MachineCommands : public TavrixTest {
protected:
    // The extra lines follow the fixed description. Repeated keys such as process or owner
    // therefore add entries after the described ones.
    std::string handheld_info() const override { return DESCRIBED_HANDHELD + extra_info; }
    void SetUp() override {}
    // Makes the handheld, with lines added to its info file.
    void make_handheld(const std::string &info = "") {
        extra_info = info;
        TavrixTest::SetUp();
    }
    // The time the last psion command showed (its Date/Time line, taken as UTC), or -1.
    static time_t shown_time(const std::string &output) {
        // rfind picks the last Date/Time line, so after "synct\npsion" it reads the one psion
        // printed. The 14 skipped characters are the length of "Date/Time   : ".
        size_t at = output.rfind("Date/Time   : ");
        if (at == std::string::npos)
            return -1;
        tm calendar{};
        // The format matches a line such as "Sun Sep  9 01:46:40 2001". timegm reads the result as
        // UTC, matching the TZ=UTC the sessions run with.
        if (strptime(output.c_str() + at + 14, "%a %b %d %H:%M:%S %Y", &calendar) == nullptr)
            return -1;
        return timegm(&calendar);
    }
    std::string extra_info;
};

std::string process_line(const char *name, const char *arguments) {
    char line[128];
    // ps pads the name to 30 columns and the arguments to 40. An empty argument text therefore
    // still gives 40 blanks before the line end.
    snprintf(line, sizeof line, "%-30s -> %-40s\n", name, arguments);
    return line;
}


TEST_F(MachineCommands, PsListsEveryProcessWithItsArguments) {
    make_handheld();
    program_result result = session("ps\n");
    EXPECT_THAT(result.out, HasSubstr("Total running processes 3\n\n" + process_line("Word$42", "C:\\Documents\\Letter") +
                              process_line("Sys$Shell$3", "") + process_line("Plain", "")))
        << result.out;
}

TEST_F(MachineCommands, PsTakesTheDriveFromItsArgumentElseFromTheCurrentDirectory) {
    make_handheld();
    remove_tree(root + "/C");  // drive C no longer answers
    // ps without a letter uses the current directory's drive. The first ps and the last "ps c" hit
    // the removed C, while "ps d" and the ps after "cd d:" reach D, giving two failures and two
    // listings.
    program_result result = session("ps\nps d\ncd d:\nps\nps c\n");
    EXPECT_EQ(count_of(result.out, "Total running processes 3"), 2u);
    // The first and the last list drive C, which is not ready.
    EXPECT_EQ(count_of(result.out, "Program error \"Psion returns error\".\nPsion error   \"Not ready\"."), 2u);
    // The first failure comes before the first listing, so the output keeps the order of the
    // commands.
    EXPECT_LT(result.out.find("Not ready"), result.out.find("Total running processes"));
    // The error text on stderr is followed by the command's name.
    EXPECT_EQ(count_of(result.err, "Not ready ps\n"), 2u);
}

TEST_F(MachineCommands, KillFindsTheProcessByTheNumberBehindTheLastDollar) {
    struct kill_case {
        const char *command;
        const char *shown;      // the line or lines kill prints
        int left;               // processes that ps lists afterwards
    };
    const kill_case cases[] = {
        {"kill 42", "Killing pid 42 Word$42\nProcess killed successfully pid 42 Word$42\n", 2},
        {"kill c 42", "Killing pid 42 Word$42\nProcess killed successfully pid 42 Word$42\n", 2},
        {"kill 3", "Killing pid 3 Sys$Shell$3\nProcess killed successfully pid 3 Sys$Shell$3\n", 2},
        {"kill 7", "No such process's pid 7\n", 3},
        {"kill 0", "No such process's pid 0\n", 3},  // a name without "$" never matches
        {"kill d 99999999999999999999", "No such process's pid 2147483647\n", 3},
        {"kill", "", 3},
    };
    // The expected counts of 2 or 3 mean that every session starts from the three described
    // processes.
    make_handheld();
    for (const kill_case &c : cases) {
        program_result result = session(std::string(c.command) + "\nps\n");
        std::string after_command = std::string(c.command) + "\n";
        size_t at = result.out.find(after_command);
        ASSERT_NE(at, std::string::npos) << c.command;
        // The command's echo, exactly what kill printed, and then the next prompt: no other line
        // may come between them.
        std::string expected = after_command + c.shown + "PSION::C:\\> ps";
        EXPECT_EQ(result.out.substr(at, expected.size()), expected) << c.command;
        EXPECT_THAT(result.out, HasSubstr("Total running processes " + std::to_string(c.left)))
            << c.command;
        EXPECT_THAT(result.out, Not(HasSubstr("Program error"))) << c.command;
    }
}

TEST_F(MachineCommands, KillTakesTheDriveFromALetterBeforeTheNumber) {
    make_handheld();
    remove_tree(root + "/C");  // the current directory's drive no longer answers
    // "kill d 42" picks drive D by its letter, which still answers while C does not.
    program_result result = session("kill 42\nkill d 42\n");
    EXPECT_THAT(result.out, HasSubstr("kill 42\n\nProgram error \"Psion returns error\".\nPsion error   \"Not ready\"."))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("Process killed successfully pid 42 Word$42\n"));
}

TEST_F(MachineCommands, PsListsAtMost128Processes) {
    std::string processes;
    // Tasks Task$1000 to Task$1129 follow the three described processes. Only 128 entries are
    // kept, so the list ends at Task$1124 (3 + 125). Tasks 1126 and 1127 exist on the handheld but
    // cannot be found.
    for (int i = 0; i < 130; ++i)
        processes += "process = Task$" + std::to_string(1000 + i) + "\n";
    make_handheld(processes);
    program_result result = session("ps\nkill 1126\nkill 1127\n");
    EXPECT_THAT(result.out, HasSubstr("Total running processes 128\n")) << result.out;
    EXPECT_THAT(result.out, HasSubstr(process_line("Task$1124", "")));
    EXPECT_THAT(result.out, Not(HasSubstr("Task$1125")));  // the 129th
    EXPECT_THAT(result.out, HasSubstr("No such process's pid 1126\n"));
    EXPECT_THAT(result.out, HasSubstr("No such process's pid 1127\n"));
}

TEST_F(MachineCommands, AFailedKillClearsItsStatusLineAndShowsTheProcessName) {
    make_handheld();
    // The injected failure makes link_kill_process fail with the handheld's "File in use". echo
    // shows that the loop goes on.
    program_result result = session("kill 42\necho after\n", {"TAVLNK_FAULTS=link_kill_process=20/-14"});
    EXPECT_THAT(result.out, HasSubstr("Killing pid 42 Word$42\n\nProgram error \"Psion returns error\".\nPsion error   \"File in use\"."))
        << result.out;
    EXPECT_THAT(result.err, HasSubstr("File in use Word$42\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Process killed successfully")));
    EXPECT_THAT(result.out, HasSubstr("after\n"));
}

TEST_F(MachineCommands, OwnerEndsEachLineWithALineFeedAndACarriageReturn) {
    make_handheld();
    program_result result = session("owner\n");
    EXPECT_THAT(result.out, HasSubstr("owner\nAnn Example\n1 High Street\nPSION::"))
        << result.out;
}

// A Cyrillic letter takes one byte in the handheld's code page and two in UTF-8.
std::string cyrillic(size_t letters) {
    std::string text;
    for (size_t i = 0; i < letters; ++i)
        text += "\xd0\x96";  // Zhe
    return text;
}

TEST_F(MachineCommands, HandheldTextsThatGrowWhenConvertedAreCutInsideTheirBuffers) {
    // 200 letters fill 200 bytes on the handheld and would need 400 on the PC.
    make_handheld("owner = " + cyrillic(200) + "\nprocess = " + cyrillic(200) + "$5 " + cyrillic(200) + "\n");
    // TAVCP sets the handheld's code page to 1251 and LC_ALL makes the PC side UTF-8, so each
    // letter grows from one byte to two when converted.
    program_result result = session("owner\nps\nkill 5\n", {"TAVCP=IBM-1251", "LC_ALL=C.UTF-8"});
    // The owner text's 264 bytes hold its first two lines (26 bytes), 118
    // letters and the zero; a process name's and its arguments' 255 bytes
    // hold 127 letters.
    EXPECT_THAT(result.out, HasSubstr("1 High Street\n" + cyrillic(118) + "\nPSION::")) << result.out;
    // No run of 128 letters appears anywhere, so the name and the arguments are both cut.
    EXPECT_THAT(result.out, Not(HasSubstr(cyrillic(128))));
    EXPECT_THAT(result.out, HasSubstr("\n" + cyrillic(127) + " -> " + cyrillic(127) + "\n"));
    // Its number was cut off with the end of its name.
    EXPECT_THAT(result.out, HasSubstr("No such process's pid 5\n"));
}

TEST_F(MachineCommands, KillSendsTheNameInTheHandheldsOwnCodePage) {
    // With the three described processes this handheld lists four, so three are left once kill
    // succeeds.
    make_handheld("process = " + cyrillic(3) + "$8 x\n");
    program_result result = session("kill 8\nps\n", {"TAVCP=IBM-1251", "LC_ALL=C.UTF-8"});
    EXPECT_THAT(result.out, HasSubstr("Process killed successfully pid 8 " + cyrillic(3) + "$8\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("Total running processes 3"));
}

TEST_F(MachineCommands, PsionShowsTypeNameIdVersionClockAndLanguage) {
    make_handheld();
    program_result result = session("psion\n", {"TZ=UTC"});
    // Type 32 shows as "Psion Series 5" with the machine name in parentheses. unique_id "1 2345"
    // shows as 12345 and language 1 as English. The time is matched only up to the tens of
    // seconds.
    EXPECT_THAT(result.out, HasSubstr("MachineType : Psion Series 5 (Tester)\n"
                              "UID         : 12345 (v2 build 345)\n"
                              "Date/Time   : Sun Sep  9 01:46:4"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr(" 2001\nLanguage    : English\n"));
}

TEST_F(MachineCommands, PsionTakesTheCyrillicShiftOffAndAddsTheTimeZoneOffset) {
    struct clock_case {
        const char *code_page;
        const char *tz_offset;
        const char *shown;
    };
    // An IBM-1251 page, in either case of letters, shows the clock 7200 s earlier, and tz_offset
    // is added to that: 1251 with 3600 gives 01:46 - 2 h + 1 h = 00:46. IBM-866 gets no shift, so
    // -18000 gives 20:46 on the day before.
    const clock_case cases[] = {
        {"IBM-1252", "0", "Sun Sep  9 01:46:4"},
        {"ibm-1251", "0", "Sat Sep  8 23:46:4"},
        {"IBM-1251", "3600", "Sun Sep  9 00:46:4"},
        {"IBM-866", "-18000", "Sat Sep  8 20:46:4"},
    };
    for (const clock_case &c : cases) {
        make_handheld(std::string("tz_offset = ") + c.tz_offset + "\n");
        program_result result = session("psion\n", {"TZ=UTC", std::string("TAVCP=") + c.code_page});
        EXPECT_THAT(result.out, HasSubstr(std::string("Date/Time   : ") + c.shown))
            << c.code_page << " " << c.tz_offset << "\n"
            << result.out;
        // Ends this case's handheld and session state so that the next make_handheld builds from
        // scratch.
        TearDown();
    }
}

TEST_F(MachineCommands, AClockThatCannotBeConvertedShowsThePcTimeWithoutOffset) {
    // A clock of 0 cannot be converted, so psion shows the PC's current time. The -36000 offset is
    // not added, so the shown time must lie between before and after.
    make_handheld("clock = 0\ntz_offset = -36000\n");
    time_t before = time(nullptr);
    program_result result = session("psion\n", {"TZ=UTC"});
    time_t shown = shown_time(result.out);
    EXPECT_GE(shown, before) << result.out;
    EXPECT_LE(shown, time(nullptr));
}

TEST_F(MachineCommands, SynctSetsThePcTimeWithTheOffsetAndPsionReadsItBack) {
    // psion adds tz_offset to what synct set, tz_offset and the shift added:
    // the shift cancels, the offset counts twice.
    struct synct_case {
        const char *code_page;
        const char *tz_offset;
        long shown_offset;
    };
    // Worked case: with ibm-1251 and 600, synct sets now + 600 + 7200, and psion adds 600 and
    // takes 7200 off, giving now + 1200.
    const synct_case cases[] = {
        {"IBM-1252", "-18000", -36000},
        {"IBM-1251", "0", 0},
        {"ibm-1251", "600", 1200},
    };
    for (const synct_case &c : cases) {
        make_handheld(std::string("tz_offset = ") + c.tz_offset + "\n");
        time_t before = time(nullptr);
        program_result result = session("synct\npsion\n", {"TZ=UTC", std::string("TAVCP=") + c.code_page});
        time_t after = time(nullptr);
        EXPECT_THAT(result.out, HasSubstr("synct\nWell done.\n")) << result.out;
        time_t shown = shown_time(result.out);
        EXPECT_GE(shown, before + c.shown_offset) << c.code_page << " " << c.tz_offset;
        EXPECT_LE(shown, after + c.shown_offset) << c.code_page << " " << c.tz_offset;
        TearDown();
    }
}

TEST_F(MachineCommands, RunStartsTheProgramWithItsArgumentText) {
    make_handheld();
    write_file(drive_path("System/Apps/Game.app"), "program");
    // The quoted "level 2" reaches the program as one argument text and "ignored" is dropped. run
    // with no arguments prints two blanks before "started". The new processes are numbered 100 and
    // 101.
    program_result result = session("run c:\\system\\apps\\game.app \"level 2\" ignored\nrun C:\\System\\Apps\\Game.app\nps\n");
    EXPECT_THAT(result.out, HasSubstr("c:\\system\\apps\\game.app level 2 started\n")) << result.out;
    EXPECT_THAT(result.out, HasSubstr("C:\\System\\Apps\\Game.app  started\n"));
    EXPECT_THAT(result.out, HasSubstr(process_line("Game$100", "level 2") + process_line("Game$101", "")));
}

TEST_F(MachineCommands, RunRefusesAMissingProgramAndANameTooLongAndGoesOn) {
    make_handheld();
    program_result result = session("run c:\\nothing.app\necho after\n");
    EXPECT_THAT(result.out, HasSubstr("Program error \"Psion returns error\".\nPsion error   \"File not found\"."))
        << result.out;
    EXPECT_THAT(result.err, HasSubstr("File not found c:\\nothing.app\n"));
    EXPECT_THAT(result.out, Not(HasSubstr(" started\n")));
    EXPECT_THAT(result.out, HasSubstr("after\n"));
    // Only the program's command line carries words longer than a handheld
    // path: a program name or an argument text of 300 characters is refused.
    std::string long_name = "C:\\" + std::string(300, 'P');
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"run", long_name, "x"}, std::vector<std::string>{"run", "C:\\A.APP", long_name}}) {
        // The words are given on the command line, not in a session. Each is refused with error
        // 206, the long word is echoed on stderr, and the exit code stays 0.
        result = run(words);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_THAT(result.out, HasSubstr("Program error \"206\".")) << result.out;
        EXPECT_THAT(result.err, HasSubstr(" " + words[1] + "\n"));
        EXPECT_THAT(result.out, Not(HasSubstr(" started\n")));
    }
}

TEST_F(MachineCommands, WithoutRpcSupportTheMachineCommandsAreSilentAndSucceed) {
    make_handheld();
    write_file(drive_path("Game.app"), "program");
    // -r switches RPC support off. Each machine command then prints nothing but its prompt, and no
    // error is raised.
    program_result result = run({"-r"}, "ps\nkill 42\nowner\npsion\nrun c:\\game.app\nsynct\necho after\n");
    EXPECT_EQ(result.exit_code, 0);
    for (const char *text : {"Total running", "Killing", "No such process", "Ann Example", "MachineType", " started\n",
                             "Well done", "Program error"})
        EXPECT_THAT(result.out, Not(HasSubstr(text))) << text;
    EXPECT_THAT(result.out, HasSubstr("PSION::C:\\> kill 42\nPSION::C:\\> owner\nPSION::C:\\> psion\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("after\n"));
}

TEST_F(MachineCommands, HandheldErrorsAndInjectedFaultsAreShownOnceAndTheLoopGoesOn) {
    struct fault_case {
        const char *command;
        const char *fault;
        const char *shown;
        bool goes_on;
    };
    // link_get_process_list=4 breaks the link, which ends the loop before echo runs. The exit code
    // is still 0, as checked below.
    const fault_case cases[] = {
        {"ps", "link_get_process_list=20/-2", "Psion error   \"General failure\".", true},
        {"kill 42", "link_get_process_list=18", "Program error \"Unexpected end of buffer\".", true},
        {"owner", "link_get_owner_info=20/-21", "Psion error   \"Access denied\".", true},
        {"psion", "link_get_machine_info=20/-5", "Psion error   \"Operation does not supported\".", true},
        {"synct", "link_get_machine_info=18", "Program error \"Unexpected end of buffer\".", true},
        {"synct", "link_set_clock=20/-6", "Psion error   \"Invalid argument\".", true},
        {"run c:\\x.app", "link_run_program=20/-14", "Psion error   \"File in use\".", true},
        // A broken link ends the loop, as any fatal result does.
        {"ps", "link_get_process_list=4", "Program error \"I/O timeout. Check, is Psion on ?\".", false},
    };
    make_handheld();
    for (const fault_case &c : cases) {
        program_result result = session(std::string(c.command) + "\necho after\n",
                                        {std::string("TAVLNK_FAULTS=") + c.fault});
        EXPECT_EQ(count_of(result.out, c.shown), 1u) << c.fault << "\n" << result.out;
        EXPECT_EQ(count_of(result.out, "Program error"), 1u) << c.fault;
        EXPECT_EQ(result.out.find("after\n") != std::string::npos, c.goes_on) << c.fault;
        EXPECT_EQ(result.exit_code, 0) << c.fault;
    }
}

// synct itself, against a handheld opened in this process, so that the clock
// it set can be read back without psion's own arithmetic.
TEST(SynctClock, SetsThePcTimePlusTimeZoneOffsetAndCyrillicShift) {
    struct synct_case {
        const char *code_page;
        const char *tz_offset;
        long set_offset;
    };
    // The set offset is tz_offset plus 7200 for an IBM-1251 page: -18000 + 7200 = -10800.
    const synct_case cases[] = {
        {"IBM-1252", "-18000", -18000},
        {"ibm-1251", "0", 7200},
        {"IBM-1251", "-18000", -10800},
        {"IBM-850", "2147483647", 2147483647L},  // the sum is not cut to 32 bits
    };
    // link_psion_code_page is a global buffer that each case overwrites. It is saved here and put
    // back after the loop so that later tests see the original.
    char saved_code_page[sizeof link_psion_code_page];
    memcpy(saved_code_page, link_psion_code_page, sizeof saved_code_page);
    for (const synct_case &c : cases) {
        std::string root = make_temp_handheld(std::string("tz_offset = ") + c.tz_offset + "\n");
        snprintf(link_psion_code_page, sizeof link_psion_code_page, "%s", c.code_page);
        ASSERT_EQ(link_open_port(root.c_str(), 115200), 0);
        ASSERT_EQ(link_start(), 0);
        ASSERT_EQ(link_connect(), 0);
        char word[] = "synct";
        char *words[] = {word};
        time_t before = time(nullptr);
        EXPECT_EQ(handle_synct(1, words), 0) << c.code_page;
        time_t after = time(nullptr);
        machine_info info{};
        ASSERT_EQ(link_get_machine_info(&info), 0);
        // The clock comes as two 32-bit halves of a microsecond count. It is joined in 64 bits and
        // divided down to seconds.
        long long seconds = static_cast<long long>((static_cast<uint64_t>(info.clock_high) << 32 | info.clock_low) /
                                                   1000000u);
        EXPECT_GE(seconds, before + c.set_offset) << c.code_page << " " << c.tz_offset;
        EXPECT_LE(seconds, after + c.set_offset) << c.code_page << " " << c.tz_offset;
        // The link is closed before the handheld's directory is removed, so that the next case can
        // open a new one.
        link_disconnect();
        link_close_port();
        remove_tree(root);
    }
    memcpy(link_psion_code_page, saved_code_page, sizeof saved_code_page);
}

using SiboMachineCommands = SiboTavrixTest;

TEST_F(SiboMachineCommands, SynctRefusesTheSiboFamilyAndLeavesTheClock) {
    // The info file is written directly for the Series 3 family. The clock must still read
    // 1000000000 after synct is refused.
    write_file(root + "/handheld.txt", "family = sibo\nclock = 1000000000\n");
    program_result result = session("synct\npsion\n", {"TZ=UTC"});
    EXPECT_THAT(result.out, HasSubstr("Set time operation isn't implemented for Sibo machine.\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr("MachineType : Psion Series 3x (Emulated Series 3)\n"));
    EXPECT_THAT(result.out, HasSubstr("Date/Time   : Sun Sep  9 01:46:4"));
    EXPECT_THAT(result.out, Not(HasSubstr("Program error")));
}

TEST(MachineTables, MachineTypesAndLanguagesByCode) {
    // Codes 9, 34 and 65535 give the plain "Psion", and 0 gives "Unknown".
    const std::pair<uint16_t, const char *> types[] = {
        {0, "Unknown"}, {4, "Psion Series 3"}, {8, "Psion Series 3c"}, {9, "Psion"},
        {32, "Psion Series 5"}, {33, "WinC"}, {34, "Psion"}, {65535, "Psion"},
    };
    for (const auto &[code, name] : types)
        EXPECT_STREQ(find_machine_type_name(code), name) << code;
    const std::pair<int32_t, const char *> languages[] = {
        {0, "Test"}, {1, "English"}, {24, "International French"}, {28, "Slovenian"},
        {29, "Unknown"}, {-1, "Unknown"}, {INT32_MIN, "Unknown"}, {1000, "Unknown"},
    };
    for (const auto &[language, name] : languages)
        EXPECT_STREQ(find_language_name(language), name) << language;
}

TEST(MachineTables, FindProcessReadsTheDigitsBehindTheLastDollar) {
    process_entry list[4] = {};
    // "Plain42" has no "$", so 42 matches only Word$42, at index 2.
    snprintf(list[0].name, sizeof list[0].name, "Plain42");
    snprintf(list[1].name, sizeof list[1].name, "Sys$Shell$3");
    snprintf(list[2].name, sizeof list[2].name, "Word$42");
    // A name that fills its field with no zero in it is still read within the field.
    memset(list[3].name, 'n', sizeof list[3].name);
    // The name's last three bytes are "$77" and no zero follows. Read within the field, the last
    // byte is treated as the end, so the number is 7.
    list[3].name[sizeof list[3].name - 3] = '$';
    list[3].name[sizeof list[3].name - 2] = '7';
    list[3].name[sizeof list[3].name - 1] = '7';
    EXPECT_EQ(find_process(42, list, 4), 2);
    EXPECT_EQ(find_process(3, list, 4), 1);
    EXPECT_EQ(find_process(5, list, 4), -1);
    EXPECT_EQ(find_process(7, list, 4), 3);  // the last byte gives way to the zero
    // With a count of 0 nothing is searched and the answer is -1.
    EXPECT_EQ(find_process(42, list, 0), -1);
}

}  // namespace
