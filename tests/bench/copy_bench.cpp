// Benchmark of tavrix's file copies (not a test): writes a file of the given
// size in megabytes (64 by default) holding every byte value, copies it to an
// emulated handheld with the real tavrix (put) and back (get), and copies it
// with a plain cp on the same disk, each three times; reports the best run of
// each in MB/s. The start-up of tavrix (a run of echo alone) is measured too
// and taken off its times, so that the figures compare the copying itself:
//     build/release/tests/copy_bench 64
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// Runs tavrix or cp with the arguments in directory (standard output to
// /dev/null) and returns its wall-clock seconds; -1 when it failed.
double timed_run(const std::vector<std::string> &arguments, const std::string &directory, const std::string &port) {
    program_result result = run_program({.path = arguments[0],
                                         .arguments = {arguments.begin() + 1, arguments.end()},
                                         .env = {"TAVCOM=" + port},
                                         .output_path = "/dev/null",
                                         .cwd = directory,
                                         .timeout_ms = 600000});
    return result.finished && result.exit_code == 0 ? result.seconds : -1;
}

double best_of_three(const std::vector<std::string> &arguments, const std::string &directory,
                     const std::string &port) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        double seconds = timed_run(arguments, directory, port);
        if (seconds < 0)
            return -1;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

bool write_every_byte_value(const std::string &path, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>((i * 7 + i / 256) & 0xFF);
    for (size_t written = 0; written < size; written += block.size())
        fwrite(block.data(), 1, std::min(block.size(), size - written), file);
    return fclose(file) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    size_t megabytes = argc > 1 ? strtoul(argv[1], nullptr, 10) : 64;
    char pattern[] = "/tmp/copybenchXXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    std::string top = pattern;
    std::string pc = top + "/pc";
    std::string root = top + "/root";
    mkdir(pc.c_str(), 0755);
    mkdir(root.c_str(), 0755);
    mkdir((root + "/C").c_str(), 0755);
    if (!write_every_byte_value(pc + "/BIG.BIN", megabytes << 20))
        return 1;
    double startup = best_of_three({TAVRIX_PATH, "echo"}, pc, root);
    double put = best_of_three({TAVRIX_PATH, "put", "BIG.BIN"}, pc, root);
    double get = best_of_three({TAVRIX_PATH, "get", "BIG.BIN", "BACK.BIN"}, pc, root);
    double cp = best_of_three({"/bin/cp", "BIG.BIN", "CP.BIN"}, pc, root);
    if (startup < 0 || put < 0 || get < 0 || cp < 0) {
        fprintf(stderr, "a run failed\n");
        return 1;
    }
    double size = static_cast<double>(megabytes);
    printf("file %zu MB; tavrix start-up %.3f s (taken off)\n", megabytes, startup);
    printf("%-14s %8s %8s %10s\n", "copy", "seconds", "MB/s", "cp / this");
    auto line = [&](const char *name, double seconds) {
        printf("%-14s %8.3f %8.1f %10.2f\n", name, seconds, size / seconds, cp / seconds);
    };
    line("cp", cp);
    line("tavrix put", put - startup);
    line("tavrix get", get - startup);
    std::string remove = "rm -rf " + top;
    return system(remove.c_str()) == 0 ? 0 : 1;
}
