// The link library's variables, its version, and the life of a link to the
// emulated handheld: the port (the root directory), start, connection, RPC,
// and the print server whose data comes from the FIFO "print" in the root.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "code_page.h"
#include "link_emulator.h"
#include "os_errors.h"

char link_port_name[LINK_PORT_NAME_SIZE] = "COM1";
int32_t link_baud_rate = 115200;
char link_psion_code_page[32] = "IBM-1252";
// Set during static initialisation from the PC's locale, before any call; check_code_pages pairs
// it with link_psion_code_page.
const char *link_pc_code_page = locale_code_page();
int32_t link_machine_family = MACHINE_FAMILY_SERIES_5;
dir_entry *link_dir_list = nullptr;
int32_t link_dir_count = 0;
const char *link_all_files_pattern = "*.*";
const char *link_drive_list_path = "::";
// Indexed by the three channel numbers below; report_psion_error stores a handheld error code here
// only for an index from 0 to 2.
link_channel link_channels[3] = {};
int32_t link_file_channel = 0;
int32_t link_rpc_channel = 1;
int32_t link_print_channel = 2;
event_semaphore *link_stop_event = nullptr;
device_handle link_print_handle = 0;
// Scales the print stream's read timeout as 100 * unit + 100 ms: 0 gives 100 ms, 3 gives 400 ms.
int32_t link_read_timeout_unit = 0;

emulated_handheld handheld;

namespace {

std::once_flag stop_event_once;

// call_once lets every entry point that may come first (version check, port open, print server)
// create the stop event, while only one semaphore is ever made, even when such calls race.
void create_stop_event() {
    std::call_once(stop_event_once, [] { create_event_semaphore(&link_stop_event, 0); });
}

// Positional fields in family_errors order; current_errors picks this table or the SIBO one by
// handheld.family. The SIBO table reuses its invalid-operation code for two slots.
const family_errors series_5_errors = {
    PSION_5_ERROR_NOT_FOUND, PSION_5_ERROR_PATH_NOT_FOUND, PSION_5_ERROR_ALREADY_EXISTS,
    PSION_5_ERROR_ACCESS_DENIED, PSION_5_ERROR_BAD_NAME, PSION_5_ERROR_IN_USE,
    -18 /* not ready */, PSION_5_ERROR_NOT_SUPPORTED, PSION_5_ERROR_DISK_FULL,
};
const family_errors sibo_errors = {
    PSION_SIBO_ERROR_NOT_FOUND, PSION_SIBO_ERROR_NO_DIRECTORY, PSION_SIBO_ERROR_ALREADY_EXISTS,
    PSION_SIBO_ERROR_ACCESS_DENIED, PSION_SIBO_ERROR_BAD_NAME, PSION_SIBO_ERROR_INVALID_OPERATION,
    PSION_SIBO_ERROR_NO_DEVICE, PSION_SIBO_ERROR_INVALID_OPERATION, PSION_SIBO_ERROR_WRITE,
};

// 26 when a code page of the link is unknown to iconv (texts then pass unchanged).
int check_code_pages() {
    // The converter is opened only to learn whether iconv knows both names, and is closed again at
    // once; (iconv_t)-1 is iconv's failure value.
    iconv_t to_psion = open_code_page_converter(link_psion_code_page, link_pc_code_page);
    if (to_psion == reinterpret_cast<iconv_t>(-1)) {
        return LINK_ERROR_NO_LOCALE_TABLES;
    }
    iconv_close(to_psion);
    return 0;
}

// Runs a call's fault injection; true when the call must return *result now.
bool faulted(const char *call, link_call_channel channel, int *result) {
    *result = injected_fault(call, channel);
    // An injected 26 does not stop the call: the caller runs its real work, and after_run reports
    // the 26 only if that work succeeded.
    return *result != 0 && *result != LINK_ERROR_NO_LOCALE_TABLES;
}

// The result of a call that ran: a code of 26 from fault injection shows now.
int after_run(int injected, int result) {
    // A real failure outranks the injected code: injected 26 with result 0 gives 26, injected 26
    // with result 2 gives 2, and injected 0 gives result.
    return result == 0 ? injected : result;
}

}  // namespace

