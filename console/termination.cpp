// Termination handling shared by tavrix and tavspl: one exception handler,
// registered for the main thread, that runs the program's one-shot shutdown
// when the process is unwound, terminated, killed or broken off, and never
// resolves the exception, so the process then ends as it would without it.
#include "termination.h"

#include <cstdlib>

#include "console_io.h"

namespace {

exception_registration registration;
shutdown_routine program_shutdown = nullptr;

void run_shutdown() {
    if (program_shutdown != nullptr) {
        program_shutdown();
    }
}

void remove_at_exit() {
    remove_termination_handler();
}

}  // namespace

void install_termination_handler(shutdown_routine shutdown) {
    program_shutdown = shutdown;
    registration.handler = handle_termination_exception;
    set_exception_handler(&registration);
    atexit(remove_at_exit);
}

void remove_termination_handler(void) {
    unset_exception_handler(&registration);
}

uint32_t handle_termination_exception(exception_report *report, exception_registration *, void *, void *) {
    switch (report->exception_number) {
    case XCPT_UNWIND:
        run_shutdown();
        break;
    case XCPT_PROCESS_TERMINATE:
        console_puts("\r\nProcess Terminate.\r\n");  // sic
        run_shutdown();
        break;
    case XCPT_ASYNC_PROCESS_TERMINATE:
        console_puts("\r\nAsync Process Terminate.\r\n");  // sic
        run_shutdown();
        break;
    case XCPT_SIGNAL:
        if (report->parameter_count > 0 &&
            (report->parameters[0] == XCPT_SIGNAL_KILLPROC || report->parameters[0] == XCPT_SIGNAL_BREAK)) {
            run_shutdown();
        }
        break;
    default:
        break;
    }
    return XCPT_CONTINUE_SEARCH;
}
