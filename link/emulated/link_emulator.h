// Inner parts of the emulated handheld, shared by the source files of the
// emulated backend: the connection state, the handheld's settings from its
// info file, path resolution inside the root, and every call of the backend's
// row. Nothing outside link/emulated/ includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "open_beneath.h"
#include "link_internal.h"

// The info file in the root that describes the handheld.
inline constexpr char HANDHELD_INFO_FILE[] = "handheld.txt";
// The FIFO in the root whose bytes are the handheld's print data.
inline constexpr char HANDHELD_PRINT_FIFO[] = "print";

struct emulated_process {
    std::string name;       // "Word$42", in the PC's UTF-8
    std::string arguments;
};

struct emulated_handheld {
    bool port_open = false;
    bool started = false;
    bool connected = false;
    bool rpc_started = false;
    std::string root;              // real path of the root directory, without a trailing "/"
    int32_t family = MACHINE_FAMILY_SERIES_5;
    uint16_t machine_type = 32;
    std::string machine_name = "Emulated Series 5";
    uint16_t version = 1;
    uint16_t build = 0;
    uint32_t unique_id_high = 0;
    uint32_t unique_id_low = 1;
    int32_t tz_offset = 0;
    int32_t language = 1;
    int64_t clock_offset_us = 0;   // handheld clock minus the PC's, set by link_set_clock
    std::string owner;             // lines separated by line feeds
    std::vector<emulated_process> processes;
    int32_t next_process_number = 100;
    std::string current_dir;       // "C:\\DOCS\\", in UTF-8
};

extern emulated_handheld handheld;

// Handheld error codes of the connected family.
struct family_errors {
    int32_t not_found;
    int32_t path_not_found;
    int32_t already_exists;
    int32_t access_denied;
    int32_t bad_name;
    int32_t in_use;
    int32_t not_ready;
    int32_t not_supported;
    int32_t disk_full;
};
const family_errors &current_errors(void);

// Fault injection and the connection check that every call on the handheld
// begins with; true when the call must return *result at once.
bool call_refused(const char *call, link_call_channel channel, int *result);

// Opens the root a port name names: 0, or an operating-system code.
int open_emulated_root(const char *port_name);
// Reads the info file of the root into handheld (defaults for what it lacks).
void read_handheld_info(void);


// A handheld path resolved beneath its drive directory, with descriptors
// that the call's operations work through, so that nothing is looked up by
// its name again after the resolution.
struct resolved_path {
    std::string psion;         // the handheld path with the names as stored ("C:\\DOCS\\A.TXT")
    std::string relative;      // the same below the drive directory ("DOCS/A.TXT"; "" for the drive)
    std::string name;          // the last name: as stored, or as given when missing ("" for the drive)
    owned_descriptor drive;    // the drive directory (O_PATH)
    owned_descriptor parent;   // the directory that holds name (O_PATH); the drive for the drive itself
    owned_descriptor object;   // the file or directory itself (O_PATH), when it exists
    bool exists = false;
    bool is_directory = false;
    bool is_drive_root = false;
};

// Resolves a handheld path (UTF-8). The last name may be missing when
// allow_missing is set. Returns 0 or a handheld error code (negative).
int32_t resolve_psion_path(const std::string &path, bool allow_missing, resolved_path *resolved);
// The start of every file call: fault injection and the connection check;
// true when the call must return *result at once.
bool file_call_refused(const char *call, int *result);
// ... and of a file call on one handheld path, with the path resolved.
bool path_call_refused(const char *call, const char *path, bool allow_missing, resolved_path *resolved,
                       int *result);
// Resolves a handheld path given in the handheld's code page.
int32_t resolve_sent_path(const char *path, bool allow_missing, resolved_path *resolved);
// Records a handheld error on the file channel and returns LINK_ERROR_PSION.
int report_file_error(int32_t error);
// A size or count held within the range of int32 (negative ones as 0).
int32_t clamp_to_int32(long long value);

// Splits a pattern path into its directory (resolved) and its name pattern.
int32_t resolve_psion_pattern(const std::string &path, resolved_path *directory, std::string *pattern);

// Handheld attributes of the file that fd holds open (directory bit
// included); -1 when they cannot be read.
int32_t read_psion_attributes(int fd);
// Stores the attributes (the directory bit is ignored); 0 or a handheld error.
int32_t write_psion_attributes(int fd, int32_t attributes);

// The calls of the emulated backend's row (link_backend in link_internal.h).
int emulated_open_port(const char *port_name, int32_t baud_rate);
int emulated_detect_baud(const char *port_name, int32_t *baud_rate);
int emulated_start(void);
int emulated_connect(void);
int emulated_start_rpc(void);
int emulated_prepare_rpc_1(void);
int emulated_prepare_rpc_2(void);
int emulated_prepare_rpc_3(void);
int emulated_end_print_support(void);
int emulated_stop_rpc(void);
int emulated_disconnect(void);
int emulated_close_port(void);
int emulated_prepare_print_server(void);
int emulated_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle);
int emulated_stop_print_server(device_handle print_handle);
int emulated_copy_to_psion(const char *pc_path, const char *psion_path);
int emulated_copy_from_psion(const char *psion_path, const char *pc_path);
int emulated_set_dir(const char *path);
int emulated_get_dir(char *buffer);
int emulated_list_dir(const char *pattern);
void emulated_begin_walk(void);
void emulated_end_walk(void);
int emulated_get_machine_info(machine_info *info);
int emulated_get_owner_info(char *text);
int emulated_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count);
int emulated_kill_process(const char *name);
int emulated_run_program(const char *program, const char *arguments);
int emulated_set_clock(const uint32_t *clock);
extern const file_operations emulated_file_ops;
