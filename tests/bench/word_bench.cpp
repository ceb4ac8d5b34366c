// Benchmark of tavdoc's text types on large generated Word documents (not a
// test), in five shapes: "long", paragraphs of prose of about 700
// characters with four character runs each (bold, plain, italic, plain);
// "short", paragraphs of 20 to 600 characters, each with a paragraph layout
// of its own (justification, indents, spacing, some with a bullet), one of
// four styles and one to six runs of a dozen character formats; "varied",
// paragraphs like the short ones whose paragraph and run codes lists are
// drawn at random from every code, so that they hardly repeat, as in a
// document formatted by hand; "dense", varied paragraphs from another seed
// with up to twelve runs each and tabs in two fifths of them; and
// "european", varied paragraphs from a third seed whose text is not all
// ASCII (one byte in a hundred from 0x80 to 0x9F, three from 0xA0 to 0xFF).
//
// For each shape and size it writes a document of that many megabytes of
// text and the same text as a plain file, and converts the document with
// the real tavdoc -T ASCII and the plain text with iconv -c -f CP1252 -t
// UTF-8 (output to /dev/null), one after the other in each of three rounds
// (-r N: N rounds), so that a machine whose speed changes meanwhile slows
// both alike; it reports the best time of each, their ratio, tavdoc's minor
// page faults against 150 + 15 a megabyte of file, and its peak memory
// against 1.3 x the file + 8 MB. Then it converts the same document to
// ASCII, HTML3, HTML4 and LaTeX in turn, in two rounds more, and reports per
// type the wall and processor times of the run with the least processor
// time (which a busy machine disturbs less), the processor time against
// ASCII's, the faults and the peak. With -c it also counts, under valgrind's
// callgrind, the instructions of each type and of iconv a byte of text
// (which a busy machine does not change), against the aims of 6 for ASCII,
// 9 for the HTML types and 12 for LaTeX. Run two sizes to see that the
// cost grows linearly:
//     build/release/tests/word_bench -c 8 32
// With -k DIR the files are written to DIR and kept (for profiling); with
// -s SHAPE only that shape is measured; with -t PATH the tavdoc at PATH is
// measured (another build, for a before and after).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kit_word.h"

namespace {

struct shape {
    const char *name;
    kit::bytes (*document)(size_t, std::string *);
};

// The best of rounds runs of each command, run in turn within each round,
// so that a machine whose speed changes meanwhile slows both alike: by wall
// time, or by processor time, which a busy machine disturbs less.
std::vector<measurement> best_in_turn(const std::vector<std::vector<std::string>> &commands,
                                      int rounds, bool by_processor_time) {
    std::vector<measurement> best(commands.size(), measurement{1e9, 0, 0, 1e9});
    for (int round = 0; round < rounds; round++) {
        for (size_t k = 0; k < commands.size(); k++) {
            measurement m = run_measured(commands[k]);
            if (m.status != 0) {
                best[k] = m;
                continue;
            }
            if (best[k].status != 0) continue;
            const bool better = by_processor_time ? m.cpu_seconds < best[k].cpu_seconds
                                                  : m.seconds < best[k].seconds;
            if (better) best[k] = m;
        }
    }
    return best;
}

struct text_type {
    const char *name;
    double instructions_aim;  // a byte of text
};

const text_type text_types[] = {{"ASCII", 6}, {"HTML3", 9}, {"HTML4", 9}, {"LaTeX", 12}};

struct type_row {
    const char *shape;
    size_t megabytes;
    double file_megabytes;
    const char *type;
    measurement m;
    double against_ascii;
    double instructions;  // a byte of text; -1 when not counted
    double aim;
};

bool write_file(const std::string &path, const void *data, size_t size) {
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0) {
        perror(path.c_str());
        return false;
    }
    return true;
}

double fault_bound(double file_megabytes) {
    return 150 + 15 * file_megabytes;
}

double peak_bound(double file_megabytes) {
    return 1.3 * file_megabytes + 8;
}

const char *verdict(bool met) {
    return met ? "ok" : "over";
}

}  // namespace

