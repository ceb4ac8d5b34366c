// What the image tests share: tavdoc run over kit files (one, or a batch
// four at a time), and the library's own tools reading back what it wrote
// (the greys or the colours of every image, identify's words for each).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit.h"
#include "kit_picture.h"
#include "run_program.h"
#include "tavdoc_run.h"
#include "temp_files.h"

inline std::string as_string(const kit::bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A case's words as the name of a parameterised test, which allows letters,
// digits and underscores alone: the rest become underscores.
inline std::string test_name_of(const std::string &words) {
    std::string name;
    for (char c : words) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The name of a parameterised test of a case with a file and a type.
template <typename Case>
std::string file_and_type_name(const testing::TestParamInfo<Case> &info) {
    return test_name_of(std::string(info.param.file) + "_" + info.param.type);
}

// A realistic or costly picture file of the kit, made alone.
inline kit::bytes kit_picture_file(const std::string &name) {
    try {
        return kit::realistic_picture_file(name);
    } catch (const std::out_of_range &) {
        return kit::costly_picture_file(name);
    }
}

// Writes the file and converts it with tavdoc.
inline program_result convert_file(const temporary_directory &dir, const kit::bytes &file,
                            const std::vector<std::string> &options) {
    std::string input = dir.file("input");
    write_file(input, as_string(file));
    std::vector<std::string> arguments = options;
    arguments.push_back(input);
    return run_tavdoc(arguments, "");
}

// One conversion of a batch: the file, tavdoc's options, the output.
struct conversion {
    kit::bytes file;
    std::vector<std::string> options;
    std::string cwd{};  // when set, the working directory
};

// Converts every file of a batch with tavdoc, at_once at a time (each run
// is mostly the loading of the image library), in batch order.
inline std::vector<program_result> convert_files(const temporary_directory &dir,
                                                 const std::vector<conversion> &batch,
                                                 size_t at_once = 4) {
    std::vector<std::string> inputs;
    for (size_t i = 0; i < batch.size(); i++) {
        inputs.push_back(dir.file("input." + std::to_string(i)));
        write_file(inputs.back(), as_string(batch[i].file));
    }
    std::vector<program_result> results(batch.size());
    for (size_t first = 0; first < batch.size(); first += at_once) {
        std::vector<std::future<program_result>> running;
        for (size_t i = first; i < std::min(first + at_once, batch.size()); i++) {
            std::vector<std::string> arguments = batch[i].options;
            arguments.push_back(inputs[i]);
            std::string cwd = batch[i].cwd;
            running.push_back(std::async(std::launch::async, [arguments, cwd] {
                // (Room for an instrumented build, whose allocator maps and
                // poisons every large block the encoders take.)
                return run_program({.path = TAVDOC_PATH, .arguments = arguments,
                                    .env = {"POSIXLY_CORRECT="}, .cwd = cwd,
                                    .timeout_ms = 120000});
            }));
        }
        for (size_t i = first; i < std::min(first + at_once, batch.size()); i++) {
            results[i] = running[i - first].get();
        }
    }
    return results;
}

// The 8-bit samples of every image in the files, one after the other, as
// the library's own tool reads them (one run for all) in a raw format:
// "gray" (a grey each pixel) or "rgb" (red, green, blue).
inline std::string samples_read_back(const std::vector<std::string> &paths, const std::string &raw) {
    std::vector<std::string> arguments = paths;
    arguments.insert(arguments.end(), {"-depth", "8", raw + ":-"});
    program_result r = run_program({.path = "/usr/bin/convert", .arguments = arguments});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

inline std::string greys_read_back(const std::vector<std::string> &paths) {
    return samples_read_back(paths, "gray");
}

inline std::string colours_read_back(const std::vector<std::string> &paths) {
    return samples_read_back(paths, "rgb");
}

// What the library's tool says of every image in the files, one line each
// (an identify format such as "%w %h").
inline std::vector<std::string> identify(const std::vector<std::string> &paths, const std::string &format) {
    std::vector<std::string> arguments = {"-format", format + "\n"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    program_result r = run_program({.path = "/usr/bin/identify", .arguments = arguments});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0; at < r.out.size();) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

inline void expect_greys(const std::string &read, const std::vector<kit::picture_plan> &plans) {
    size_t at = 0;
    for (size_t p = 0; p < plans.size(); p++) {
        const kit::picture_plan &plan = plans[p];
        for (size_t i = 0; i < plan.values.size(); i++, at++) {
            ASSERT_LT(at, read.size()) << "picture " << p;
            int expected = static_cast<int>(std::lround(kit::grey_of(plan.values[i], plan.bits) * 255));
            int found = static_cast<unsigned char>(read[at]);
            ASSERT_LE(std::abs(found - expected), 1)
                << "picture " << p << " (" << plan.bits << " bits) pixel " << i;
        }
    }
    EXPECT_EQ(at, read.size());
}


// The colours read back are those the pictures' values stand for, exactly.
inline void expect_colours(const std::string &read, const std::vector<kit::picture_plan> &plans) {
    size_t at = 0;
    for (size_t p = 0; p < plans.size(); p++) {
        const kit::picture_plan &plan = plans[p];
        for (size_t i = 0; i < plan.values.size(); i++, at += 3) {
            ASSERT_LE(at + 3, read.size()) << "picture " << p;
            kit::rgb expected = kit::colour_of(plan, plan.values[i]);
            kit::rgb found{static_cast<uint8_t>(read[at]), static_cast<uint8_t>(read[at + 1]),
                           static_cast<uint8_t>(read[at + 2])};
            ASSERT_TRUE(found == expected)
                << "picture " << p << " (" << plan.bits << " bits, colour " << plan.colour
                << ") pixel " << i << ": " << int(found.red) << "," << int(found.green) << ","
                << int(found.blue) << " for " << int(expected.red) << "," << int(expected.green)
                << "," << int(expected.blue);
        }
    }
    EXPECT_EQ(at, read.size());
}
