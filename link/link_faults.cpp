// Fault injection of the emulated handheld, for tests: the environment
// variable TAVLNK_FAULTS lists items separated by ";":
//   call=CODE            the call returns CODE every time
//   call=CODE*N          ... the next N times only
//   call=20/ERROR[*N]    returns 20 with the handheld error ERROR (negative)
//                        in the last_error of the call's channel
//   call=delay:MS        the call waits MS milliseconds before it runs
//   call=delay:MS@BYTES  a copy call moves BYTES bytes, waits MS
//                        milliseconds, then moves the rest
//   call=CODE@BYTES[*N]  a copy call moves BYTES bytes of the file, then
//                        returns CODE (the link broke part-way)
//   ...*N                any of these, for the next N calls only
//   ...+K                any of these, beginning after K calls that run as
//                        usual (stat_file=21*2+3, set_attributes=delay:500*1+2)
//   version=M.mm         the library reports version M.mm
//   openat2=CODE         (any code) paths are walked name by name, as on a
//                        kernel without openat2 (open_beneath.cpp)
// "call" is a call name (link_open_port, stat_file, link_list_dir, ...).
// A code of 26 lets the call run and then returns 26, as the library does
// when a code page is unknown.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "link_internal.h"
#include "open_beneath.h"
#include "threads.h"

namespace {

struct fault_item {
    std::string call;
    int code = 0;
    int32_t psion_error = 0;
    long remaining = -1;     // -1: every time
    long skipped = 0;        // calls that run as usual before the fault begins
    uint32_t delay_ms = 0;
    long long after_bytes = -1;  // >= 0: a break part-way through a copy
};

std::mutex fault_lock;
std::string parsed_text;
std::vector<fault_item> items;
int version_override = -1;

void parse_faults(const char *text) {
    items.clear();
    version_override = -1;
    parsed_text = text;
    std::string all = text;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string item = all.substr(start, end - start);
        start = end + 1;
        size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        fault_item fault;
        fault.call = item.substr(0, equals);
        std::string action = item.substr(equals + 1);
        if (fault.call == "version") {
            int major = 0;
            int minor = 0;
            if (sscanf(action.c_str(), "%d.%d", &major, &minor) == 2) {
                version_override = ((major & 0xFF) << 8) | (minor & 0xFF);
            }
            continue;
        }
        char *rest = nullptr;
        bool delay = action.rfind("delay:", 0) == 0;
        if (delay) {
            fault.delay_ms = static_cast<uint32_t>(strtoul(action.c_str() + 6, &rest, 10));
        } else {
            fault.code = static_cast<int>(strtol(action.c_str(), &rest, 10));
        }
        if (!delay && *rest == '/') {
            fault.psion_error = static_cast<int32_t>(strtol(rest + 1, &rest, 10));
        }
        if (*rest == '@') {
            fault.after_bytes = strtoll(rest + 1, &rest, 10);
            if (fault.after_bytes < 0) {
                continue;
            }
        }
        if (*rest == '*') {
            fault.remaining = strtol(rest + 1, &rest, 10);
        }
        if (*rest == '+') {
            fault.skipped = strtol(rest + 1, &rest, 10);
        }
        if (fault.code != 0 || fault.delay_ms > 0) {
            items.push_back(fault);
        }
    }
}

// True when a fault of a limited count or a later start applies to this
// call, which is counted.
bool fault_applies(fault_item &item) {
    if (item.skipped > 0) {
        item.skipped--;
        return false;
    }
    if (item.remaining == 0) {
        return false;
    }
    if (item.remaining > 0) {
        item.remaining--;
    }
    return true;
}

// Re-reads the variable when it changed (tests set it between calls).
void refresh_faults() {
    const char *text = getenv("TAVLNK_FAULTS");
    if (text == nullptr) {
        text = "";
    }
    if (parsed_text != text) {
        parse_faults(text);
    }
}

bool openat2_faulted(void);

// The platform's opens beneath a folder ask the item "openat2" (set once,
// as the library loads).
const bool walk_hook_set = (set_open_beneath_walk_hook(openat2_faulted), true);

}  // namespace

int injected_fault(const char *call, link_call_channel channel) {
    uint32_t delay_ms = 0;
    int code = 0;
    int32_t psion_error = 0;
    {
        std::lock_guard<std::mutex> guard(fault_lock);
        refresh_faults();
        for (fault_item &item : items) {
            if (item.call != call) {
                continue;
            }
            if (item.delay_ms > 0) {
                if (item.after_bytes < 0 && fault_applies(item)) {
                    delay_ms += item.delay_ms;
                }
            } else if (code == 0 && item.after_bytes < 0 && item.skipped > 0) {
                item.skipped--;
            } else if (code == 0 && item.remaining != 0 && item.after_bytes < 0) {
                code = item.code;
                psion_error = item.psion_error;
                if (item.remaining > 0) {
                    item.remaining--;
                }
            }
        }
    }
    if (delay_ms > 0) {
        sleep_ms(delay_ms);
    }
    if (code == LINK_ERROR_PSION && psion_error != 0) {
        return report_psion_error(channel, psion_error);
    }
    return code;
}

int injected_break(const char *call, long long *bytes) {
    std::lock_guard<std::mutex> guard(fault_lock);
    refresh_faults();
    for (fault_item &item : items) {
        if (item.call == call && item.delay_ms == 0 && item.after_bytes >= 0 && item.remaining != 0) {
            if (item.skipped > 0) {
                item.skipped--;
                continue;
            }
            if (item.remaining > 0) {
                item.remaining--;
            }
            *bytes = item.after_bytes;
            return item.code;
        }
    }
    return 0;
}

uint32_t injected_pause(const char *call, long long *bytes) {
    std::lock_guard<std::mutex> guard(fault_lock);
    refresh_faults();
    for (fault_item &item : items) {
        if (item.call == call && item.delay_ms > 0 && item.after_bytes >= 0 && fault_applies(item)) {
            *bytes = item.after_bytes;
            return item.delay_ms;
        }
    }
    return 0;
}

int reported_version(void) {
    std::lock_guard<std::mutex> guard(fault_lock);
    refresh_faults();
    return version_override >= 0 ? version_override : 0x0133;
}

namespace {

bool openat2_faulted(void) {
    return injected_fault("openat2", CALL_ON_FILE) != 0;
}

}  // namespace
