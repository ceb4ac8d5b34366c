// The link library: every call, variable, record and result code through which
// tavrix and tavspl reach a handheld. The port name chooses the backend: a
// folder of the PC that plays the handheld (see the README section "The
// emulated handheld" for its layout and its fault injection), or a Series 5
// reached through plptools' ncpd (README "Connecting a Series 5").
//
// Conventions: every call returns a link result code (0 success, 1 to 27 the
// library's own codes, negative codes a handheld error, any other an operating-
// system error); handheld texts travel in the handheld's code page; a failure
// that the handheld reports returns LINK_ERROR_PSION and leaves the handheld's
// code in the last_error of the channel the call used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device.h"
#include "event_semaphore.h"

// ---- Result codes ------------------------------------------------------------

enum : int {
    LINK_OK = 0,
    LINK_ERROR_BAD_CRC = 1,
    LINK_ERROR_ASYNC_READ = 2,
    LINK_ERROR_NO_MEMORY = 3,
    LINK_ERROR_TIMEOUT = 4,
    LINK_ERROR_PACKET_TOO_BIG = 5,
    LINK_ERROR_BREAK_CONNECTION = 6,
    LINK_ERROR_BAD_PLP_PACKET = 7,
    LINK_ERROR_QUEUE_OVERFLOW = 8,
    LINK_ERROR_NO_EMPTY_CHANNEL = 9,
    LINK_ERROR_UNKNOWN_CHANNEL = 10,
    LINK_ERROR_UNKNOWN_STATUS = 11,
    LINK_ERROR_UNKNOWN_NCP_PACKET = 12,
    LINK_ERROR_BAD_NCP_PACKET = 13,
    LINK_ERROR_EMPTY_NCP_PACKET = 14,
    LINK_ERROR_NO_LINK_THREAD = 15,
    LINK_ERROR_NO_SEMAPHORE = 16,
    LINK_ERROR_BAD_QUEUE = 17,
    LINK_ERROR_END_OF_BUFFER = 18,
    LINK_ERROR_BAD_RFSV_RESPONSE = 19,
    LINK_ERROR_PSION = 20,             // the handheld reported an error: see the channel's last_error
    LINK_ERROR_RETRY = 21,             // the handheld reconnected: try again
    LINK_ERROR_NO_BAUD_RATE = 22,
    LINK_ERROR_FILE_NOT_FOUND = 23,    // a PC file could not be opened
    LINK_ERROR_ASYNC_WRITE = 24,
    LINK_ERROR_MANY_RESENDS = 25,
    LINK_ERROR_NO_LOCALE_TABLES = 26,  // a code page is unknown: texts pass unconverted (a warning)
    LINK_ERROR_WRITE_FILE = 27,        // a PC file could not be written
    LINK_ERROR_READ_FILE = 28,         // a handheld file gave more than its size, or is larger than a handheld holds
    // Not the library's own: the operating system's "name not valid", given
    // for a text that the other code page cannot hold.
    LINK_ERROR_NOT_CONVERTED = 123,
};

// Error codes the emulated handheld reports (negative), by family.
enum : int32_t {
    PSION_5_ERROR_NOT_FOUND = -1,
    PSION_5_ERROR_GENERAL = -2,
    PSION_5_ERROR_NOT_SUPPORTED = -5,
    PSION_5_ERROR_ARGUMENT = -6,
    PSION_5_ERROR_ALREADY_EXISTS = -11,
    PSION_5_ERROR_PATH_NOT_FOUND = -12,
    PSION_5_ERROR_IN_USE = -14,
    PSION_5_ERROR_NOT_READY = -18,
    PSION_5_ERROR_ACCESS_DENIED = -21,
    PSION_5_ERROR_WRITE = -23,
    PSION_5_ERROR_END_OF_FILE = -25,
    PSION_5_ERROR_DISK_FULL = -26,
    PSION_5_ERROR_BAD_NAME = -28,
    PSION_SIBO_ERROR_ALREADY_EXISTS = -32,
    PSION_SIBO_ERROR_NOT_FOUND = -33,
    PSION_SIBO_ERROR_WRITE = -34,
    PSION_SIBO_ERROR_BAD_NAME = -38,
    PSION_SIBO_ERROR_ACCESS_DENIED = -39,
    PSION_SIBO_ERROR_NO_DEVICE = -41,
    PSION_SIBO_ERROR_NO_DIRECTORY = -42,
    PSION_SIBO_ERROR_READ_ONLY = -44,
    PSION_SIBO_ERROR_INVALID_OPERATION = -45,
};

