// The time a picture conversion may take, as a user meets it through the
// real tavdoc: it is counted by the work done (the charges, the processor
// time), never by the clock, so a machine whose processors are taken
// several times over by other work converts and refuses what a quiet one
// does; and a run that passes its processor time ends as a refusal that
// leaves nothing under the name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "image_test_support.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

// Processes that keep the processor busy, as many as asked, for as long as
// the record lives: shells that loop without end, started without copying
// the test program (an instrumented one's mappings make each copy slow).
struct busy_machine {
    std::vector<pid_t> loops;
    explicit busy_machine(long count) {
        const char *arguments[] = {"sh", "-c", "while :; do :; done", nullptr};
        for (long i = 0; i < count; i++) {
            pid_t pid = 0;
            if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(arguments),
                            environ) == 0) {
                loops.push_back(pid);
            }
        }
    }
    ~busy_machine() {
        for (pid_t pid : loops) kill(pid, SIGKILL);
        for (pid_t pid : loops) waitpid(pid, nullptr, 0);
    }
    busy_machine(const busy_machine &) = delete;
    busy_machine &operator=(const busy_machine &) = delete;
};

// What a quiet machine gives for a file and type: the status, a text that
// standard error holds (empty: none is written), and for a conversion the
// width and height of every frame.
struct quiet_result {
    const char *file;
    const char *type;
    int status;
    const char *message;
    size_t frames;
    const char *size;
};

}  // namespace

TEST(ImageTime, ABusyMachineConvertsAndRefusesWhatAQuietOneDoes) {
    std::vector<quiet_result> cases = {
        {"icons-1000-16x16-1bit.mbm", "TIFF", 0, "", 1000, "16 16"},
        {"icons-500-32x32-4bit-rle.mbm", "TIFF", 0, "", 500, "32 32"},
        {"blank-1024x1024-8bit-rle.mbm", "PNG", 0, "", 1, "1024 1024"},
        {"drawing-1024x1024-8bit-rle.mbm", "PNG", 0, "", 1, "1024 1024"},
        {"sketch-640x480-8bit.skt", "PNG", 0, "", 1, "640 480"},
        {"large-then-99-tiny.mbm", "TIFF", 0, "", 100, nullptr},
        {"smaller-large-then-99-tiny.mbm", "GIF", 0, "", 100, nullptr},
        {"padding-1m-1000.mbm", "TIFF", 0, "", 1000, "1 1"},
        {"icons-300-16x16-8bit.mbm", "ICO", 1, "Output format `ICO' not permitted", 0, nullptr},
        {"screen-640x240-4bit-rle.mbm", "EPT2", 1, "Pictures too large for the size of the file", 0,
         nullptr},
        {"repeated-30000.mbm", "TIFF", 1, "Pictures too large for the size of the file", 0, nullptr},
        {"overlapping-20000.mbm", "GIF", 1, "Corrupted picture data!", 0, nullptr},
    };
    if (peak_is_measured()) {
        cases.push_back({"icons-1000-16x16-1bit.mbm", "GIF", 0, "", 1000, "16 16"});
    } else {
        // In an instrumented build each of these conversions takes the
        // sanitizer's allocator up to two seconds of processor time, which
        // the busy processes stretch many times over on the clock. What the
        // test shows, that the charges and limits count work and never
        // time, is the converter's own and the same in both builds, and
        // every one of these conversions runs instrumented in the image
        // type and writer tests: an instrumented build keeps a conversion of
        // one picture and one of many, and the refusals that end before the
        // costly work; the plain build has them all.
        const std::vector<std::string> kept = {"sketch-640x480-8bit.skt", "large-then-99-tiny.mbm",
                                               "icons-300-16x16-8bit.mbm", "screen-640x240-4bit-rle.mbm",
                                               "repeated-30000.mbm"};
        std::erase_if(cases, [&](const quiet_result &c) {
            return std::find(kept.begin(), kept.end(), c.file) == kept.end();
        });
    }
    temporary_directory dir;
    std::vector<conversion> batch;
    std::vector<std::string> outputs;
    for (const quiet_result &c : cases) {
        outputs.push_back(dir.file(std::string(c.file) + "." + c.type));
        batch.push_back({kit_picture_file(c.file), {"-T", c.type, "-o", outputs.back()}});
    }
    std::vector<program_result> results;
    {
        // Four processes that want a processor for every one there is.
        busy_machine busy(4 * sysconf(_SC_NPROCESSORS_ONLN));
        results = convert_files(dir, batch, batch.size());
    }
    // The frames of every output, read back side by side (one after the
    // other, the readings of a thousand frames would wait their turns).
    std::vector<std::future<std::vector<std::string>>> frames;
    for (size_t i = 0; i < cases.size(); i++) {
        std::string output = outputs[i];
        frames.push_back(std::async(std::launch::async, [output, status = cases[i].status] {
            return status == 0 ? identify({output}, "%w %h") : std::vector<std::string>{};
        }));
    }
    for (size_t i = 0; i < cases.size(); i++) {
        const quiet_result &c = cases[i];
        const program_result &r = results[i];
        SCOPED_TRACE(outputs[i]);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        EXPECT_LE(r.cpu_seconds, 30.0);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            std::vector<std::string> sizes = frames[i].get();
            EXPECT_EQ(sizes.size(), c.frames);
            if (c.size != nullptr) {
                EXPECT_EQ(sizes, std::vector<std::string>(c.frames, c.size));
            }
        } else {
            EXPECT_THAT(r.err, HasSubstr(c.message));
            EXPECT_FALSE(std::filesystem::exists(outputs[i]));
        }
    }
}

