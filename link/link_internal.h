// Inner parts of the link library that every backend shares: the table of
// backends (one row per way of reaching a handheld, chosen by the port name),
// fault injection for tests, the channels' last errors, the code-page check
// and texts between the handheld's code page and UTF-8. Nothing outside
// link/ includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tavlnk.h"

// One way of reaching a handheld: a row of the backend table. Every call of
// tavlnk.h that works on a handheld goes to the row chosen at link_open_port
// (or link_detect_baud, link_start_print_server) by the port name.
struct link_backend {
    const char *name;                              // shown in failure lines: "emulated", "ncpd"
    bool (*selects)(const char *port_name);        // true for a port name this backend serves
    int (*open_port)(const char *port_name, int32_t baud_rate);
    int (*detect_baud)(const char *port_name, int32_t *baud_rate);
    int (*start)(void);
    int (*connect)(void);
    int (*start_rpc)(void);
    int (*prepare_rpc_1)(void);
    int (*prepare_rpc_2)(void);
    int (*prepare_rpc_3)(void);
    int (*end_print_support)(void);
    int (*stop_rpc)(void);
    int (*disconnect)(void);
    int (*close_port)(void);
    int (*prepare_print_server)(void);
    int (*start_print_server)(const char *port_name, int32_t baud_rate, device_handle *print_handle);
    int (*stop_print_server)(device_handle print_handle);
    int (*copy_to_psion)(const char *pc_path, const char *psion_path);
    int (*copy_from_psion)(const char *psion_path, const char *pc_path);
    int (*set_dir)(const char *path);
    int (*get_dir)(char *buffer);
    int (*list_dir)(const char *pattern);
    void (*begin_walk)(void);
    void (*end_walk)(void);
    int (*get_machine_info)(machine_info *info);
    int (*get_owner_info)(char *text);
    int (*get_process_list)(char drive, process_entry *list, int32_t capacity, int32_t *count);
    int (*kill_process)(const char *name);
    int (*run_program)(const char *program, const char *arguments);
    int (*set_clock)(const uint32_t *clock);
    const file_operations *file_ops;               // the remote file operations
};

// The rows of the backends (link/emulated, link/ncpd).
extern const link_backend emulated_backend;
extern const link_backend ncpd_backend;

// The line link_failure_text gives: set by a backend where a call fails,
// emptied when a port is opened.
void set_link_failure(const std::string &text);

// Sorts the entries by name and hands them out as the listing, in
// link_dir_list (which holds none before) and link_dir_count: 0, or
// LINK_ERROR_NO_MEMORY.
int hand_out_listing(std::vector<dir_entry> &entries);

// Writes all of length bytes to fd; false on a write error.
bool write_all_bytes(int fd, const char *bytes, size_t length);

// Creates link_stop_event once.
void create_link_stop_event(void);
// 26 when a code page of the link is unknown to iconv (texts then pass unchanged).
int check_link_code_pages(void);

// Channel a call reports on.
enum link_call_channel { CALL_ON_FILE, CALL_ON_RPC, CALL_ON_PRINT };
// Records a handheld error on a channel and returns LINK_ERROR_PSION.
int report_psion_error(link_call_channel channel, int32_t error);

// Fault injection: the code a call must return instead of running (0 none),
// after any delay set for it. A code of 26 means: run, then return 26.
int injected_fault(const char *call, link_call_channel channel);
// Fault injection of a break part-way through a copy: the code the copy call
// must return once it has moved *bytes bytes, or 0 when none is set.
int injected_break(const char *call, long long *bytes);
// Fault injection of a pause part-way through a copy: the milliseconds the
// copy call must wait once it has moved *bytes bytes, or 0 when none is set.
uint32_t injected_pause(const char *call, long long *bytes);
// The version the library reports, as changed by fault injection.
int reported_version(void);

// Texts between the handheld's code page and UTF-8 (file names, info texts).
std::string psion_to_utf8(const char *text);
std::string utf8_to_psion(const std::string &text);
// Copies text into a fixed buffer, cut to fit.
void copy_text(char *buffer, size_t size, const std::string &text);

// Case-insensitive match of a UTF-8 name against a pattern with "*" and "?"
// (a final ".*" also matches a name without a dot).
bool match_psion_pattern(const std::string &name, const std::string &pattern);
// Case-insensitive comparison of two UTF-8 names.
bool same_name(const std::string &a, const std::string &b);
// The family's wording of attributes: five letters, "-" for a bit not set.
char *psion_attribute_text(int32_t attributes, char *text);

// A 64-bit clock value from its two words, and back (out: low, then high).
uint64_t join_clock_words(uint32_t low, uint32_t high);
void split_clock_words(uint64_t value, uint32_t *out);
