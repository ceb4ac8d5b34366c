// Exception handlers on Linux signals. SIGINT, SIGTERM, SIGHUP, SIGQUIT and every
// other signal from outside whose default ends the process are caught by a
// handler that only writes the signal's number into a pipe; a watcher
// thread reads it and calls the registered handlers in ordinary thread
// context (newest first): first the signal exception, then, unless a handler
// resolved it, the process termination; then the copies' temporaries are
// removed and the process ends by the signal as it would have without
// handlers. SIGXFSZ is ignored, so that a write past a file-size limit fails
// like any other write (and its copy cleans up) instead of ending the process.
#include "exceptions.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

#include "console_io.h"
#include "os_errors.h"
#include "temporary_files.h"

namespace {

std::mutex chain_lock;
exception_registration *chain = nullptr;
int signal_pipe[2] = {-1, -1};
bool watching = false;

// SIGQUIT (Ctrl-\) ends the process as SIGTERM does.
const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every other signal that arrives from outside and whose default ends the
// process (a reader gone from a pipe, a processor-time limit, a timer, a
// user signal) ends it in the same way, once the temporaries are removed;
// so do the real-time signals. One that was ignored when the program
// started stays ignored. The signals of a fault in the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) cannot wait for
// the watcher and keep their default.
const int other_ending_signals[] = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                    SIGIO,   SIGPWR,  SIGSTKFLT};

void note_signal(int number) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(number);
    if (write(signal_pipe[1], &byte, 1) < 0) {
        // nothing more can be done inside a signal handler
    }
    errno = saved;
}

// Calls every registered handler with the report; false when one resolved it.
bool dispatch(exception_report *report) {
    exception_registration *handlers[16];
    unsigned count = 0;
    {
        std::lock_guard<std::mutex> guard(chain_lock);
        for (exception_registration *at = chain; at != nullptr && count < 16; at = at->previous) {
            handlers[count++] = at;
        }
    }
    for (unsigned index = 0; index < count; index++) {
        if (handlers[index]->handler(report, handlers[index], nullptr, nullptr) == XCPT_CONTINUE_EXECUTION) {
            return false;
        }
    }
    return true;
}

void *watch_signals(void *) {
    for (;;) {
        unsigned char number = 0;
        ssize_t got = read(signal_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return nullptr;
        }
        exception_report report{};
        report.exception_number = XCPT_SIGNAL;
        report.parameter_count = 1;
        report.parameters[0] = number == SIGINT ? XCPT_SIGNAL_BREAK : XCPT_SIGNAL_KILLPROC;
        if (!dispatch(&report)) {
            continue;
        }
        exception_report termination{};
        termination.exception_number = XCPT_PROCESS_TERMINATE;
        dispatch(&termination);
        // The process ends now: no copy's temporary may stay behind it.
        remove_temporary_files();
        console_restore();
        signal(number, SIG_DFL);
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, number);
        pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
        raise(number);
        _exit(128 + number);
    }
}

// Starts the watcher once; call with chain_lock held.
int start_watching() {
    if (watching) {
        return 0;
    }
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) {
        return os_error_from_errno(errno);
    }
    // The watcher gets no signals of its own, so it cannot be interrupted.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t watcher;
    int error = pthread_create(&watcher, nullptr, watch_signals, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        close(signal_pipe[0]);
        close(signal_pipe[1]);
        return os_error_from_errno(error);
    }
    pthread_detach(watcher);
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : caught_signals) {
        sigaction(number, &action, nullptr);
    }
    auto catch_unless_ignored = [&](int number) {
        struct sigaction inherited {};
        if (sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    };
    for (int number : other_ending_signals) {
        catch_unless_ignored(number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; number++) {
        catch_unless_ignored(number);
    }
    signal(SIGXFSZ, SIG_IGN);
    watching = true;
    return 0;
}

}  // namespace

int set_exception_handler(exception_registration *registration) {
    if (registration == nullptr || registration->handler == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> guard(chain_lock);
    int result = start_watching();
    if (result != 0) {
        return result;
    }
    registration->previous = chain;
    chain = registration;
    return 0;
}

int unset_exception_handler(exception_registration *registration) {
    std::lock_guard<std::mutex> guard(chain_lock);
    for (exception_registration **at = &chain; *at != nullptr; at = &(*at)->previous) {
        if (*at == registration) {
            *at = registration->previous;
            return 0;
        }
    }
    return OS_ERROR_INVALID_PARAMETER;
}