int main(int argc, char **argv) {
    std::string directory;
    std::vector<size_t> sizes;
    std::string only;
    int rounds = 3;
    bool count = false;
    std::string tavdoc_path = TAVDOC_PATH;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            directory = argv[++i];
        } else if (strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            rounds = atoi(argv[++i]) > 0 ? atoi(argv[i]) : 1;
        } else if (strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            tavdoc_path = argv[++i];
        } else if (strcmp(argv[i], "-c") == 0) {
            count = true;
        } else {
            sizes.push_back(strtoul(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) sizes = {8, 32};
    const bool keep = !directory.empty();
    char temporary[] = "/tmp/word_bench.XXXXXX";
    if (!keep) {
        if (!mkdtemp(temporary)) {
            perror("mkdtemp");
            return 1;
        }
        directory = temporary;
    }
    const shape shapes[] = {{"long", kit::word_of_long_paragraphs},
                            {"short", kit::word_of_short_paragraphs},
                            {"varied", kit::word_of_varied_paragraphs},
                            {"dense", kit::word_of_dense_varied_paragraphs},
                            {"european", kit::word_of_european_paragraphs}};
    printf("%8s %7s %7s %8s %8s %6s %7s %7s %5s %7s %7s %5s\n", "shape", "text MB", "file MB",
           "tavdoc s", "iconv s", "ratio", "faults", "bound", "", "peak MB", "bound", "");
    int result = 0;
    std::vector<type_row> rows;
    for (const shape &kind : shapes) {
        if (!only.empty() && only != kind.name) continue;
        for (size_t megabytes : sizes) {
            std::string name = directory + "/" + kind.name + std::to_string(megabytes);
            std::string document_path = name + ".wrd", text_path = name + ".txt";
            // The files are made by a child of their own: a child measured
            // later starts as a copy of this process, whose peak would count
            // as its own.
            pid_t maker = fork();
            if (maker == 0) {
                std::string text;
                kit::bytes data = kind.document(megabytes << 20, &text);
                _exit(write_file(document_path, data.data(), data.size()) &&
                              write_file(text_path, text.data(), text.size())
                          ? 0
                          : 1);
            }
            int made = 0;
            if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) ||
                WEXITSTATUS(made) != 0)
                return 1;
            struct stat document_stat {}, text_stat{};
            if (stat(document_path.c_str(), &document_stat) != 0 ||
                stat(text_path.c_str(), &text_stat) != 0)
                return 1;
            const double file_megabytes = static_cast<double>(document_stat.st_size) / (1 << 20);
            const double text_bytes = static_cast<double>(text_stat.st_size);
            const std::vector<std::string> iconv_command = {"/usr/bin/iconv", "-c", "-f", "CP1252",
                                                            "-t", "UTF-8", text_path};
            const std::vector<measurement> pair = best_in_turn(
                {{tavdoc_path, "-T", "ASCII", "-o", "/dev/null", document_path}, iconv_command},
                rounds, false);
            const measurement &tavdoc = pair[0];
            const measurement &iconv = pair[1];
            if (tavdoc.status != 0 || iconv.status != 0) result = 1;
            printf("%8s %7zu %7.1f %8.3f %8.3f %6.2f %7ld %7.0f %-5s %7.1f %7.1f %-5s\n",
                   kind.name, megabytes, file_megabytes, tavdoc.seconds, iconv.seconds,
                   tavdoc.seconds / iconv.seconds, tavdoc.minor_faults,
                   fault_bound(file_megabytes),
                   verdict(static_cast<double>(tavdoc.minor_faults) <=
                           fault_bound(file_megabytes)),
                   tavdoc.peak_megabytes, peak_bound(file_megabytes),
                   verdict(tavdoc.peak_megabytes <= peak_bound(file_megabytes)));
            if (count) {
                printf("%8s %7zu iconv: %.1f instructions a byte of text (iconv %ld faults)\n",
                       kind.name, megabytes, count_instructions(iconv_command) / text_bytes,
                       iconv.minor_faults);
            }
            fflush(stdout);
            std::vector<std::vector<std::string>> conversions;
            for (const text_type &type : text_types)
                conversions.push_back(
                    {tavdoc_path, "-T", type.name, "-o", "/dev/null", document_path});
            const std::vector<measurement> by_type = best_in_turn(conversions, rounds + 2, true);
            for (size_t k = 0; k < by_type.size(); k++) {
                if (by_type[k].status != 0) result = 1;
                double instructions = count ? count_instructions(conversions[k]) : -1;
                rows.push_back({kind.name, megabytes, file_megabytes, text_types[k].name,
                                by_type[k], by_type[k].cpu_seconds / by_type[0].cpu_seconds,
                                instructions < 0 ? -1 : instructions / text_bytes,
                                text_types[k].instructions_aim});
            }
            if (!keep) {
                unlink(document_path.c_str());
                unlink(text_path.c_str());
            }
        }
    }
    if (!keep) rmdir(directory.c_str());
    printf("\n%8s %7s %6s %8s %8s %7s %7s %5s %7s %5s %8s %5s\n", "shape", "text MB", "type",
           "seconds", "cpu s", "/ASCII", "faults", "", "peak MB", "", "instr/B", "aim");
    for (const type_row &row : rows) {
        printf("%8s %7zu %6s %8.3f %8.3f %7.2f %7ld %-5s %7.1f %-5s", row.shape, row.megabytes,
               row.type, row.m.seconds, row.m.cpu_seconds, row.against_ascii,
               row.m.minor_faults,
               verdict(static_cast<double>(row.m.minor_faults) <= fault_bound(row.file_megabytes)),
               row.m.peak_megabytes,
               verdict(row.m.peak_megabytes <= peak_bound(row.file_megabytes)));
        if (row.instructions >= 0)
            printf(" %8.1f %-5s", row.instructions, verdict(row.instructions <= row.aim));
        printf("\n");
    }
    return result;
}
