// handheld.txt for the double: key = value lines (UTF-8, '#' starts a
// comment line) that describe the machine, the owner, the processes and the
// clock; texts go to the wire in CP1252.
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>

#include "cp1252.h"
#include "handheld_state.h"

namespace {

// Strips spaces, tabs and carriage returns, so CRLF files read the same. A blank line gives "".
std::string trim(const std::string &text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string wire_text(const std::string &utf8) {
    std::string wire;
    // Text with no CP1252 form keeps its UTF-8 bytes instead of being dropped.
    return utf8_to_cp1252(utf8, &wire) ? wire : utf8;
}

int64_t pc_clock_us() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

} // namespace

int64_t handheld_local_us(const handheld_state *state) {
    // For example, with tz_offset 3600 and no clock offset, the result is the PC's UTC clock plus
    // one hour.
    return pc_clock_us() + static_cast<int64_t>(state->tz_offset) * 1000000 + state->clock_offset_us;
}

void load_handheld_info(handheld_state *state) {
    std::string path = state->root + "/handheld.txt";
    struct stat info {};
    // lstat means a link named handheld.txt is ignored, like a missing file, and the defaults
    // stand.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    std::ifstream file(path);
    std::string line;
    bool clock_given = false;
    int64_t clock_seconds = 0;
    // Later keys overwrite earlier ones, except owner and process, which append. Lines without '='
    // and unknown keys are skipped, and unparsable numbers read as 0.
    while (std::getline(file, line)) {
        std::string text = trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = trim(text.substr(0, equals));
        std::string value = trim(text.substr(equals + 1));
        if (key == "family") {
            // Any family other than "sibo" clears the flag.
            state->sibo = value == "sibo";
        } else if (key == "machine_type") {
            state->machine_type = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
        } else if (key == "machine_name") {
            state->machine_name = wire_text(value);
        } else if (key == "version") {
            state->version = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
        } else if (key == "build") {
            state->build = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
        } else if (key == "unique_id") {
            // Takes two numbers in base 0, so hex works: "0x12 0x34" gives high 0x12 and low 0x34.
            // With only one number, low is 0.
            char *end = nullptr;
            state->unique_id_high = static_cast<uint32_t>(strtoul(value.c_str(), &end, 0));
            state->unique_id_low = static_cast<uint32_t>(strtoul(end, nullptr, 0));
        } else if (key == "tz_offset") {
            state->tz_offset = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
        } else if (key == "language") {
            state->language = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
        } else if (key == "owner") {
            state->owner.push_back(wire_text(value));
        } else if (key == "process") {
            // For example, "Word$42 C:\Docs\Letter" gives id "Word.$42", command line
            // "Z:\System\Apps\Word\Word.app" and document "C:\Docs\Letter". A name without '$' is
            // its own id and program.
            size_t blank = value.find_first_of(" \t");
            std::string name = wire_text(value.substr(0, blank));
            handheld_process process;
            size_t dollar = name.find('$');
            process.id = dollar == std::string::npos || name.find(".$") != std::string::npos
                             ? name
                             : name.substr(0, dollar) + "." + name.substr(dollar);
            std::string program = name.substr(0, dollar);
            process.command_line = "Z:\\System\\Apps\\" + program + "\\" + program + ".app";
            process.document = blank == std::string::npos ? "" : wire_text(trim(value.substr(blank)));
            state->processes.push_back(process);
        } else if (key == "clock") {
            clock_given = true;
            clock_seconds = strtoll(value.c_str(), nullptr, 10);
        }
    }
    // For example, clock 1000 with tz_offset 3600 sets the offset so that handheld_local_us
    // returns 1000 s exactly at load time.
    if (clock_given) {
        // The clock key is what the handheld's own (local) clock shows now.
        state->clock_offset_us = clock_seconds * 1000000 - pc_clock_us() - static_cast<int64_t>(state->tz_offset) * 1000000;
    }
}