// ---- Records -------------------------------------------------------------------

enum : int32_t {
    MACHINE_FAMILY_SIBO = 3,
    MACHINE_FAMILY_SERIES_5 = 6,
};

// Handheld file attributes (psion_attributes).
enum : int32_t {
    PSION_ATTR_READ_ONLY = 0x01,
    PSION_ATTR_HIDDEN = 0x02,
    PSION_ATTR_SYSTEM = 0x04,
    PSION_ATTR_DIRECTORY = 0x10,
    PSION_ATTR_ARCHIVE = 0x20,
};

constexpr size_t LINK_PATH_SIZE = 260;        // handheld paths: 259 characters and a zero
constexpr size_t LINK_PORT_NAME_SIZE = 260;   // capacity of link_port_name
constexpr size_t LINK_ATTRIBUTE_TEXT_SIZE = 16;
constexpr size_t LINK_OWNER_TEXT_SIZE = 264;

// One file or drive of a listing.
struct dir_entry {
    char name[257];
    int64_t mtime;       // seconds since 1970 (64 bits: also after 2038)
    int32_t attributes;  // psion_attributes
    int32_t size;
    uint8_t reserved[4];
};

// What stat_file tells of one file.
struct file_info {
    int32_t attributes;  // psion_attributes
    int32_t size;
    int64_t mtime;       // seconds since 1970 (64 bits: also after 2038)
    uint8_t reserved[4];
    char name[257];      // the file's name as the handheld reports it
};

// What query_volume tells of one drive (a 72-byte area): number_1 is the
// drive's size in bytes, number_2 its free bytes, text_1 the volume name and
// text_2 the drive ("C:").
struct volume_info {
    uint8_t reserved[4];
    int32_t number_1;
    int32_t number_2;
    char text_1[50];
    char text_2[10];
};

// The library's state per channel; the programs read last_error and reset it.
struct link_channel {
    uint8_t library_state[261];
    int32_t last_error;
};

// Remote file operations, filled for the connected machine family. Slots
// marked unused are never called by the programs and are left empty.
struct file_operations {
    void *unused_slots[12];
    int (*stat_file)(const char *path, file_info *info);
    int (*delete_file)(const char *path);
    int (*make_dir)(const char *path);
    int (*query_volume)(const char *drive, volume_info *info);
    void *unused_slot_16;
    int (*set_file_time)(const char *path, int64_t mtime);
    // Series 5: set the bits of set_mask and clear those of clear_mask.
    // Sibo: clear_mask names the bits to change, set_mask their new values.
    int (*set_attributes)(const char *path, int32_t set_mask, int32_t clear_mask);
    int (*rename_file)(const char *old_path, const char *new_path);
    void *unused_slot_20;
    // Writes the family's wording of the attributes into text (at least
    // LINK_ATTRIBUTE_TEXT_SIZE bytes) and returns text.
    char *(*attribute_text)(int32_t attributes, char *text);
    int (*remove_dir)(const char *path);
};

// What link_get_machine_info fills: a 256-byte record.
struct machine_info {
    uint16_t machine_type;      // 32 Series 5, ...
    uint16_t reserved_2;
    uint16_t version;
    uint16_t build;
    uint8_t reserved_8[8];
    char machine_name[24];      // zero-terminated
    uint32_t unique_id_low;
    uint32_t unique_id_high;
    uint32_t clock_low;         // the handheld clock: microseconds since 1970
    uint32_t clock_high;
    uint8_t reserved_56[4];
    int32_t tz_offset;          // seconds
    uint8_t reserved_64[100];
    int32_t language;
    uint8_t reserved_168[88];
};
static_assert(sizeof(machine_info) == 256);

// One running process: its name ends in "$" and the process number.
struct process_entry {
    char name[255];
    char arguments[255];
};

// ---- Variables -----------------------------------------------------------------

extern char link_port_name[LINK_PORT_NAME_SIZE];   // "COM1" at start
extern int32_t link_baud_rate;                    // 115200 at start
extern char link_psion_code_page[32];             // "IBM-1252" at start
extern const char *link_pc_code_page;             // the PC locale's character set
extern int32_t link_machine_family;               // set by link_connect
extern dir_entry *link_dir_list;                  // malloc'd; the caller frees it
extern int32_t link_dir_count;
extern const char *link_all_files_pattern;        // "*.*"
extern const char *link_drive_list_path;          // its listing gives one entry per drive
extern file_operations link_file_ops;
extern link_channel link_channels[3];
extern int32_t link_file_channel;                 // indexes into link_channels
extern int32_t link_rpc_channel;
extern int32_t link_print_channel;
extern event_semaphore *link_stop_event;
extern device_handle link_print_handle;           // filled by link_start_print_server
extern int32_t link_read_timeout_unit;            // one print-data read waits 100 * unit + 100 ms

