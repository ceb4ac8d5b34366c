// The processor time limit of a run (see processor_time_limit.h): the soft
// limit of RLIMIT_CPU, whose SIGXCPU calls the routine given.
#include "processor_time_limit.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

processor_time_exceeded exceeded_routine = nullptr;

void on_sigxcpu(int) {
    if (exceeded_routine != nullptr) exceeded_routine();
    // Without a routine the signal ends the run as it would by default.
    signal(SIGXCPU, SIG_DFL);
    raise(SIGXCPU);
}

}  // namespace

void limit_processor_time(uint64_t seconds, processor_time_exceeded on_exceeded) {
    exceeded_routine = on_exceeded;
    struct sigaction action {};
    action.sa_handler = on_sigxcpu;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXCPU, &action, nullptr);
    struct rlimit limit {};
    if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
    // The hard limit stays: at it the kernel ends the run at once, without
    // the signal, so the soft one is kept a second below it (`ulimit -t`
    // sets both alike).
    rlim_t wanted = static_cast<rlim_t>(seconds);
    if (limit.rlim_max != RLIM_INFINITY) {
        wanted = std::min(wanted, limit.rlim_max > 1 ? limit.rlim_max - 1 : limit.rlim_max);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_CPU, &limit);
    }
}
