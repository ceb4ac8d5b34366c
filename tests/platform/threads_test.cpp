// Threads and event semaphores: a thread asked for a small stack still gets a
// normal one; posts are counted until a reset; waits are bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "event_semaphore.h"
#include "os_errors.h"
#include "threads.h"

namespace {

// Atomic, because the worker thread writes it and the test thread reads it after the wait.
std::atomic<int> deep_result{0};

// Uses far more stack than 16 KB.
void use_deep_stack(uintptr_t argument) {
    // volatile keeps the compiler from dropping the array or the memset.
    volatile char block[256 * 1024];
    memset(const_cast<char *>(block), static_cast<int>(argument), sizeof block);
    // Both ends hold the argument byte, so the result is twice the argument: 3 gives 6.
    deep_result = block[sizeof block - 1] + block[0];
}

TEST(Threads, AThreadAskedForASmallStackGetsANormalOne) {
    thread_record *thread = nullptr;
    ASSERT_EQ(create_thread(&thread, use_deep_stack, 3, 16384), 0);
    // 0 means the thread ended within the limit, so the deep stack did not crash it.
    ASSERT_EQ(wait_thread(thread, 10000), 0);
    EXPECT_EQ(deep_result.load(), 6);
}

void wait_for_post(uintptr_t semaphore) {
    // The semaphore pointer travels in the thread's integer argument.
    wait_event_semaphore(reinterpret_cast<event_semaphore *>(semaphore), 10000);
}

TEST(Threads, AWaitingThreadIsWaitedForWithALimit) {
    event_semaphore *go = nullptr;
    ASSERT_EQ(create_event_semaphore(&go, 0), 0);
    thread_record *thread = nullptr;
    ASSERT_EQ(create_thread(&thread, wait_for_post, reinterpret_cast<uintptr_t>(go), 0), 0);
    // The thread is still blocked on the unposted semaphore, so a short wait times out.
    EXPECT_EQ(wait_thread(thread, 20), OS_ERROR_TIMEOUT);
    ASSERT_EQ(post_event_semaphore(go), 0);
    EXPECT_EQ(wait_thread(thread, 10000), 0);
    close_event_semaphore(go);
}

TEST(EventSemaphore, PostsAreCountedUntilAReset) {
    event_semaphore *event = nullptr;
    ASSERT_EQ(create_event_semaphore(&event, 0), 0);
    uint32_t count = 99;
    ASSERT_EQ(query_event_semaphore(event, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(wait_event_semaphore(event, 10), OS_ERROR_TIMEOUT);
    post_event_semaphore(event);
    post_event_semaphore(event);
    ASSERT_EQ(query_event_semaphore(event, &count), 0);
    EXPECT_EQ(count, 2u);
    // A wait succeeds once the count is nonzero and does not lower it: the reset below still finds
    // 2.
    EXPECT_EQ(wait_event_semaphore(event, 10), 0);
    // Reset hands back the count it cleared.
    ASSERT_EQ(reset_event_semaphore(event, &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(query_event_semaphore(event, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(close_event_semaphore(event), 0);
    // A null handle is refused with an error code.
    EXPECT_EQ(post_event_semaphore(nullptr), OS_ERROR_INVALID_HANDLE);
}

}  // namespace
