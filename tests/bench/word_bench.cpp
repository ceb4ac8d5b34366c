// Benchmark of tavdoc -T ASCII on large generated Word documents (not a
// test): for each size, writes a document of that many megabytes of text in
// paragraphs of prose with four character runs each, converts it with the
// real tavdoc (output to /dev/null) and reports the throughput in MB of input
// per second and the converter's peak memory. Run two sizes to see that
// the cost grows linearly:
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

measurement convert(const std::string &path) {
    return run_measured({TAVDOC_PATH, "-T", "ASCII", "-o", "/dev/null", path});
}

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
    printf("%10s %10s %9s %10s %12s %10s\n", "text MB", "file MB", "seconds", "MB/s", "peak MB",
           "peak/file");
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
        measurement best{1e9, 0, 0};
        for (int run = 0; run < 3; run++) {
            measurement m = convert(path);
            if (m.status != 0) result = 1;
            if (m.seconds < best.seconds) best = m;
        }
        printf("%10zu %10.1f %9.3f %10.1f %12.1f %10.2f\n", megabytes, file_megabytes, best.seconds,
               file_megabytes / best.seconds, best.peak_megabytes,
               best.peak_megabytes / file_megabytes);
        fflush(stdout);
        unlink(path.c_str());
    }
    rmdir(directory);
    return result;
}
