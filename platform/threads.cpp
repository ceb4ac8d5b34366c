// Threads on pthreads. A requested stack smaller than the system's normal
// one is raised to it: the C library and iconv need more than a few pages.
#include "threads.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>

#include "os_errors.h"

// Allocated by create_thread and handed to the caller; wait_thread deletes it only after a join
// succeeds, so it outlives a wait that times out.
struct thread_record {
    pthread_t thread;
    thread_routine routine;
    uintptr_t argument;
};

// Adapts the pthread entry signature to thread_routine; the routine's return ends the thread.
static void *run_thread(void *record_pointer) {
    auto *record = static_cast<thread_record *>(record_pointer);
    record->routine(record->argument);
    return nullptr;
}

int create_thread(thread_record **thread, thread_routine routine, uintptr_t argument, uint32_t stack_size) {
    if (thread == nullptr || routine == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    auto *record = new (std::nothrow) thread_record{};
    if (record == nullptr) {
        return OS_ERROR_NOT_ENOUGH_MEMORY;
    }
    record->routine = routine;
    record->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    size_t normal_size = 0;
    pthread_attr_getstacksize(&attributes, &normal_size);
    // Only a larger request changes the stack: 0, or any size up to the default, keeps the
    // default.
    if (stack_size > normal_size) {
        pthread_attr_setstacksize(&attributes, stack_size);
    }
    int error = pthread_create(&record->thread, &attributes, run_thread, record);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete record;
        // pthread_create returns an errno value rather than setting errno; EAGAIN, for instance,
        // becomes 164.
        return os_error_from_errno(error);
    }
    *thread = record;
    return 0;
}

int wait_thread(thread_record *thread, uint32_t timeout_ms) {
    if (thread == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    // From tv_nsec 700000000, 1500 ms adds 1 s and gives tv_nsec 1200000000, which the carry below
    // turns into 2 s and 200000000.
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    // Any join failure, not only an expired deadline, is reported as 640, and the record stays for
    // another wait.
    if (pthread_timedjoin_np(thread->thread, nullptr, &deadline) != 0) {
        return OS_ERROR_TIMEOUT;
    }
    delete thread;
    return 0;
}

void sleep_ms(uint32_t milliseconds) {
    timespec time{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left back into time, so a signal only resumes the sleep.
    while (nanosleep(&time, &time) != 0 && errno == EINTR) {
    }
}

uint64_t monotonic_ms(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}
