// Event semaphores on a mutex and a condition variable: posted or not, with
// the number of posts since the last reset.
#include "event_semaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "os_errors.h"

// post_count is the whole state: nonzero means posted. Waits never lower it, so one post releases
// every waiter until a reset, and the mutex guards the count for all six calls.
struct event_semaphore {
    std::mutex lock;
    std::condition_variable posted;
    uint32_t post_count = 0;
};

int create_event_semaphore(event_semaphore **semaphore, int posted) {
    if (semaphore == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    *semaphore = new (std::nothrow) event_semaphore{};
    if (*semaphore == nullptr) {
        return OS_ERROR_NOT_ENOUGH_MEMORY;
    }
    (*semaphore)->post_count = posted ? 1 : 0;
    return 0;
}

int close_event_semaphore(event_semaphore *semaphore) {
    if (semaphore == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    delete semaphore;
    return 0;
}

int post_event_semaphore(event_semaphore *semaphore) {
    if (semaphore == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    {
        std::lock_guard<std::mutex> guard(semaphore->lock);
        semaphore->post_count++;
    }
    // notify_all rather than notify_one, because a post is not consumed: every thread blocked in
    // wait_event_semaphore must see the count go above 0.
    semaphore->posted.notify_all();
    return 0;
}

int reset_event_semaphore(event_semaphore *semaphore, uint32_t *post_count) {
    if (semaphore == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> guard(semaphore->lock);
    if (post_count != nullptr) {
        *post_count = semaphore->post_count;
    }
    // After the reset, waits block again until the next post; the count restarts from 0, so query
    // reports only posts made since this reset.
    semaphore->post_count = 0;
    return 0;
}

int query_event_semaphore(event_semaphore *semaphore, uint32_t *post_count) {
    if (semaphore == nullptr || post_count == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> guard(semaphore->lock);
    *post_count = semaphore->post_count;
    return 0;
}

int wait_event_semaphore(event_semaphore *semaphore, uint32_t timeout_ms) {
    if (semaphore == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    std::unique_lock<std::mutex> guard(semaphore->lock);
    // The predicate is checked before any wait and after every wakeup, so an earlier post returns
    // 0 at once and spurious wakeups go back to waiting; with timeout_ms 0 this only tests the
    // state.
    bool done = semaphore->posted.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                           [semaphore] { return semaphore->post_count > 0; });
    return done ? 0 : OS_ERROR_TIMEOUT;
}
