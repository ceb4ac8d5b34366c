// Benchmark of tavdoc's image types (not a test). Two side-by-side
// comparisons in one run, each the best of several runs:
//  - a multi-megapixel 8-bit MBM picture to PNG with `tavdoc -T PNG`, beside
//    ImageMagick's own convert writing the same grey pixels from raw data
//    (`convert -size WxH -depth 8 gray:FILE png:OUT`), with both peaks;
//  - `tavdoc -T ASCII` of the sample letter beside `iconv` of the same file,
//    the cost of a text conversion that must not load the image library.
//     build/release/tests/picture_bench [WIDTH HEIGHT]   (default 3000 x 2000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kit_picture.h"

namespace {

measurement best_of(int runs, const std::vector<std::string> &arguments) {
    measurement best{1e9, 0, 0};
    for (int i = 0; i < runs; i++) {
        measurement m = run_measured(arguments);
        if (m.status != 0) best.status = m.status;
        if (m.seconds < best.seconds) best = {m.seconds, m.peak_megabytes, best.status};
    }
    return best;
}

// Gradients with a fine texture: neither flat nor noise, as a scan might be.
kit::picture_plan picture(uint32_t width, uint32_t height) {
    kit::picture_plan plan;
    plan.width = width;
    plan.height = height;
    plan.bits = 8;
    plan.values.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint32_t v = x * 160 / width + y * 64 / height + ((x ^ y) & 0x1F);
            plan.values[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
        }
    }
    return plan;
}

const char *convert_path() {
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "/usr/local/bin/convert";
}

}  // namespace

int main(int argc, char **argv) {
    uint32_t width = argc > 2 ? static_cast<uint32_t>(strtoul(argv[1], nullptr, 10)) : 3000;
    uint32_t height = argc > 2 ? static_cast<uint32_t>(strtoul(argv[2], nullptr, 10)) : 2000;
    char directory[] = "/tmp/picture_bench.XXXXXX";
    if (!mkdtemp(directory)) {
        perror("mkdtemp");
        return 1;
    }
    std::string dir = directory;
    kit::picture_plan plan = picture(width, height);
    kit::bytes mbm = kit::mbm_file({plan});
    if (!write_bench_file(dir + "/bench.mbm", mbm) ||
        !write_bench_file(dir + "/bench.gray", kit::bytes(plan.values.begin(), plan.values.end()))) {
        return 1;
    }
    double file_megabytes = static_cast<double>(mbm.size()) / (1 << 20);
    mbm = kit::bytes();
    plan = kit::picture_plan();

    std::string size = std::to_string(width) + "x" + std::to_string(height);
    measurement ours = best_of(3, {TAVDOC_PATH, "-T", "PNG", "-o", dir + "/tavdoc.png",
                                   dir + "/bench.mbm"});
    measurement theirs = best_of(3, {convert_path(), "-size", size, "-depth", "8",
                                     "gray:" + dir + "/bench.gray", "png:" + dir + "/convert.png"});
    printf("%s pixels (%.2f megapixels), MBM file %.1f MB, to PNG:\n", size.c_str(),
           width * static_cast<double>(height) / 1e6, file_megabytes);
    printf("  %-28s %8.3f s  peak %7.1f MB\n", "tavdoc -T PNG", ours.seconds, ours.peak_megabytes);
    printf("  %-28s %8.3f s  peak %7.1f MB\n", "convert gray: png:", theirs.seconds,
           theirs.peak_megabytes);
    printf("  ratio %.2f (aim: at most 1.3)\n", ours.seconds / theirs.seconds);

    // The text conversion: many runs of a small file, so the best shows
    // the start-up cost.
    std::string letter = std::string(TEST_SOURCE_DIR) + "/../samples/letter.wrd";
    measurement text = best_of(50, {TAVDOC_PATH, "-T", "ASCII", letter});
    measurement iconv = best_of(50, {"/usr/bin/iconv", "-c", "-f", "CP1252", "-t", "UTF-8", letter});
    printf("samples/letter.wrd as text:\n");
    printf("  %-28s %8.4f s\n", "tavdoc -T ASCII", text.seconds);
    printf("  %-28s %8.4f s\n", "iconv -c -f CP1252 -t UTF-8", iconv.seconds);
    printf("  ratio %.2f (aim: at most 3)\n", text.seconds / iconv.seconds);

    for (const char *name : {"bench.mbm", "bench.gray", "tavdoc.png", "convert.png"}) {
        unlink((dir + "/" + name).c_str());
    }
    rmdir(directory);
    return ours.status != 0 || theirs.status != 0 || text.status != 0 || iconv.status != 0;
}
