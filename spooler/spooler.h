// The print spooler tavspl: its settings, shared by the start-up and main loop
// (spooler_setup.cpp, main.cpp) and the print job thread (job_thread.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <iconv.h>

#include "event_semaphore.h"
#include "tavlnk.h"

constexpr int ERROR_TIMEOUT = 640;
constexpr int ALT_X_KEY = 0x2D00;

extern char printer_type[16];
extern char printer_port[16];
extern uint32_t job_timeout_ms;
extern iconv_t converter;               // (iconv_t)-1 while not open
extern std::atomic<int> job_error;
extern event_semaphore *job_error_event;
extern event_semaphore *stop_request_event;

// Start-up and main loop.
int set_up_spooler(int argc, char **argv);
void close_converter(void);
void print_spooler_banner(void);
int read_key(void);
void show_spooler_error(int code);
void stop_spooler(void);

// The print job thread.
struct printer_type_entry {
    char name[16];
    int (*copier)(device_handle print_handle);
};

int start_job_thread(void);
// Waits at most timeout_ms for the job thread's end; 0 when it ended.
int wait_for_job_thread(uint32_t timeout_ms);
void run_job_thread(uintptr_t print_handle);
int copy_job_general(device_handle print_handle);
int copy_job_epson(device_handle print_handle);
int copy_job_pcl(device_handle print_handle);
int read_print_data(device_handle print_handle, char *buffer, uint32_t *length);
// The reads read_print_data attempts for the job time-out: the link library
// bounds one read by 100 * read_timeout_unit + 100 ms, and the attempts
// together cover the time-out, one attempt at the least.
uint32_t print_data_read_attempts(uint32_t timeout_ms, int32_t read_timeout_unit);
// Converts length bytes of text into output (room bytes) and returns the
// number written; unconverted without a converter. With unfinished given, a
// character cut off at the end is left over and its length stored there.
size_t convert_code_page(const char *chunk, size_t length, char *output, size_t room, size_t *unfinished);
int start_print_job(device_handle *port);
void end_print_job(device_handle port);
