// Test helper for the file readers: a whole file parsed through the parse
// entry, with its status, the parsed file (released when the result goes),
// the bare texts of the warnings it gave and its whole trace at the level
// asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "parser_support.h"
#include "psion_file.h"
#include "trace_support.h"

struct psion_file_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_file_ptr = std::unique_ptr<psion_file, psion_file_release>;

struct parsed {
    status_code status;
    psion_file_ptr file;
    std::vector<std::string> warnings;
    std::vector<std::string> trace;
};

inline parsed parse(const std::vector<uint8_t> &data, int level = MESSAGE_WARNING) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture capture(level);
    psion_file *f = nullptr;
    status_code status = parse_psion_file(b.get(), &f);
    return {status, psion_file_ptr(f), warning_texts(capture), trace_lines(capture)};
}
