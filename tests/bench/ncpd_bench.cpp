// Benchmark of tavrix beside plptools' plpftp through the same ncpd and test
// double of a Series 5 (not a test): get and put of one 4 MB file and of 200
// files of 2 KB, and a backup of a tree of 1,000 small files (beside
// plpftp's mget of the same files, as it has no backup). Each copy runs
// three times, the two programs in turn; the median wall-clock seconds of
// each are reported with their ratio.
//     build/release/tests/ncpd_bench            the table
//     build/release/tests/ncpd_bench put        only the rows whose name holds "put"
//     build/release/tests/ncpd_bench --serve    starts the double and ncpd, prints the
//                                               port and the folders, and waits for a line
//                                               on standard input (for timing by hand)
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "handheld_link.h"
#include "run_program.h"
#include "temp_files.h"

namespace {

struct bench_setup {
    std::string root;  // the double's
    std::string pc;    // tavrix's and plpftp's working folder
    handheld_link *link = nullptr;
    int port = 0;
};

std::string block_of(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; index++) {
        bytes[index] = static_cast<char>((index * 7 + seed + index / 251) & 0xFF);
    }
    return bytes;
}

bool set_up(bench_setup *setup, std::string *why) {
    setup->root = make_temp_dir_with_extended_attributes("bench-handheld");
    setup->pc = make_temp_dir_with_extended_attributes("bench-pc");
    std::string bench = setup->root + "/C/Bench";
    mkdir((setup->root + "/C").c_str(), 0755);
    mkdir(bench.c_str(), 0755);
    mkdir((bench + "/small").c_str(), 0755);
    mkdir((bench + "/tree").c_str(), 0755);
    write_file(bench + "/big.bin", block_of(4 << 20, 1));
    write_file(setup->pc + "/big.bin", block_of(4 << 20, 2));
    mkdir((setup->pc + "/small").c_str(), 0755);
    mkdir((setup->pc + "/got").c_str(), 0755);
    for (int file = 0; file < 200; file++) {
        char name[32];
        snprintf(name, sizeof name, "/s%03d.dat", file);
        write_file(bench + "/small" + name, block_of(2048, static_cast<unsigned>(file)));
        write_file(setup->pc + "/small" + name, block_of(2048, static_cast<unsigned>(file + 7)));
    }
    for (int folder = 0; folder < 10; folder++) {
        std::string path = bench + "/tree/F" + std::to_string(folder);
        mkdir(path.c_str(), 0755);
        for (int file = 0; file < 100; file++) {
            write_file(path + "/t" + std::to_string(file) + ".txt", block_of(300, static_cast<unsigned>(file)));
        }
    }
    handheld_link_options options;
    options.root = setup->root;
    setup->link = start_handheld_link(options, why);
    if (setup->link == nullptr) {
        return false;
    }
    setup->port = handheld_link_port(setup->link);
    return true;
}

// One run's wall-clock seconds, -1 when it failed.
double run_once(const std::string &program, const std::vector<std::string> &env, const std::string &input,
                const bench_setup &setup) {
    program_result result = run_program({.path = program,
                                         .arguments = program == "/usr/bin/plpftp"
                                                          ? std::vector<std::string>{"-p", std::to_string(setup.port)}
                                                          : std::vector<std::string>{},
                                         .env = env,
                                         .input = input,
                                         .output_path = "/dev/null",
                                         .cwd = setup.pc,
                                         .timeout_ms = 600000});
    return result.finished && result.exit_code == 0 ? result.seconds : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct bench_case {
    const char *what;
    std::string tavrix_input;
    std::string plpftp_input;  // empty: plpftp has no such command
    std::string result_folder; // where the copies land, "h:" before a path on the handheld
    size_t files;              // how many files (in its folders) must be there afterwards
};

// The regular files below a folder.
size_t count_files(const std::string &folder) {
    size_t count = 0;
    DIR *listing = opendir(folder.c_str());
    while (dirent *entry = listing == nullptr ? nullptr : readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &info) == 0) {
            count += S_ISDIR(info.st_mode) ? count_files(path) : S_ISREG(info.st_mode) ? 1 : 0;
        }
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return count;
}

}  // namespace

