// The life of a link to the emulated handheld: the port (the root
// directory), start, connection, RPC, and the print server whose data comes
// from the FIFO "print" in the root.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link_emulator.h"
#include "os_errors.h"

// The one state that every emulated call reads and changes; open_port, start and connect set
// port_open, started and connected in that order, each refusing to run before the one before it
// has run.
emulated_handheld handheld;

namespace {

// Codes in the order of the fields of family_errors, since the initializer is positional;
// current_errors hands this table out for every family but SIBO.
const family_errors series_5_errors = {
    PSION_5_ERROR_NOT_FOUND, PSION_5_ERROR_PATH_NOT_FOUND, PSION_5_ERROR_ALREADY_EXISTS,
    PSION_5_ERROR_ACCESS_DENIED, PSION_5_ERROR_BAD_NAME, PSION_5_ERROR_IN_USE,
    -18 /* not ready */, PSION_5_ERROR_NOT_SUPPORTED, PSION_5_ERROR_DISK_FULL,
};
// The SIBO table gives in_use and not_supported the same code.
const family_errors sibo_errors = {
    PSION_SIBO_ERROR_NOT_FOUND, PSION_SIBO_ERROR_NO_DIRECTORY, PSION_SIBO_ERROR_ALREADY_EXISTS,
    PSION_SIBO_ERROR_ACCESS_DENIED, PSION_SIBO_ERROR_BAD_NAME, PSION_SIBO_ERROR_INVALID_OPERATION,
    PSION_SIBO_ERROR_NO_DEVICE, PSION_SIBO_ERROR_INVALID_OPERATION, PSION_SIBO_ERROR_WRITE,
};

// Runs a call's fault injection; true when the call must return *result now.
bool faulted(const char *call, link_call_channel channel, int *result) {
    *result = injected_fault(call, channel);
    // A zero result or LINK_ERROR_NO_LOCALE_TABLES lets the call run; the latter stays in *result
    // so that after_run can still return it.
    return *result != 0 && *result != LINK_ERROR_NO_LOCALE_TABLES;
}

// The result of a call that ran: a code of 26 from fault injection shows now.
int after_run(int injected, int result) {
    // With LINK_ERROR_NO_LOCALE_TABLES injected and a run that gives 0, the injected code is
    // returned; any nonzero result of the run takes its place.
    return result == 0 ? injected : result;
}

}  // namespace

// Fault injection comes before the connection check, so an injected fault shows even without a
// connection.
bool call_refused(const char *call, link_call_channel channel, int *result) {
    if (faulted(call, channel, result)) {
        return true;
    }
    // Every call that starts here gets LINK_ERROR_BREAK_CONNECTION until emulated_connect has run.
    if (!handheld.connected) {
        *result = LINK_ERROR_BREAK_CONNECTION;
        return true;
    }
    return false;
}

const family_errors &current_errors(void) {
    return handheld.family == MACHINE_FAMILY_SIBO ? sibo_errors : series_5_errors;
}

