// Exception handlers of the main thread: how the link tools learn that the
// process is being ended by a signal. SIGINT arrives as a break signal,
// SIGTERM and SIGHUP as a kill signal; after the handlers ran, the process
// terminates (handlers see a process-termination exception first) and ends by
// the signal. The handlers run on a thread of this layer, never inside a
// signal handler, so they may take locks and write to the console.
#pragma once

#include <cstdint>

enum : uint32_t {
    XCPT_CONTINUE_SEARCH = 0,
    XCPT_CONTINUE_EXECUTION = 1,
};

enum : uint32_t {
    XCPT_UNWIND = 1,
    XCPT_PROCESS_TERMINATE = 2,
    XCPT_ASYNC_PROCESS_TERMINATE = 3,
    XCPT_SIGNAL = 4,
};

// Signal numbers of XCPT_SIGNAL (its first parameter).
enum : uint32_t {
    XCPT_SIGNAL_INTR = 1,
    XCPT_SIGNAL_KILLPROC = 3,
    XCPT_SIGNAL_BREAK = 4,
};

struct exception_report {
    uint32_t exception_number;
    uint32_t parameter_count;
    uint32_t parameters[4];
};

struct exception_registration;
using exception_handler = uint32_t (*)(exception_report *report, exception_registration *registration,
                                       void *context, void *dispatcher_context);

// Lives as long as it is registered (static storage in the programs).
struct exception_registration {
    exception_registration *previous;
    exception_handler handler;
};

// Registers the record (newest first); 0 or an operating-system code.
int set_exception_handler(exception_registration *registration);
int unset_exception_handler(exception_registration *registration);
