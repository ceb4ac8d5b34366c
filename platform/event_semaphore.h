// Event semaphores: a flag that one thread posts and others query, reset or
// wait for, with a count of posts since the last reset.
#pragma once

#include <cstdint>

struct event_semaphore;

// Results: 0, or an operating-system code (6 for no semaphore).
int create_event_semaphore(event_semaphore **semaphore, int posted);
int close_event_semaphore(event_semaphore *semaphore);
int post_event_semaphore(event_semaphore *semaphore);
// Clears the posts; *post_count (when given) receives the count before.
int reset_event_semaphore(event_semaphore *semaphore, uint32_t *post_count);
int query_event_semaphore(event_semaphore *semaphore, uint32_t *post_count);
// Waits until posted, at most timeout_ms; 640 when the time ran out.
int wait_event_semaphore(event_semaphore *semaphore, uint32_t timeout_ms);
