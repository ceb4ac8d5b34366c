// Termination handling of the link tools: when the process is ended by a
// break, kill or termination signal, the program's one-shot shutdown runs
// once (tavrix: shut_down_link; tavspl: stop_spooler) before the process ends.
#pragma once

#include <cstdint>

#include "exceptions.h"

using shutdown_routine = void (*)(void);

// Registers handle_termination_exception for the main thread, with shutdown
// as the one-shot shutdown, and remove_termination_handler to run at exit.
void install_termination_handler(shutdown_routine shutdown);
void remove_termination_handler(void);
// Runs the shutdown for unwinding, process termination, kill and break; prints
// the termination messages; always returns XCPT_CONTINUE_SEARCH.
uint32_t handle_termination_exception(exception_report *report, exception_registration *registration,
                                      void *context, void *dispatcher_context);

// The console's one-shot shutdown (defined by tavrix): closes the command
// file, disconnects, posts link_stop_event and stops the print server.
void shut_down_link(void);
