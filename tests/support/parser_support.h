// Test helpers for the parser: a buffer made from bytes, and a capture of the
// diagnostics lines that code under test reports (verbosity and handler are
// restored when the capture ends).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/buffer.h"
#include "common/diagnostics.h"

struct buffer_release {
    void operator()(buffer *b) const { free_buffer(b); }
};
using buffer_ptr = std::unique_ptr<buffer, buffer_release>;

inline buffer_ptr make_buffer(const std::vector<uint8_t> &bytes) {
    buffer_ptr b(new_buffer());
    for (uint8_t byte : bytes) {
        add_buffer_byte(b.get(), byte);
    }
    return b;
}

struct captured_line {
    int level;
    uint32_t offset;
    std::string text;
};

class diagnostics_capture {
  public:
    explicit diagnostics_capture(int level = MESSAGE_DEBUG)
        : saved_verbosity_(verbosity), saved_handler_(message_handler) {
        active() = this;
        verbosity = level;
        message_handler = record;
    }
    ~diagnostics_capture() {
        verbosity = saved_verbosity_;
        message_handler = saved_handler_;
        active() = nullptr;
    }
    diagnostics_capture(const diagnostics_capture &) = delete;
    diagnostics_capture &operator=(const diagnostics_capture &) = delete;

    std::vector<captured_line> lines;

    // The texts of the lines of one level, in order.
    std::vector<std::string> texts(int level) const {
        std::vector<std::string> result;
        for (const captured_line &line : lines) {
            if (line.level == level) {
                result.push_back(line.text);
            }
        }
        return result;
    }
    std::vector<std::string> warnings() const { return texts(MESSAGE_WARNING); }
    // Whether any line contains the text.
    bool contains(const std::string &text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const captured_line &line) {
            return line.text.find(text) != std::string::npos;
        });
    }

  private:
    static diagnostics_capture *&active() {
        static diagnostics_capture *current = nullptr;
        return current;
    }
    static void record(int level, uint32_t offset, const char *line) {
        if (active() != nullptr) {
            active()->lines.push_back({level, offset, line});
        }
    }
    int saved_verbosity_;
    message_handler_routine saved_handler_;
};
