// Inner parts of the ncpd backend, shared by its source files: which ncpd a
// port name means, the state of the link through it (the daemon we started,
// the sockets of the file server and of the remote commands, the handheld's
// current directory and time zone), requests with their time-outs and the
// reconnection after the handheld dropped, and every call of the backend's
// row. Nothing outside link/ncpd/ includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "link_internal.h"
#include "ncpd_wire.h"

// What a port name asks of the ncpd backend.
struct ncpd_target {
    bool own_daemon = false;   // a serial device: we start ncpd on it
    std::string device;        // that device ("/dev/ttyUSB0"; COMn gives /dev/ttyS(n-1))
    ncpd_address address;      // the ncpd to talk to (ours: a free loopback port)
};
// True when the port name selects the ncpd backend ("ncpd", "ncpd:PORT",
// "ncpd:HOST:PORT", a path under /dev that is no folder, "COMn"), and what
// it asks in *target (when given).
bool parse_ncpd_port(const char *port_name, ncpd_target *target);

// What a copy to the handheld that broke part-way left there: our hidden
// new file (sizes -1: removed whatever it holds), or the part of a copy
// under the target's own name, removed only while it holds from least_size
// (the bytes acknowledged) to most_size (the bytes sent), so that a file
// made there meanwhile stays.
struct ncpd_leftover {
    std::string name;
    int64_t least_size = -1;
    int64_t most_size = -1;
};

struct ncpd_state {
    std::string port_name;           // as given, for the failure lines
    ncpd_target target;
    pid_t daemon = -1;               // our own ncpd, while it runs
    std::string daemon_log;          // where it writes
    int32_t baud_rate = 0;           // 0: ncpd's own speed cycling
    bool opened = false;
    bool started = false;
    bool connected = false;
    bool rpc_wanted = false;         // link_start_rpc ran: RPCS is opened again after a drop
    int rfsv = -1;                   // the file server's socket
    uint16_t rfsv_serial = 0;
    int rpcs = -1;                   // the remote commands' socket
    std::string current_dir = "C:\\";
    int32_t tz_offset = 0;           // the handheld's offset from UTC, seconds
    std::vector<ncpd_leftover> leftovers;  // removed once the file server is back
};
extern ncpd_state ncpd;

// Leftovers of broken copies (ncpd_leftovers.cpp): kept in a list on the PC
// so that the next connection removes those a link that never came back
// left. record_leftover adds one and saves the list; load_leftovers adds the
// saved ones; remove_leftovers removes those still there as they were left
// (once the file server answers) and saves what is left to do.
void record_leftover(const ncpd_leftover &item);
void load_leftovers(void);
void save_leftovers(void);
void remove_leftovers(void);

// Bounds, in milliseconds: one request's answer (TAVNCPD_TIMEOUT seconds,
// 20 by default) and the wait for the handheld at start and after a drop
// (TAVNCPD_WAIT seconds, 30 by default).
int ncpd_request_timeout_ms(void);
int ncpd_wait_ms(void);

// The ncpd we start ourselves on a serial device: the program is TAVNCPD
// when set (tests name a wrapper that preloads their modem shim), else
// /usr/sbin/ncpd. 0, or a link code with the failure line set.
int start_ncpd_daemon(void);
// Ends our ncpd, if one runs.
void stop_ncpd_daemon(void);
// True while our ncpd runs (false when it ended by itself).
bool ncpd_daemon_alive(void);

// Reaches the port's ncpd: ours started on its serial device, or a running
// one found answering (a port an autobaud detection reached already is kept).
// 0, or a link code with the failure line set.
int reach_ncpd(const char *port_name, int32_t baud_rate);

// Waits (bounded, with a status line) until ncpd has a handheld, then
// connects a socket to the service; 0 and *fd, or a link code with the
// failure line set. *family_text gets ncpd's NCP$INFO answer.
int wait_for_service(const char *service, int *fd, std::string *family_text);
// A failure line: "<what> (port <name>, backend ncpd): <what to do>".
void set_ncpd_failure(const std::string &what, const std::string &advice);

// One RFSV32 request: 0 with the reply (results from *results_at on),
// LINK_ERROR_PSION with the handheld's status on the file channel, or a link
// code: LINK_ERROR_RETRY when the handheld dropped and is back (the request
// should be made again), LINK_ERROR_BREAK_CONNECTION when it did not come
// back, 640 (the operating system's "timed out") when it did not answer in
// time,
// LINK_ERROR_BAD_RFSV_RESPONSE for a reply that is no answer to it.
int rfsv_request(uint16_t command, const std::string &arguments, std::string *reply, size_t *results_at);
// True when a file server request's code is the handheld's error given.
inline bool file_server_said(int result, int32_t error) {
    return result == LINK_ERROR_PSION && link_channels[link_file_channel].last_error == error;
}
// Several RFSV32 requests in flight at once, answered in order; each reply
// as rfsv_request gives it. Stops at the first that fails: its code.
int rfsv_requests(uint16_t command, const std::vector<std::string> &arguments, std::vector<std::string> *replies);
// One RPCS32 request: 0 and the reply after its status byte (for
// QUERY_DRIVE, whose status comes last: the whole reply), or a code as above
// (the handheld's error on the RPC channel).
int rpcs_request(uint8_t command, const std::string &arguments, std::string *reply, bool status_last = false);
// Makes sure the file server's socket is open (after a drop it is opened
// again, waiting bounded); 0 or a link code.
int ensure_rfsv(void);
// Closes the sockets of the handheld's services.
void hang_up_services(void);

// Handheld times: local microseconds since EPOC's day 0 <-> Unix seconds.
int64_t psion_time_to_unix(uint64_t psion_us);
uint64_t unix_to_psion_time(int64_t seconds);
// The handheld's clock value for microseconds since 1970 of its own local
// time, and back (machine information, setting the clock).
uint64_t local_us_to_psion(uint64_t local_us);
uint64_t psion_to_local_us(uint64_t psion_us);

// A handheld path made whole: a drive and the names from its root, relative
// ones joined to the current directory; "/" becomes "\".
std::string absolute_psion_path(const std::string &path);
// True for a name a listing may hand on: not empty, not "." or "..", no
// "\", "/", ":" or NUL, and no longer than a dir_entry holds.
bool plain_psion_name(const std::string &name);

// The calls of the ncpd backend's row.
int ncpd_open_port(const char *port_name, int32_t baud_rate);
int ncpd_detect_baud(const char *port_name, int32_t *baud_rate);
int ncpd_start(void);
int ncpd_connect(void);
int ncpd_start_rpc(void);
int ncpd_prepare_rpc(void);
int ncpd_end_print_support(void);
int ncpd_stop_rpc(void);
int ncpd_disconnect(void);
int ncpd_close_port(void);
int ncpd_prepare_print_server(void);
int ncpd_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle);
int ncpd_stop_print_server(device_handle print_handle);
int ncpd_copy_to_psion(const char *pc_path, const char *psion_path);
int ncpd_copy_from_psion(const char *psion_path, const char *pc_path);
int ncpd_set_dir(const char *path);
int ncpd_get_dir(char *buffer);
int ncpd_list_dir(const char *pattern);
void ncpd_begin_walk(void);
void ncpd_end_walk(void);
int ncpd_get_machine_info(machine_info *info);
int ncpd_get_owner_info(char *text);
int ncpd_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count);
int ncpd_kill_process(const char *name);
int ncpd_run_program(const char *program, const char *arguments);
int ncpd_set_clock(const uint32_t *clock);
extern const file_operations ncpd_file_ops;
