// Benchmark of tavrix backup and restore through the emulated link (not a
// test): a tree of many small files and a tree of a few large ones are backed
// up into a PC folder, backed up a second time (nothing changed: every file is
// only checked), and restored onto the emptied handheld. Each run is the real
// tavrix with a command file; the time of a run without commands (start-up,
// connection, take-down) is subtracted. Reports files/s and MB/s:
//     build/release/tests/backup_bench [SMALL_FILES [SMALL_KB [LARGE_FILES [LARGE_MB]]]]
// (defaults: 2000 files of 4 KB, 4 files of 64 MB).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "handheld_root.h"
#include "run_program.h"
#include "temp_files.h"

namespace {

std::string root;
std::string pc;

// Seconds one tavrix run of the commands takes; its output is checked for
// the text that a complete run prints.
double run_commands(const std::string &commands, const std::string &expected) {
    write_file(pc + "/commands.txt", commands);
    auto started = std::chrono::steady_clock::now();
    program_result result = run_program({.path = TAVRIX_PATH, .arguments = {"@commands.txt"},
                                         .env = {"TAVCOM=" + root, "TAVBAUD=", "TAVCP=", "TAVLNK_FAULTS="},
                                         .cwd = pc, .timeout_ms = 600000});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.finished || result.out.find(expected) == std::string::npos ||
        result.out.find("Program error") != std::string::npos) {
        fprintf(stderr, "run failed:\n%s\n%s\n", commands.c_str(), result.out.c_str());
        exit(1);
    }
    return seconds;
}

// Files of size bytes each (a pattern that differs from file to file), in
// folders of at most 100.
void make_tree(const std::string &top, long files, long size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (long i = 0; i < files; ++i) {
        for (long b = 0; b < size; b += 64)
            bytes[static_cast<size_t>(b)] = static_cast<char>(i + b / 64);
        char name[64];
        snprintf(name, sizeof name, "/F%03ld/FILE%05ld.DAT", i / 100, i);
        write_file(root + "/C/" + top + name, bytes);
    }
}

void measure(const char *what, const std::string &top, long files, long size, double baseline) {
    make_tree(top, files, size);
    double megabytes = static_cast<double>(files) * static_cast<double>(size) / (1024.0 * 1024.0);
    std::string total = "Total " + std::to_string(files) + " file(s)";
    std::string backup = "snumb off\nbackup C:\\" + top + " back" + top + "\n";
    double first = run_commands(backup, total + ", ") - baseline;
    double again = run_commands(backup, "Total 0 file(s)") - baseline;
    remove_tree(root + "/C/" + top);
    mkdir((root + "/C/" + top).c_str(), 0755);
    double restore = run_commands("snumb off\nrestore back" + top + " C:\\" + top + "\n", total) - baseline;
    printf("| %s | %ld | %.1f | backup | %.2f | %.0f | %.1f |\n", what, files, megabytes, first, files / first,
           megabytes / first);
    if (again >= 0.01)
        printf("| %s | %ld | %.1f | backup, nothing changed | %.2f | %.0f | - |\n", what, files, megabytes, again,
               files / again);
    else  // within the noise of the start-up time
        printf("| %s | %ld | %.1f | backup, nothing changed | < 0.01 | - | - |\n", what, files, megabytes);
    printf("| %s | %ld | %.1f | restore | %.2f | %.0f | %.1f |\n", what, files, megabytes, restore,
           files / restore, megabytes / restore);
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    long small_files = argc > 1 ? atol(argv[1]) : 2000;
    long small_kb = argc > 2 ? atol(argv[2]) : 4;
    long large_files = argc > 3 ? atol(argv[3]) : 4;
    long large_mb = argc > 4 ? atol(argv[4]) : 64;
    root = make_temp_handheld();
    pc = make_temp_dir_with_extended_attributes("tavbench");
    if (root.empty() || pc.empty()) {
        fprintf(stderr, "no temporary folders\n");
        return 1;
    }
    double baseline = run_commands("snumb off\n", "Connected.");
    printf("start-up and take-down of one run: %.2f s (subtracted)\n\n", baseline);
    printf("| tree | files | MB | run | seconds | files/s | MB/s |\n|---|---:|---:|---|---:|---:|---:|\n");
    measure("small files", "Small", small_files, small_kb * 1024, baseline);
    measure("large files", "Large", large_files, large_mb * 1024 * 1024, baseline);
    remove_tree(root);
    remove_tree(pc);
    return 0;
}