TEST(ImageTime, ARunPastItsProcessorTimeIsARefusalThatLeavesNoFile) {
    // 300 icons take JBIG some five seconds of processor time; a limit of
    // two seconds (`ulimit -t`, soft and hard alike: the run keeps its own a
    // second below the hard one, where the kernel would end it at once) or
    // of one second (the soft limit alone) ends the run: its line, the
    // refusal's, and nothing under the name.
    temporary_directory dir;
    std::string input = dir.file("icons.mbm");
    write_file(input, as_string(kit::realistic_picture_file("icons-300-16x16-8bit.mbm")));
    for (const char *limit : {"ulimit -t 2", "ulimit -S -t 1"}) {
        SCOPED_TRACE(limit);
        std::string out = dir.file("icons.jbig");
        program_result r = run_program(
            {.path = "/bin/sh",
             .arguments = {"-c", std::string(limit) + " && exec \"$0\" -T JBIG -o \"$1\" \"$2\"",
                           TAVDOC_PATH, out, input},
             .timeout_ms = 120000});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err,
                  "Magick: time limit exceeded (processor time).\n"
                  "Output format `JBIG' not permitted for this file type\n");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out)));
        EXPECT_LT(r.cpu_seconds, 5.0);
    }
}

TEST(ImageTime, TextTypesAreChargedTheLongerTimeOfAColourPicture) {
    // TEXT and TXT write a line for every pixel, which takes them longer for
    // a colour of its own than for a grey: 1024 x 1024 pixels of colour
    // runs took them up to 15 s, so 1024 x 1400 would take some 20 s, past
    // what a conversion may be charged (grey ones are charged less, 13.5 s
    // for 1024 x 1024, and would be let through). They are refused before
    // anything is written.
    temporary_directory dir;
    const std::string input = dir.file("runs.mbm");
    write_file(input, as_string(kit::mbm_file({kit::colour_runs_picture(1024, 1400)})));
    for (const char *type : {"TEXT", "TXT"}) {
        SCOPED_TRACE(type);
        const std::string out = dir.file(std::string("runs.") + type);
        program_result r = run_program(
            {.path = TAVDOC_PATH, .arguments = {"-T", type, "-o", out, input}, .timeout_ms = 120000});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, HasSubstr("Pictures too large for the size of the file\n"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out)));
        EXPECT_LT(r.cpu_seconds, 5.0);
    }
}