int main(int argc, char **argv) {
    bench_setup setup;
    std::string why;
    if (!set_up(&setup, &why)) {
        fprintf(stderr, "the double did not start: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::string> tavrix_env = {"TAVCOM=ncpd:" + std::to_string(setup.port), "TAVLNK_FAULTS=",
                                           "TAVNCPD=", "TAVCP="};
    std::vector<std::string> plpftp_env = {"TZ=UTC", "LANG=C", "LC_ALL="};
    if (argc > 1 && std::string(argv[1]) == "--serve") {
        printf("port %d\nhandheld %s\npc %s\n(a line on standard input ends it)\n", setup.port, setup.root.c_str(),
               setup.pc.c_str());
        fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    } else {
        const bench_case cases[] = {
            {"get 4 MB", "cd Bench\nlcd got\nget big.bin\nbye\n", "cd Bench\nlcd got\nget big.bin\nbye\n", "got", 1},
            {"put 4 MB", "cd Bench\nmkdir up\ncd up\nput big.bin\nbye\n", "cd Bench\nmkdir up\ncd up\nput big.bin\nbye\n",
             "h:Bench/up", 1},
            {"get 200 x 2 KB", "prompt off\nresp y\ncd Bench\\small\nlcd got\nmget *\nbye\n",
             "cd Bench\\small\nlcd got\nprompt\nmget *\nbye\n", "got", 200},
            {"put 200 x 2 KB", "prompt off\nresp y\ncd Bench\nmkdir up\ncd up\nlcd small\nmput *\nbye\n",
             "cd Bench\nmkdir up\ncd up\nlcd small\nprompt\nmput *\nbye\n", "h:Bench/up", 200},
            {"backup 1,000 files", "prompt off\nsnumb off\nbackup C:\\Bench\\tree bk\nbye\n", "", "bk", 1000},
        };
        printf("| copy | tavrix s | plpftp s | tavrix / plpftp |\n|---|---|---|---|\n");
        std::string only = argc > 1 ? argv[1] : "";
        for (const bench_case &test : cases) {
            if (std::string(test.what).find(only) == std::string::npos) {
                continue;
            }
            std::vector<double> ours;
            std::vector<double> theirs;
            for (int round = 0; round < 3; round++) {
                remove_tree(setup.pc + "/got");
                mkdir((setup.pc + "/got").c_str(), 0755);
                remove_tree(setup.pc + "/bk");
                remove_tree(setup.root + "/C/Bench/up");
                std::string landed = test.result_folder.rfind("h:", 0) == 0
                                         ? setup.root + "/C/" + test.result_folder.substr(2)
                                         : setup.pc + "/" + test.result_folder;
                ours.push_back(run_once(TAVRIX_PATH, tavrix_env, test.tavrix_input, setup));
                if (count_files(landed) != test.files) {
                    fprintf(stderr, "%s: tavrix left %zu files in %s\n", test.what, count_files(landed), landed.c_str());
                    ours.back() = -1;
                }
                if (!test.plpftp_input.empty()) {
                    remove_tree(setup.pc + "/got");
                    mkdir((setup.pc + "/got").c_str(), 0755);
                    remove_tree(setup.root + "/C/Bench/up");
                    theirs.push_back(run_once("/usr/bin/plpftp", plpftp_env, test.plpftp_input, setup));
                    if (count_files(landed) != test.files) {
                        fprintf(stderr, "%s: plpftp left %zu files in %s\n", test.what, count_files(landed),
                                landed.c_str());
                        theirs.back() = -1;
                    }
                }
            }
            double a = median(ours);
            double b = median(theirs);
            if (b > 0) {
                printf("| %s | %.2f | %.2f | %.2f |\n", test.what, a, b, a / b);
            } else {
                printf("| %s | %.2f | - | - |\n", test.what, a);
            }
            fflush(stdout);
        }
    }
    stop_handheld_link(setup.link);
    remove_tree(setup.root);
    remove_tree(setup.pc);
    return 0;
}
