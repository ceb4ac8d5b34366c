// The processor time that a run may take, as the kernel counts it for the
// whole process (every thread, user and system time), not the clock: a
// picture that converts on a quiet machine converts on a busy one, and a
// hostile one that keeps the processor busy still ends. Past the limit the
// kernel sends SIGXCPU, and the routine given is called from its handler.
#pragma once

#include <cstdint>

// Called from the signal handler: it may use only what a handler may
// (write, unlink, _exit) and must not return.
using processor_time_exceeded = void (*)();

// Lowers the process's limit of processor time to seconds in all (a lower
// one already set, as by `ulimit -t`, stays) and has on_exceeded called
// when it passes.
void limit_processor_time(uint64_t seconds, processor_time_exceeded on_exceeded);
