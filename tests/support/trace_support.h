// Test helpers over captured diagnostics: the bare texts of the warnings
// (without the "WARNING (offset ...): " lead) and whole trace lines.
#pragma once

#include <string>
#include <vector>

#include "parser_support.h"

inline std::vector<std::string> warning_texts(const diagnostics_capture &capture) {
    std::vector<std::string> texts;
    for (const std::string &line : capture.warnings()) {
        size_t colon = line.find("): ");
        texts.push_back(colon == std::string::npos ? line : line.substr(colon + 3));
    }
    return texts;
}

inline std::vector<std::string> trace_lines(const diagnostics_capture &capture) {
    std::vector<std::string> lines;
    for (const captured_line &line : capture.lines) lines.push_back(line.text);
    return lines;
}
