// The bounds of Sheet conversions through the real tavdoc: the peak memory
// of every Sheet type for the far corner of the grid and a large account
// sheet within 2 x the file + 16 MB, and for the hostile shapes of the kit
// (cells out of order or on one place, a grid full of blank cells, formulas
// thousands deep, many variables, many cells of one long formula) within
// 64 x the file + 16 MB. The files come from tavkit, and the converter is
// started and measured by /usr/bin/time: a child's peak counts its parent's
// memory up to the start of the program, and the test program's is large.
// Time is no test's matter: sheet_bench measures instructions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

#include "run_program.h"
#include "temp_files.h"

namespace {

struct bounded_file {
    const char *name;
    long factor;  // the bound is factor x the file + 16 MB
};

// The files that "tavkit large-sheets" and "tavkit hostile-sheets" write.
struct sheet_group {
    const char *command;
    std::vector<bounded_file> files;
};

const sheet_group large_sheets = {"large-sheets",
                                  {{"far-corner.shd", 2}, {"account-sheet.shd", 2}}};
const sheet_group hostile_sheets = {"hostile-sheets",
                                    {{"reversed-cells.shd", 64},
                                     {"one-place.shd", 64},
                                     {"full-of-blanks.shd", 64},
                                     {"deep-formulas.shd", 64},
                                     {"many-variables.shd", 64},
                                     {"long-formula-in-many-cells.shd", 64}}};

long file_size(const std::string &path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

}  // namespace

// One group of files and one type a test, so that each stays short.
class SheetBounds
    : public ::testing::TestWithParam<std::tuple<const sheet_group *, const char *>> {};

TEST_P(SheetBounds, EveryShapeConvertsWithinItsBound) {
    const sheet_group &group = *std::get<0>(GetParam());
    const char *type = std::get<1>(GetParam());
    temporary_directory directory;
    program_result kit =
        run_program({.path = TAVKIT_PATH, .arguments = {group.command, directory.path()}});
    ASSERT_EQ(kit.exit_code, 0) << kit.err;
    for (const bounded_file &file : group.files) {
        const std::string path = directory.file(file.name);
        const long size = file_size(path);
        ASSERT_GT(size, 0) << file.name;
        program_result r = run_program(
            {.path = "/usr/bin/time",
             .arguments = {"-f", "peak %M", TAVDOC_PATH, "-T", type, "-o", "/dev/null", path}});
        EXPECT_EQ(r.exit_code, 0) << file.name << " " << type << ": " << r.err;
        const size_t at = r.err.rfind("peak ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const long peak_kilobytes = std::stol(r.err.substr(at + 5));
        const long bound_kilobytes = (file.factor * size + (16 << 20)) / 1024;
        if (peak_is_measured()) {
            EXPECT_LE(peak_kilobytes, bound_kilobytes) << file.name << " " << type;
        }
        RecordProperty(file.name, std::to_string(peak_kilobytes) + " KB of " +
                                      std::to_string(bound_kilobytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, SheetBounds,
    ::testing::Combine(::testing::Values(&large_sheets, &hostile_sheets),
                       ::testing::Values("CSV", "HTML3", "HTML4")),
    [](const ::testing::TestParamInfo<SheetBounds::ParamType> &test) {
        const sheet_group *group = std::get<0>(test.param);
        return std::string(group == &large_sheets ? "Large" : "Hostile") + std::get<1>(test.param);
    });