// Order matters: injected faults come before the connection check. An injected 26 passes through
// in *result with false, so callers that return result still report it.
bool call_refused(const char *call, link_call_channel channel, int *result) {
    if (faulted(call, channel, result)) {
        return true;
    }
    if (!handheld.connected) {
        *result = LINK_ERROR_BREAK_CONNECTION;
        return true;
    }
    return false;
}

const family_errors &current_errors(void) {
    return handheld.family == MACHINE_FAMILY_SIBO ? sibo_errors : series_5_errors;
}

int report_psion_error(link_call_channel channel, int32_t error) {
    // CALL_ON_RPC and CALL_ON_PRINT pick their channel variables; any other channel falls to the
    // file channel. Those variables can be reassigned, hence the range check.
    int32_t index = channel == CALL_ON_RPC ? link_rpc_channel : channel == CALL_ON_PRINT ? link_print_channel
                                                                                         : link_file_channel;
    if (index >= 0 && index < 3) {
        link_channels[index].last_error = error;
    }
    // Callers always get LINK_ERROR_PSION; the handheld's own code is kept only as the channel's
    // last_error.
    return LINK_ERROR_PSION;
}

// The port name must be an existing directory. realpath makes it absolute with links resolved, and
// the trailing slash is dropped (except for "/" itself) so root + "/" + name never doubles it.
int open_emulated_root(const char *port_name) {
    if (port_name == nullptr || port_name[0] == '\0') {
        return OS_ERROR_OPEN_FAILED;
    }
    struct stat info {};
    if (stat(port_name, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return OS_ERROR_OPEN_FAILED;
    }
    char *real = realpath(port_name, nullptr);
    if (real == nullptr) {
        return os_error_from_errno(errno);
    }
    handheld.root = real;
    free(real);
    if (handheld.root.size() > 1 && handheld.root.back() == '/') {
        handheld.root.pop_back();
    }
    read_handheld_info();
    return 0;
}

int link_check_version(const char *expected) {
    create_stop_event();
    // Both the identification string and the reported version 0x0133 must match; anything else
    // gives 0, including a null string.
    if (expected == nullptr || strcmp(expected, LINK_LIBRARY_IDENTIFICATION) != 0) {
        return 0;
    }
    return reported_version() == 0x0133 ? 1 : 0;
}

int link_get_version(void) {
    return reported_version();
}

int link_open_port(const char *port_name, int32_t baud_rate) {
    create_stop_event();
    int injected = 0;
    if (faulted("link_open_port", CALL_ON_FILE, &injected)) {
        return injected;
    }
    if (baud_rate <= 0) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    int result = open_emulated_root(port_name);
    if (result != 0) {
        return result;
    }
    // The port stays open even when check_code_pages gives 26, which the link treats as texts
    // passing unchanged.
    handheld.port_open = true;
    return after_run(injected, check_code_pages());
}

int link_detect_baud(const char *port_name, int32_t *baud_rate) {
    int injected = 0;
    if (faulted("link_detect_baud", CALL_ON_FILE, &injected)) {
        return injected;
    }
    struct stat info {};
    // Detection only checks that the port names a directory; the rate it reports is always 115200.
    if (baud_rate == nullptr || port_name == nullptr || stat(port_name, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return LINK_ERROR_NO_BAUD_RATE;
    }
    *baud_rate = 115200;
    return injected;
}

int link_start(void) {
    int injected = 0;
    if (faulted("link_start", CALL_ON_FILE, &injected)) {
        return injected;
    }
    // The states build in order: open_port, then start, then connect. A missing earlier step makes
    // the next one report LINK_ERROR_TIMEOUT.
    if (!handheld.port_open) {
        return LINK_ERROR_TIMEOUT;
    }
    handheld.started = true;
    return injected;
}

int link_connect(void) {
    int injected = 0;
    if (faulted("link_connect", CALL_ON_FILE, &injected)) {
        return injected;
    }
    if (!handheld.started) {
        return LINK_ERROR_TIMEOUT;
    }
    handheld.connected = true;
    link_machine_family = handheld.family;
    handheld.current_dir = handheld.family == MACHINE_FAMILY_SIBO ? "M:\\" : "C:\\";
    return injected;
}

// The RPC start-up steps: each needs the connection.
static int rpc_step(const char *call) {
    // All four RPC start-up calls run this same step, so any one of them marks RPC started once
    // connected.
    int result = 0;
    if (call_refused(call, CALL_ON_RPC, &result)) {
        return result;
    }
    handheld.rpc_started = true;
    return result;
}

int link_start_rpc(void) { return rpc_step("link_start_rpc"); }
int link_prepare_rpc_1(void) { return rpc_step("link_prepare_rpc_1"); }
int link_prepare_rpc_2(void) { return rpc_step("link_prepare_rpc_2"); }
int link_prepare_rpc_3(void) { return rpc_step("link_prepare_rpc_3"); }

int link_end_print_support(void) {
    int injected = 0;
    return faulted("link_end_print_support", CALL_ON_PRINT, &injected) ? injected : 0;
}

int link_stop_rpc(void) {
    int injected = 0;
    if (faulted("link_stop_rpc", CALL_ON_RPC, &injected)) {
        return injected;
    }
    // Unlike the start-up steps, stopping needs no connection; link_disconnect clears rpc_started
    // too.
    handheld.rpc_started = false;
    return 0;
}

int link_disconnect(void) {
    int injected = 0;
    if (faulted("link_disconnect", CALL_ON_FILE, &injected)) {
        return injected;
    }
    handheld.connected = false;
    handheld.rpc_started = false;
    return 0;
}

int link_close_port(void) {
    int injected = 0;
    if (faulted("link_close_port", CALL_ON_FILE, &injected)) {
        return injected;
    }
    // Clears the whole chain, so link_start and link_connect must run again after the next
    // link_open_port.
    handheld.port_open = false;
    handheld.started = false;
    handheld.connected = false;
    return 0;
}

int link_prepare_print_server(void) {
    create_stop_event();
    int injected = 0;
    return faulted("link_prepare_print_server", CALL_ON_PRINT, &injected) ? injected : 0;
}

int link_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle) {
    create_stop_event();
    int injected = 0;
    if (faulted("link_start_print_server", CALL_ON_PRINT, &injected)) {
        return injected;
    }
    if (print_handle == nullptr || baud_rate <= 0) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    int result = open_emulated_root(port_name);
    if (result != 0) {
        return result;
    }
    std::string fifo = handheld.root + "/" + HANDHELD_PRINT_FIFO;
    struct stat info {};
    // lstat keeps a symbolic link from counting as the FIFO. A missing FIFO is created with mode
    // 0600, and any other existing file refuses the open.
    if (lstat(fifo.c_str(), &info) != 0) {
        if (errno != ENOENT || mkfifo(fifo.c_str(), 0600) != 0) {
            return os_error_from_errno(errno);
        }
    } else if (!S_ISFIFO(info.st_mode)) {
        return OS_ERROR_OPEN_FAILED;
    }
    // Read and write, so that the stream never ends when a writer closes.
    int descriptor = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return os_error_from_errno(errno);
    }
    device_handle handle = 0;
    result = device_adopt(descriptor, &handle);
    // The descriptor passes to the device layer only when adopting succeeds; on failure it is
    // still ours to close.
    if (result != 0) {
        close(descriptor);
        return result;
    }
    // Bounds each print read by link_read_timeout_unit, so a reader of the print stream returns
    // with no data instead of blocking forever.
    device_set_read_timeout(handle, static_cast<uint32_t>(100 * link_read_timeout_unit + 100));
    *print_handle = handle;
    return after_run(injected, check_code_pages());
}

int link_stop_print_server(device_handle print_handle) {
    int injected = 0;
    if (faulted("link_stop_print_server", CALL_ON_PRINT, &injected)) {
        return injected;
    }
    // Per device.h, closing also ends at once a read waiting on this handle in another thread.
    return device_close(print_handle);
}
