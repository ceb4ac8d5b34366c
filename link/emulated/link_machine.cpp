// The emulated handheld's machine: its info file (machine and owner
// information, processes, family), the remote procedures that report and
// change them (processes, programs, the clock). The clock counts
// microseconds since 1970 and runs with the PC's clock plus whatever offset
// link_set_clock gave it.
//
// The info file "handheld.txt" in the root holds lines "key = value" (UTF-8;
// "#" starts a comment line): family (series5 or sibo), machine_type,
// machine_name, version, build, unique_id (two numbers: high low), tz_offset,
// language, owner (one line of the owner text; repeated for more lines),
// process (a name ending in "$" and its number, then its arguments), clock
// (seconds since 1970 the handheld clock shows when the info file is read;
// from then on it runs with the PC's clock).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "link_emulator.h"
#include "local_files.h"

namespace {

// Strips leading and trailing spaces, tabs, CRs and LFs, so "  a b \r\n" becomes "a b"; text made
// only of those characters gives an empty string.
std::string trim(const std::string &text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Gives the PC's wall clock in microseconds since 1970 as seconds times 1000000 plus the
// microsecond part, so 2 s and 500000 us give 2500000.
int64_t pc_clock_us() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

// Keys it does not know are ignored. A later line for the same key replaces the earlier value,
// except owner and process, which add to it. Numbers are read with strtoul and strtol, so a value
// that is not a number gives 0.
void apply_info_line(const std::string &key, const std::string &value) {
    if (key == "family") {
        // Only "sibo", "Sibo", "SIBO" or "3" select SIBO; any other value, "series5" included,
        // selects Series 5.
        handheld.family = (value == "sibo" || value == "Sibo" || value == "SIBO" || value == "3")
                              ? MACHINE_FAMILY_SIBO
                              : MACHINE_FAMILY_SERIES_5;
        // Choosing SIBO also sets the machine type and name, so machine_type or machine_name lines
        // above the family line are overwritten, and those below it win.
        if (handheld.family == MACHINE_FAMILY_SIBO) {
            handheld.machine_type = 5;
            handheld.machine_name = "Emulated Series 3";
        }
    } else if (key == "machine_type") {
        handheld.machine_type = static_cast<uint16_t>(strtoul(value.c_str(), nullptr, 10));
    } else if (key == "machine_name") {
        handheld.machine_name = value;
    } else if (key == "version") {
        handheld.version = static_cast<uint16_t>(strtoul(value.c_str(), nullptr, 10));
    } else if (key == "build") {
        handheld.build = static_cast<uint16_t>(strtoul(value.c_str(), nullptr, 10));
    } else if (key == "unique_id") {
        unsigned long high = 0;
        unsigned long low = 0;
        // Both halves change only when two numbers parse; otherwise the earlier unique id stays.
        if (sscanf(value.c_str(), "%lu %lu", &high, &low) == 2) {
            handheld.unique_id_high = static_cast<uint32_t>(high);
            handheld.unique_id_low = static_cast<uint32_t>(low);
        }
    } else if (key == "tz_offset") {
        handheld.tz_offset = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    } else if (key == "language") {
        handheld.language = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    } else if (key == "owner") {
        // Owner lines are joined by newlines, so "owner = A" then "owner = B" gives "A\nB".
        if (!handheld.owner.empty()) {
            handheld.owner += "\n";
        }
        handheld.owner += value;
    } else if (key == "clock") {
        // Held within 0 .. 2^40 seconds so that the microseconds fit 64 bits.
        long long seconds = strtoll(value.c_str(), nullptr, 10);
        // The offset is the shown time minus the PC's time now, so the PC clock plus the offset
        // reads the given seconds at this moment and then runs on with the PC. For example, clock
        // = 100 with the PC at 1000 s gives an offset of 100000000 - 1000000000 = -900000000 us.
        seconds = seconds < 0 ? 0 : seconds > (1LL << 40) ? (1LL << 40) : seconds;
        handheld.clock_offset_us = static_cast<int64_t>(seconds) * 1000000 - pc_clock_us();
    } else if (key == "process") {
        // The value is split at its first blank or tab: "Word$3 a b" gives the name "Word$3" and
        // the arguments "a b". A value with no blank becomes the name alone, with empty arguments.
        size_t blank = value.find_first_of(" \t");
        emulated_process process;
        process.name = value.substr(0, blank);
        process.arguments = blank == std::string::npos ? "" : trim(value.substr(blank));
        handheld.processes.push_back(process);
    }
}

// Each remote procedure here asks call_refused first, with CALL_ON_RPC. When it refuses, the
// result it wrote is what the call returns.
bool refused(const char *call, int *result) {
    return call_refused(call, CALL_ON_RPC, result);
}

}  // namespace

// Everything except the root and the four connection flags goes back to emulated_handheld's
// defaults before the file is read. A missing or unreadable info file therefore leaves those
// defaults in place.
void read_handheld_info(void) {
    emulated_handheld fresh;
    fresh.root = handheld.root;
    fresh.port_open = handheld.port_open;
    fresh.started = handheld.started;
    fresh.connected = handheld.connected;
    fresh.rpc_started = handheld.rpc_started;
    handheld = fresh;
    // Read only when it is a regular file beneath the root: a FIFO or device
    // would hold the connection, a link out of the root show another file.
    owned_descriptor root(open_folder_handle(handheld.root.c_str()));
    int descriptor = root.fd < 0 ? -1 : open_regular_file_beneath(root.fd, HANDHELD_INFO_FILE);
    FILE *file = descriptor < 0 ? nullptr : fdopen(descriptor, "r");
    if (file == nullptr) {
        // The descriptor is closed here only when fdopen failed, because no FILE owns it then.
        if (descriptor >= 0) {
            close(descriptor);
        }
        return;
    }
    char line[1024];
    while (fgets(line, sizeof line, file) != nullptr) {
        std::string text = trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        // The line splits at its first '=', so a value may itself hold '='. Lines without one are
        // skipped.
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        apply_info_line(trim(text.substr(0, equals)), trim(text.substr(equals + 1)));
    }
    fclose(file);
}

int emulated_get_machine_info(machine_info *info) {
    int result = 0;
    if (refused("link_get_machine_info", &result)) {
        return result;
    }
    if (info == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    *info = machine_info{};
    info->machine_type = handheld.machine_type;
    info->version = handheld.version;
    info->build = handheld.build;
    copy_text(info->machine_name, sizeof info->machine_name, utf8_to_psion(handheld.machine_name));
    info->unique_id_low = handheld.unique_id_low;
    info->unique_id_high = handheld.unique_id_high;
    // The handheld time is the PC's microseconds plus the offset, split into two 32-bit words,
    // index 0 going to clock_low and index 1 to clock_high.
    uint32_t clock[2];
    split_clock_words(static_cast<uint64_t>(pc_clock_us() + handheld.clock_offset_us), clock);
    info->clock_low = clock[0];
    info->clock_high = clock[1];
    info->tz_offset = handheld.tz_offset;
    info->language = handheld.language;
    return 0;
}

int emulated_get_owner_info(char *text) {
    int result = 0;
    if (refused("link_get_owner_info", &result)) {
        return result;
    }
    if (text == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    copy_text(text, LINK_OWNER_TEXT_SIZE, utf8_to_psion(handheld.owner));
    return 0;
}

int emulated_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count) {
    int result = 0;
    // The count is zeroed before the refusal check, so a caller that passes one sees 0 on every
    // failing path.
    if (count != nullptr) {
        *count = 0;
    }
    if (refused("link_get_process_list", &result)) {
        return result;
    }
    if (list == nullptr || count == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    resolved_path root;
    // The drive is only resolved to check that it is ready. The processes listed are the same for
    // any drive that resolves.
    if (int32_t error = resolve_psion_path(std::string(1, drive) + ":\\", false, &root); error != 0) {
        return report_psion_error(CALL_ON_RPC, error);
    }
    int32_t filled = 0;
    for (const emulated_process &process : handheld.processes) {
        // At most capacity entries are copied, and none when capacity is 0 or negative. Further
        // processes are not reported, and count gives how many were filled.
        if (filled >= capacity) {
            break;
        }
        list[filled] = process_entry{};
        copy_text(list[filled].name, sizeof list[filled].name, utf8_to_psion(process.name));
        copy_text(list[filled].arguments, sizeof list[filled].arguments, utf8_to_psion(process.arguments));
        filled++;
    }
    *count = filled;
    return 0;
}

int emulated_kill_process(const char *name) {
    int result = 0;
    if (refused("link_kill_process", &result)) {
        return result;
    }
    // A null name is looked for as the empty name. Only the first process whose name matches
    // exactly, case included, is removed.
    std::string wanted = name == nullptr ? "" : psion_to_utf8(name);
    for (size_t index = 0; index < handheld.processes.size(); index++) {
        if (handheld.processes[index].name == wanted) {
            handheld.processes.erase(handheld.processes.begin() + static_cast<long>(index));
            return 0;
        }
    }
    return report_psion_error(CALL_ON_RPC, current_errors().not_found);
}

int emulated_run_program(const char *program, const char *arguments) {
    int result = 0;
    if (refused("link_run_program", &result)) {
        return result;
    }
    resolved_path file;
    std::string path = program == nullptr ? "" : psion_to_utf8(program);
    if (int32_t error = resolve_psion_path(path, false, &file); error != 0) {
        return report_psion_error(CALL_ON_RPC, error);
    }
    if (file.is_directory) {
        return report_psion_error(CALL_ON_RPC, current_errors().access_denied);
    }
    // The process name is the path's last component without its final extension; a name starting
    // with its only dot keeps it. For example, "C:\\APP\\Word.app" with next_process_number 1
    // gives "Word$1", and the counter moves on to 2.
    std::string name = file.psion.substr(file.psion.rfind('\\') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    emulated_process process;
    process.name = name + "$" + std::to_string(handheld.next_process_number++);
    process.arguments = arguments == nullptr ? "" : psion_to_utf8(arguments);
    handheld.processes.push_back(process);
    return 0;
}

int emulated_set_clock(const uint32_t *clock) {
    int result = 0;
    if (refused("link_set_clock", &result)) {
        return result;
    }
    if (clock == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    // A SIBO machine refuses to set the clock, and its offset is left unchanged.
    if (handheld.family == MACHINE_FAMILY_SIBO) {
        return report_psion_error(CALL_ON_RPC, current_errors().not_supported);
    }
    // Resets the offset so the clock reads the given microseconds now. For example, a given time
    // of 5000000 with the PC at 2000000 us gives an offset of 3000000.
    handheld.clock_offset_us = static_cast<int64_t>(join_clock_words(clock[0], clock[1])) - pc_clock_us();
    return 0;
}
