// Benchmark of tavdoc -T ASCII on large generated Word documents (not a
// test), in three shapes: "long", paragraphs of prose of about 700
// characters with four character runs each (bold, plain, italic, plain);
// "short", paragraphs of 20 to 600 characters, each with a paragraph layout
// of its own (justification, indents, spacing, some with a bullet), one of
// four styles and one to six runs of a dozen character formats; and
// "varied", paragraphs like the short ones whose paragraph and run codes
// lists are drawn at random from every code, so that they hardly repeat,
// as in a document formatted by hand. For each shape
// and size it writes a document of that many megabytes of text and the same
// text as a plain file; converts the document with the real tavdoc and the
// plain text with iconv -c -f CP1252 -t UTF-8 (output to /dev/null), side by
// side in the same run, best of three each. It reports both times, their
// ratio and tavdoc's peak memory against the file and the bound
// 2 x file + 16 MB. Then it converts the same documents to ASCII, HTML3 and
// HTML4 and reports, per type, the wall and processor times (best of five
// by processor time, which a busy machine disturbs less), the processor
// time against ASCII's and the peak memory. Run two sizes to see that the
// cost grows linearly:
//     build/release/tests/word_bench 16 32
// With -k DIR the files are written to DIR and kept (for profiling); with
// -s long, -s short or -s varied only that shape is measured.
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

measurement best_of_three(const std::vector<std::string> &arguments) {
    measurement best{1e9, 0, 0};
    for (int run = 0; run < 3; run++) {
        measurement m = run_measured(arguments);
        if (m.status != 0) return m;
        if (m.seconds < best.seconds) best = m;
    }
    return best;
}

// The best of five runs by processor time.
measurement best_by_processor_time(const std::vector<std::string> &arguments) {
    measurement best{1e9, 0, 0, 1e9};
    for (int run = 0; run < 5; run++) {
        measurement m = run_measured(arguments);
        if (m.status != 0) return m;
        if (m.cpu_seconds < best.cpu_seconds) best = m;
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
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            directory = argv[++i];
        } else if (strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            only = argv[++i];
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
                            {"varied", kit::word_of_varied_paragraphs}};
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
            measurement tavdoc =
                best_of_three({TAVDOC_PATH, "-T", "ASCII", "-o", "/dev/null", document_path});
            measurement iconv =
                best_of_three({"/usr/bin/iconv", "-c", "-f", "CP1252", "-t", "UTF-8", text_path});
            if (tavdoc.status != 0 || iconv.status != 0) result = 1;
            double bound = 2 * file_megabytes + 16;
            printf("%6s %8zu %8.1f %9.3f %9.3f %6.2f %8.1f %9.2f %6.1f %-4s\n", kind.name,
                   megabytes, file_megabytes, tavdoc.seconds, iconv.seconds,
                   tavdoc.seconds / iconv.seconds, tavdoc.peak_megabytes,
                   tavdoc.peak_megabytes / file_megabytes, bound,
                   tavdoc.peak_megabytes <= bound ? "ok" : "over");
            fflush(stdout);
            double ascii_cpu = 0;
            for (const char *type : text_types) {
                measurement m = best_by_processor_time(
                    {TAVDOC_PATH, "-T", type, "-o", "/dev/null", document_path});
                if (m.status != 0) result = 1;
                if (ascii_cpu == 0) ascii_cpu = m.cpu_seconds;
                rows.push_back({kind.name, megabytes, type, m, m.cpu_seconds / ascii_cpu});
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
