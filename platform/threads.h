// Threads and sleeping. A thread runs a routine with one argument; it can be
// waited for with a time limit. Every thread gets at least the system's
// normal stack, whatever smaller size is asked for.
#pragma once

#include <cstdint>

struct thread_record;
using thread_routine = void (*)(uintptr_t argument);

// Starts routine(argument) at once; 0 or an operating-system code.
int create_thread(thread_record **thread, thread_routine routine, uintptr_t argument, uint32_t stack_size);
// Waits at most timeout_ms for the thread's end; 0 when it ended, 640 otherwise.
// A thread that ended is released; one still running is left to run on.
int wait_thread(thread_record *thread, uint32_t timeout_ms);
void sleep_ms(uint32_t milliseconds);
// Milliseconds of a monotonic clock, for bounding waits.
uint64_t monotonic_ms(void);
