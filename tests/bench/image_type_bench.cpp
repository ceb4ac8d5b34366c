// Benchmark of every image type that tavdoc lists (not a test): each type
// writes three files with the real tavdoc, one run at a time by default:
//  - icons: 1000 icons of 16 x 16 pixels, 1 bit, plain (108 KB), as an
//    icon file of the handheld holds them (types of one image refuse it);
//  - 640x480: a Sketch of 640 x 480 pixels, 8 bits, a line drawing;
//  - edge: one blank picture of 2048 x 1024 pixels, 1 bit, run-length
//    coded (4 KB), at the edge of the pixel budget of so small a file.
// With --colour, their colour kin: 1000 colour icons of 16 x 16 pixels, 8
// bits of the palette (266 KB); a 640 x 480 photograph of 24 bits, nearly
// every pixel a colour of its own (900 KB); and 1024 x 1024 pixels of 24
// bits in runs of 128, each run a colour of its own (32 KB).
// For each it reports the status, wall time, peak memory and the bytes per
// pixel above the converter's base of 24 MB (the type's cost against its
// pixels), and whether the run stayed within the bound (128 x file + 64 MB,
// 30 s) and within what the writer charges the type ("over" marks a run
// that took more than its charge: the charges of convert/image_costs.cpp
// come from these figures). Every run is killed after 60 s.
//     build/release/tests/image_type_bench [-j N] [--colour] [TYPE..]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image_costs.h"
#include "kit_picture.h"
#include "picture/paint_data_section.h"

