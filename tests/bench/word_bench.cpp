// Benchmark of tavdoc -T ASCII on large generated Word documents (not a
// test), in four shapes: "long", paragraphs of prose of about 700
// characters with four character runs each (bold, plain, italic, plain);
// "short", paragraphs of 20 to 600 characters, each with a paragraph layout
// of its own (justification, indents, spacing, some with a bullet), one of
// four styles and one to six runs of a dozen character formats; "varied",
// paragraphs like the short ones whose paragraph and run codes lists are
// drawn at random from every code, so that they hardly repeat, as in a
// document formatted by hand; and "dense", varied paragraphs from another
// seed with up to twelve runs each and tabs in two fifths of them.
//
// For each shape and size it writes a document of that many megabytes of
// text and the same text as a plain file, and converts the document with
// the real tavdoc and the plain text with iconv -c -f CP1252 -t UTF-8
// (output to /dev/null), one after the other in each of three rounds (-r N:
// N rounds), so that a machine whose speed changes meanwhile slows both
// alike; it reports the best time of each, their ratio and tavdoc's peak
// memory against the file and the bound 2 x file + 16 MB. Then it converts
// the same document to ASCII, HTML3 and HTML4 in turn, in two rounds more,
// and reports per type the wall and processor times of the run with the
// least processor time (which a busy machine disturbs less), the processor
// time against ASCII's and the peak memory. Run two sizes to see that the
// cost grows linearly:
//     build/release/tests/word_bench 16 32
// With -k DIR the files are written to DIR and kept (for profiling); with
// -s long, -s short, -s varied or -s dense only that shape is measured.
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

const char *const text_types[] = {"ASCII", "HTML3", "HTML4"};

struct type_row {
    const char *shape;
    size_t megabytes;
    const char *type;
    measurement m;
    double against_ascii;
};

bool write_file(const std::string &path, const void *data, size_t size) {
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0) {
        perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::string directory;
    std::vector<size_t> sizes;
    std::string only;
    int rounds = 3;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            directory = argv[++i];
        } else if (strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            rounds = atoi(argv[++i]) > 0 ? atoi(argv[i]) : 1;
        } else {
            sizes.push_back(strtoul(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) sizes = {16, 32};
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
                            {"dense", kit::word_of_dense_varied_paragraphs}};
    printf("%6s %8s %8s %9s %9s %6s %8s %9s %10s\n", "shape", "text MB", "file MB", "tavdoc s",
           "iconv s", "ratio", "peak MB", "peak/file", "2xfile+16");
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
            struct stat document_stat {};
            if (stat(document_path.c_str(), &document_stat) != 0) return 1;
            double file_megabytes = static_cast<double>(document_stat.st_size) / (1 << 20);
            const std::vector<measurement> pair = best_in_turn(
                {{TAVDOC_PATH, "-T", "ASCII", "-o", "/dev/null", document_path},
                 {"/usr/bin/iconv", "-c", "-f", "CP1252", "-t", "UTF-8", text_path}},
                rounds, false);
            const measurement &tavdoc = pair[0];
            const measurement &iconv = pair[1];
            if (tavdoc.status != 0 || iconv.status != 0) result = 1;
            double bound = 2 * file_megabytes + 16;
            printf("%6s %8zu %8.1f %9.3f %9.3f %6.2f %8.1f %9.2f %6.1f %-4s\n", kind.name,
                   megabytes, file_megabytes, tavdoc.seconds, iconv.seconds,
                   tavdoc.seconds / iconv.seconds, tavdoc.peak_megabytes,
                   tavdoc.peak_megabytes / file_megabytes, bound,
                   tavdoc.peak_megabytes <= bound ? "ok" : "over");
            fflush(stdout);
            std::vector<std::vector<std::string>> conversions;
            for (const char *type : text_types)
                conversions.push_back({TAVDOC_PATH, "-T", type, "-o", "/dev/null", document_path});
            const std::vector<measurement> by_type = best_in_turn(conversions, rounds + 2, true);
            for (size_t k = 0; k < by_type.size(); k++) {
                if (by_type[k].status != 0) result = 1;
                rows.push_back({kind.name, megabytes, text_types[k], by_type[k],
                                by_type[k].cpu_seconds / by_type[0].cpu_seconds});
            }
            if (!keep) {
                unlink(document_path.c_str());
                unlink(text_path.c_str());
            }
        }
    }
    if (!keep) rmdir(directory.c_str());
    printf("\n%6s %8s %6s %9s %9s %8s %8s\n", "shape", "text MB", "type", "seconds", "cpu s",
           "/ASCII", "peak MB");
    for (const type_row &row : rows)
        printf("%6s %8zu %6s %9.3f %9.3f %8.2f %8.1f\n", row.shape, row.megabytes, row.type,
               row.m.seconds, row.m.cpu_seconds, row.against_ascii, row.m.peak_megabytes);
    return result;
}