// ---- Version ---------------------------------------------------------------------

// The identification text the programs expect of this library.
inline constexpr char LINK_LIBRARY_IDENTIFICATION[] = "TavLnk link library 1.51";

// 1 when expected names this library's identification and version, else 0.
int link_check_version(const char *expected);
// The version: major in bits 8 to 15, minor in bits 0 to 7 (1.51 gives 0x133).
int link_get_version(void);

// ---- Link --------------------------------------------------------------------------

// A port name chooses the backend: a name with a "/" that names a folder,
// the emulated handheld; "ncpd", "ncpd:PORT" or "ncpd:HOST:PORT", a running
// ncpd (127.0.0.1:7501 by default); a serial device (a path under /dev, or
// COMn for /dev/ttyS(n-1)), an ncpd the library starts on it. A name
// without a "/" never names a folder.
int link_open_port(const char *port_name, int32_t baud_rate);
int link_detect_baud(const char *port_name, int32_t *baud_rate);
int link_start(void);
int link_connect(void);
int link_start_rpc(void);
int link_prepare_rpc_1(void);
int link_prepare_rpc_2(void);
int link_prepare_rpc_3(void);
int link_end_print_support(void);
int link_stop_rpc(void);
int link_disconnect(void);
int link_close_port(void);
// One line on the last failure of a call that names the port, the backend
// and what to do ("" when the backend had nothing to add); the programs show
// it after the error.
const char *link_failure_text(void);
// The name of the backend the port name chose ("emulated", "ncpd").
const char *link_backend_name(void);

// ---- Print server ---------------------------------------------------------------

int link_prepare_print_server(void);
// Opens the port and the handheld's print-data stream; *print_handle is then
// read with device_read, each read waiting at most 100 * unit + 100 ms.
int link_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle);
int link_stop_print_server(device_handle print_handle);

// ---- Text conversion, in place ------------------------------------------------
// capacity is the size of the buffer holding text; a converted text that does
// not fit is cut at a character boundary. Both return 0;
// LINK_ERROR_NO_LOCALE_TABLES when a code page is unknown (text unchanged);
// or LINK_ERROR_NOT_CONVERTED when a character has no place in the target
// code page or the text was cut (a "?" stands for each character lost), so
// that a name is never changed silently on its way over the link.

int link_convert_to_psion(char *text, size_t capacity);
int link_convert_from_psion(char *text, size_t capacity);

// ---- Files ---------------------------------------------------------------------------

int link_copy_to_psion(const char *pc_path, const char *psion_path);
int link_copy_from_psion(const char *psion_path, const char *pc_path);
int link_set_dir(const char *path);
// Writes the handheld's current directory ("C:\\DOCS\\") into buffer, which
// holds at least LINK_PATH_SIZE bytes.
int link_get_dir(char *buffer);
// Lists a directory path, a pattern or link_drive_list_path into
// link_dir_list and link_dir_count (releasing any listing they held).
int link_list_dir(const char *pattern);
// A walk of the handheld's tree (a backup): from link_begin_walk to
// link_end_walk, a folder that the walk listed or gave as an entry already
// (the same folder by device and inode, reached by another path) is left
// out of later listings, and is not listed again (the handheld's access
// denied), so that a walk costs what the drive holds and never the number
// of paths through it.
void link_begin_walk(void);
void link_end_walk(void);

// ---- Machine -------------------------------------------------------------------------

int link_get_machine_info(machine_info *info);
// Fills text (LINK_OWNER_TEXT_SIZE bytes) with the owner lines, separated by line feeds.
int link_get_owner_info(char *text);
// Fills list with at most capacity processes of the drive and sets *count.
int link_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count);
int link_kill_process(const char *name);
int link_run_program(const char *program, const char *arguments);
// clock points at two words: low first, then high.
int link_set_clock(const uint32_t *clock);
// Seconds since 1970 of a handheld clock value (whole seconds, 64 bits).
int64_t link_clock_to_time(uint32_t clock_high, uint32_t clock_low);
// The handheld clock value of seconds since 1970 (0 for a time before 1970).
void link_time_to_clock(int64_t seconds, uint32_t *clock_high, uint32_t *clock_low);
// 64-bit arithmetic on word pairs; out points at two words, low first.
void link_add_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high);
void link_subtract_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high);
void link_multiply_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high);
