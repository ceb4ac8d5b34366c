// Benchmark of tavdoc on large generated Word documents (not a test): for
// each size, writes a document of that many megabytes of text in paragraphs
// of prose with four character runs each, converts it with the real tavdoc
// (output to /dev/null) to ASCII, HTML3 and HTML4, and reports for each type
// the wall time and throughput in MB of input per second, the processor
// time and its ratio to the ASCII conversion's, and the converter's peak
// memory. Run two sizes to see that the cost
// grows linearly:
//     build/release/tests/word_bench 16 32
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kit_word.h"

namespace {

const char *const words[] = {"the",    "garden", "roses",  "came",   "through", "frost",
                             "better", "than",   "we",     "dared",  "hope",    "apples",
                             "quince", "jelly",  "orchard", "lane",  "seed",    "catalogue"};

// A paragraph of about length bytes of words, the same on every run.
std::string prose(size_t length, unsigned &seed) {
    std::string text;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        if (!text.empty()) text += ' ';
        text += words[(seed >> 16) % (sizeof words / sizeof words[0])];
    }
    text += '.';
    return text;
}

// A Word document of at least megabytes of text, in paragraphs of about 700
// characters, each cut into four runs (bold, plain, italic, plain).
kit::bytes document(size_t megabytes) {
    kit::word_plan plan;
    plan.texts.clear();
    plan.layout = kit::layout_plan{};
    kit::codes bold, italic;
    bold.bold();
    italic.italic().font_size(11);
    unsigned seed = 1;
    size_t text = 0;
    while (text < megabytes << 20) {
        std::string p = prose(700, seed);
        uint32_t n = static_cast<uint32_t>(p.size());
        kit::paragraph_element_plan element{n + 1, 0, {}, 0, {}, std::nullopt};
        element.runs = {{20, bold, 0}, {n / 2 - 20, {}, 0}, {30, italic, 0}, {n - n / 2 - 29, {}, 0}};
        plan.layout->paragraphs.push_back(std::move(element));
        plan.texts.push_back(std::move(p));
        text += n + 1;
    }
    return kit::word_file(plan);
}

measurement convert(const std::string &path, const char *type) {
    return run_measured({TAVDOC_PATH, "-T", type, "-o", "/dev/null", path});
}

const char *const types[] = {"ASCII", "HTML3", "HTML4"};

}  // namespace

int main(int argc, char **argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {16, 32};
    char directory[] = "/tmp/word_bench.XXXXXX";
    if (!mkdtemp(directory)) {
        perror("mkdtemp");
        return 1;
    }
    printf("%8s %6s %8s %8s %8s %8s %8s %10s %8s\n", "text MB", "type", "file MB", "seconds",
           "MB/s", "cpu s", "/ASCII", "peak MB", "peak/file");
    int result = 0;
    for (size_t megabytes : sizes) {
        kit::bytes data = document(megabytes);
        std::string path = std::string(directory) + "/bench.wrd";
        FILE *out = fopen(path.c_str(), "wb");
        if (!out || fwrite(data.data(), 1, data.size(), out) != data.size() || fclose(out) != 0) {
            perror(path.c_str());
            return 1;
        }
        double file_megabytes = static_cast<double>(data.size()) / (1 << 20);
        data = kit::bytes();
        double ascii_cpu = 0;
        for (const char *type : types) {
            // The best of five runs by processor time, which a busy machine
            // disturbs less than the wall time.
            measurement best{1e9, 0, 0, 1e9};
            for (int run = 0; run < 5; run++) {
                measurement m = convert(path, type);
                if (m.status != 0) result = 1;
                if (m.cpu_seconds < best.cpu_seconds) best = m;
            }
            if (ascii_cpu == 0) ascii_cpu = best.cpu_seconds;
            printf("%8zu %6s %8.1f %8.3f %8.1f %8.3f %8.2f %10.1f %8.2f\n", megabytes, type,
                   file_megabytes, best.seconds, file_megabytes / best.seconds, best.cpu_seconds,
                   best.cpu_seconds / ascii_cpu, best.peak_megabytes,
                   best.peak_megabytes / file_megabytes);
            fflush(stdout);
        }
        unlink(path.c_str());
    }
    rmdir(directory);
    return result;
}
