// Benchmark of tavdoc on Sheet files; not part of the suite. For grids of
// growing size (one cell in the far corner of 16 x 1,024, 64 x 4,096 and
// 256 x 16,384 cells, and account sheets of 1,024, 4,096 and 16,384 rows)
// it converts each to every Sheet type under valgrind's callgrind and
// reports the instructions executed beside the bytes written: time linear
// in what is written shows as the same instructions per byte, once the
// instructions of an empty sheet (the program's start and end) are taken
// off. It also reports each run's peak memory without valgrind against
// 2 x the file + 16 MB.
//
//     scripts/build release sheet_bench && build/release/tests/sheet_bench
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "kit_sheet.h"
#include "temp_files.h"

namespace {

long long file_size(const std::string &path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long long>(s.st_size) : -1;
}

// The instructions that callgrind counted for one run; -1 when it failed.
long long instructions(const std::string &input, const std::string &type, const std::string &output,
                       const std::string &profile) {
    program_result r = run_program({.path = "/usr/bin/valgrind",
                                    .arguments = {"--tool=callgrind", "--callgrind-out-file=" + profile,
                                                  TAVDOC_PATH, "-T", type, "-o", output, input},
                                    .timeout_ms = 600000});
    if (!r.finished || r.exit_code != 0) {
        fprintf(stderr, "callgrind failed: %s\n", r.err.c_str());
        return -1;
    }
    std::ifstream lines(profile);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("summary: ", 0) == 0) return std::stoll(line.substr(9));
        if (line.rfind("totals: ", 0) == 0) return std::stoll(line.substr(8));
    }
    return -1;
}

kit::sheet_plan corner_of(uint16_t columns, uint16_t rows) {
    kit::sheet_plan plan;
    plan.workbook.worksheets[0].cells = {
        kit::integer_cell(static_cast<uint16_t>(columns - 1), static_cast<uint16_t>(rows - 1), 1)};
    return plan;
}

// Writes the sheets in a child of their own, so that this program stays
// small: a child's peak counts its parent's memory up to the start of the
// program.
bool write_sheets(const temporary_directory &directory,
                  const std::vector<std::pair<std::string, kit::sheet_plan (*)()>> &shapes) {
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        bool ok = true;
        for (size_t i = 0; i < shapes.size(); i++)
            ok = ok && write_bench_file(directory.file(std::to_string(i) + ".shd"),
                                        kit::sheet_file(shapes[i].second()));
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    temporary_directory directory;
    const std::vector<std::pair<std::string, kit::sheet_plan (*)()>> shapes = {
        {"empty", [] { return kit::sheet_plan{}; }},
        {"corner 16 x 1024", [] { return corner_of(16, 1024); }},
        {"corner 64 x 4096", [] { return corner_of(64, 4096); }},
        {"corner 256 x 16384", [] { return corner_of(256, 16384); }},
        {"account 1024 rows", [] { return kit::realistic_large_sheet(1024); }},
        {"account 4096 rows", [] { return kit::realistic_large_sheet(4096); }},
        {"account 16384 rows", [] { return kit::realistic_large_sheet(16384); }},
    };
    if (!write_sheets(directory, shapes)) return 1;
    const char *const types[] = {"CSV", "HTML3", "HTML4"};
    long long base[3] = {0, 0, 0};
    printf("| sheet | file KB | type | bytes written | instructions | a byte written | peak MB | "
           "2 x file + 16 |\n|---|---:|---|---:|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < shapes.size(); i++) {
        const std::string &name = shapes[i].first;
        const std::string input = directory.file(std::to_string(i) + ".shd");
        const long long size = file_size(input);
        for (int t = 0; t < 3; t++) {
            const std::string output = directory.file("out");
            const long long counted =
                instructions(input, types[t], output, directory.file("callgrind.out"));
            const long long written = file_size(output);
            const measurement m = run_measured({TAVDOC_PATH, "-T", types[t], "-o", output, input});
            if (i == 0) base[t] = counted;
            const double per_byte =
                written > 0 ? static_cast<double>(counted - base[t]) / static_cast<double>(written) : 0;
            printf("| %s | %.1f | %s | %lld | %.1f M | %.2f | %.1f | %.1f |\n", name.c_str(),
                   static_cast<double>(size) / 1024, types[t], written,
                   static_cast<double>(counted) / 1e6, per_byte, m.peak_megabytes,
                   (2.0 * static_cast<double>(size) + (16 << 20)) / (1 << 20));
            fflush(stdout);
        }
    }
    return 0;
}