namespace {

struct bench_file {
    const char *label;
    std::string path;
    uint64_t length;
    picture_load load;
};

struct outcome {
    int status;  // -1: killed after 60 s
    double seconds;
    double peak_megabytes;
    bool written;
};

// The types that tavdoc -h lists after the four text types.
std::vector<std::string> listed_types() {
    program_result r = run_program({.path = TAVDOC_PATH, .arguments = {"-h"}});
    std::vector<std::string> types;
    size_t at = r.out.find("The following output types are known:\n");
    if (at == std::string::npos) return types;
    at = r.out.find('\n', at) + 1;
    int line = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        std::string entry = r.out.substr(at + 2, r.out.find(' ', at + 2) - at - 2);
        if (line++ >= 4) types.push_back(entry);
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return types;
}

outcome convert(const std::string &type, const bench_file &file, const std::string &out) {
    unlink(out.c_str());
    program_result r = run_program({.path = TAVDOC_PATH,
                                    .arguments = {"-s", "-T", type, "-o", out, file.path},
                                    .output_path = "/dev/null",
                                    .timeout_ms = 60000});
    outcome o{r.finished ? r.exit_code : -1, r.seconds, r.peak_kilobytes / 1024.0,
              access(out.c_str(), F_OK) == 0};
    unlink(out.c_str());
    return o;
}

// What the writer charges the type for the file, in MB and seconds.
void charge_of(const std::string &type, const bench_file &file, double *megabytes, double *seconds) {
    const image_type_cost &c = find_image_type_cost(type.c_str());
    *megabytes = static_cast<double>(charged_bytes(c, file.load)) / (1 << 20);
    *seconds = charged_seconds(c, file.load);
}

std::string cell(const std::string &type, const bench_file &file, const outcome &o) {
    char text[96];
    if (o.status == -1) return "killed after 60 s";
    double bound = static_cast<double>(picture_memory_bound(file.length)) / (1 << 20);
    double per_pixel = (o.peak_megabytes - converter_base_bytes / double(1 << 20)) * (1 << 20) /
                       static_cast<double>(file.load.pixels);
    double charge_mb = 0, charge_s = 0;
    charge_of(type, file, &charge_mb, &charge_s);
    bool within = o.peak_megabytes <= bound && o.seconds <= conversion_seconds;
    bool over = o.status == 0 && (o.peak_megabytes > charge_mb * 1.05 + 1 || o.seconds > charge_s + 1);
    char cost[16] = "     -";
    if (o.status == 0) snprintf(cost, sizeof cost, "%6.0f", std::max(per_pixel, 0.0));
    snprintf(text, sizeof text, "%d %6.2f s %6.1f MB %s B/px%s%s", o.status, o.seconds,
             o.peak_megabytes, cost, within ? "" : " PAST", over ? " over" : "");
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    int jobs = 1;
    bool colour = false;
    std::vector<std::string> types;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
            jobs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--colour") == 0) {
            colour = true;
        } else {
            types.push_back(argv[i]);
        }
    }
    if (types.empty()) types = listed_types();
    char directory[] = "/tmp/image_type_bench.XXXXXX";
    if (!mkdtemp(directory)) {
        perror("mkdtemp");
        return 1;
    }
    std::string dir = directory;

    std::vector<kit::picture_plan> icons;
    for (uint32_t i = 0; i < 1000; i++) icons.push_back(kit::icon_picture(i, 16, 16, 1));
    kit::sketch_plan sketch;
    sketch.picture = kit::line_drawing(640, 480, 8, true);
    kit::picture_plan edge = kit::grey_pattern(2048, 1024, 1, true);
    edge.values.assign(edge.values.size(), 1);
    struct made {
        const char *label;
        kit::bytes data;
        picture_load load;
    };
    std::vector<made> made_files = {
        {"icons", kit::mbm_file(icons), {1000, 1000 * 256}},
        {"640x480", kit::sketch_file(sketch), {1, 640 * 480}},
        {"edge", kit::mbm_file({edge}), {1, 2048 * 1024}},
    };
    if (colour) {
        std::vector<kit::picture_plan> colour_icons;
        for (uint32_t i = 0; i < 1000; i++) colour_icons.push_back(kit::colour_icon(i, 16, 16));
        made_files = {
            {"icons", kit::mbm_file(colour_icons), {1000, 1000 * 256}},
            {"photo", kit::mbm_file({kit::photo_picture(640, 480)}), {1, 640 * 480, 640, 640 * 480}},
            {"runs", kit::mbm_file({kit::colour_runs_picture(1024, 1024)}),
             {1, 1024 * 1024, 1024, 1024 * 1024}},
        };
    }
    std::vector<bench_file> files;
    for (const made &m : made_files) {
        std::string path = dir + "/" + m.label;
        if (!write_bench_file(path, m.data)) return 1;
        files.push_back({m.label, path, m.data.size(), m.load});
    }
    printf("image types, %zu files each (status, wall time, peak, bytes per pixel above 24 MB):\n",
           files.size());
    for (const bench_file &f : files) {
        printf("  %-8s %7.1f KB, bound %5.1f MB\n", f.label, f.length / 1024.0,
               picture_memory_bound(f.length) / double(1 << 20));
    }
    printf("%-12s | %-38s | %-38s | %-38s\n", "type", files[0].label, files[1].label,
           files[2].label);
    fflush(stdout);
    // Types in groups of the jobs at a time; each type's files one after another.
    for (size_t first = 0; first < types.size(); first += static_cast<size_t>(jobs)) {
        std::vector<std::future<std::string>> running;
        for (size_t t = first; t < std::min(types.size(), first + static_cast<size_t>(jobs)); t++) {
            running.push_back(std::async(std::launch::async, [&, t] {
                std::string line = types[t];
                line.resize(12, ' ');
                for (const bench_file &f : files) {
                    outcome o = convert(types[t], f, dir + "/out." + types[t] + "." + f.label);
                    std::string c = cell(types[t], f, o);
                    c.resize(38, ' ');
                    line += " | " + c;
                }
                return line;
            }));
        }
        for (auto &r : running) printf("%s\n", r.get().c_str());
        fflush(stdout);
    }
    for (const bench_file &f : files) unlink(f.path.c_str());
    rmdir(directory);
    return 0;
}