int open_emulated_root(const char *port_name) {
    // A name without a "/" never names a folder: "COM1" or a stray "psion"
    // in the current folder is no handheld.
    if (port_name == nullptr || strchr(port_name, '/') == nullptr) {
        return OS_ERROR_OPEN_FAILED;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is taken; a missing path or a regular
    // file fails to open.
    if (stat(port_name, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return OS_ERROR_OPEN_FAILED;
    }
    // With a null buffer realpath allocates the resolved absolute path, which is copied into root
    // and then freed.
    char *real = realpath(port_name, nullptr);
    if (real == nullptr) {
        return os_error_from_errno(errno);
    }
    handheld.root = real;
    free(real);
    // Keeps root free of a trailing "/" for the joins done later; "/" itself, of size 1, stays as
    // it is.
    if (handheld.root.size() > 1 && handheld.root.back() == '/') {
        handheld.root.pop_back();
    }
    // The settings are read again from the root's info file each time a root is opened.
    read_handheld_info();
    return 0;
}

int emulated_open_port(const char *port_name, int32_t baud_rate) {
    int injected = 0;
    if (faulted("link_open_port", CALL_ON_FILE, &injected)) {
        return injected;
    }
    // The baud rate is only checked to be positive; no other use is made of it.
    if (baud_rate <= 0) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    int result = open_emulated_root(port_name);
    if (result != 0) {
        return result;
    }
    // port_open is set only once the root has opened, so a failed open leaves emulated_start
    // refusing.
    handheld.port_open = true;
    return after_run(injected, check_link_code_pages());
}

int emulated_detect_baud(const char *port_name, int32_t *baud_rate) {
    int injected = 0;
    if (faulted("link_detect_baud", CALL_ON_FILE, &injected)) {
        return injected;
    }
    struct stat info {};
    // Unlike open_emulated_root, a name without a "/" passes here as long as it is a directory.
    if (baud_rate == nullptr || port_name == nullptr || stat(port_name, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return LINK_ERROR_NO_BAUD_RATE;
    }
    *baud_rate = 115200;
    // injected is 0 here or LINK_ERROR_NO_LOCALE_TABLES.
    return injected;
}

int emulated_start(void) {
    int injected = 0;
    if (faulted("link_start", CALL_ON_FILE, &injected)) {
        return injected;
    }
    if (!handheld.port_open) {
        return LINK_ERROR_TIMEOUT;
    }
    handheld.started = true;
    return injected;
}

int emulated_connect(void) {
    int injected = 0;
    if (faulted("link_connect", CALL_ON_FILE, &injected)) {
        return injected;
    }
    if (!handheld.started) {
        return LINK_ERROR_TIMEOUT;
    }
    handheld.connected = true;
    // Every connect publishes the family and puts the current directory back at the drive root: M:
    // for SIBO, C: otherwise.
    link_machine_family = handheld.family;
    handheld.current_dir = handheld.family == MACHINE_FAMILY_SIBO ? "M:\\" : "C:\\";
    return injected;
}

// The RPC start-up steps: each needs the connection.
static int rpc_step(const char *call) {
    // The four RPC start-up calls share this step; each sets rpc_started, and none checks that the
    // others ran before it.
    int result = 0;
    if (call_refused(call, CALL_ON_RPC, &result)) {
        return result;
    }
    handheld.rpc_started = true;
    return result;
}

int emulated_start_rpc(void) { return rpc_step("link_start_rpc"); }
int emulated_prepare_rpc_1(void) { return rpc_step("link_prepare_rpc_1"); }
int emulated_prepare_rpc_2(void) { return rpc_step("link_prepare_rpc_2"); }
int emulated_prepare_rpc_3(void) { return rpc_step("link_prepare_rpc_3"); }

int emulated_end_print_support(void) {
    int injected = 0;
    // Only fault injection runs; no state changes.
    return faulted("link_end_print_support", CALL_ON_PRINT, &injected) ? injected : 0;
}

int emulated_stop_rpc(void) {
    int injected = 0;
    if (faulted("link_stop_rpc", CALL_ON_RPC, &injected)) {
        return injected;
    }
    // Stopping RPC needs no connection: only fault injection can refuse it.
    handheld.rpc_started = false;
    return 0;
}

int emulated_disconnect(void) {
    int injected = 0;
    if (faulted("link_disconnect", CALL_ON_FILE, &injected)) {
        return injected;
    }
    // The port stays open and started, so emulated_connect can run again without emulated_start.
    handheld.connected = false;
    handheld.rpc_started = false;
    return 0;
}

int emulated_close_port(void) {
    int injected = 0;
    if (faulted("link_close_port", CALL_ON_FILE, &injected)) {
        return injected;
    }
    // All three link flags drop, so the next session needs open_port, start and connect again.
    handheld.port_open = false;
    handheld.started = false;
    handheld.connected = false;
    return 0;
}

int emulated_prepare_print_server(void) {
    int injected = 0;
    return faulted("link_prepare_print_server", CALL_ON_PRINT, &injected) ? injected : 0;
}

int emulated_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle) {
    int injected = 0;
    if (faulted("link_start_print_server", CALL_ON_PRINT, &injected)) {
        return injected;
    }
    if (print_handle == nullptr || baud_rate <= 0) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    // The print server opens the root itself, so it runs without emulated_open_port; it replaces
    // handheld.root and rereads the info file.
    int result = open_emulated_root(port_name);
    if (result != 0) {
        return result;
    }
    std::string fifo = handheld.root + "/" + HANDHELD_PRINT_FIFO;
    struct stat info {};
    // lstat does not follow a link named "print": a link or any other non-FIFO entry fails to
    // open; a missing one is made as a FIFO only its owner can use.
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
    // device_adopt takes the descriptor only on success; on failure it is closed here so it does
    // not leak.
    result = device_adopt(descriptor, &handle);
    if (result != 0) {
        close(descriptor);
        return result;
    }
    // The timeout grows with link_read_timeout_unit: a unit of 10 gives 100 * 10 + 100 = 1100.
    device_set_read_timeout(handle, static_cast<uint32_t>(100 * link_read_timeout_unit + 100));
    *print_handle = handle;
    return after_run(injected, check_link_code_pages());
}

int emulated_stop_print_server(device_handle print_handle) {
    int injected = 0;
    if (faulted("link_stop_print_server", CALL_ON_PRINT, &injected)) {
        return injected;
    }
    // Stopping the print server only closes the handle; the FIFO stays in the root for the next
    // start.
    return device_close(print_handle);
}
