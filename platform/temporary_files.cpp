// The notes of temporary_files.h: a fixed table of slots, each holding the
// path of one temporary, shared between the thread that makes and removes
// temporaries and the termination path that removes them all. No lock is
// taken, so that removal can run anywhere, a signal handler included: a slot
// is claimed while the process is not ending, and the remover first marks
// the process as ending, then waits for any claim in progress to finish.
// Either the maker sees the mark and makes nothing, or the remover sees the
// claim and removes its file.
#include "temporary_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum slot_state : int { SLOT_FREE, SLOT_MAKING, SLOT_HELD };

struct temporary_slot {
    std::atomic<int> state{SLOT_FREE};
    char path[PATH_MAX];
};

// A copy holds one temporary at a time (two when the handheld's side makes
// its own); a few more leave room.
constexpr size_t SLOT_COUNT = 8;

temporary_slot slots[SLOT_COUNT];
std::atomic<bool> ending{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the remover must be async-signal-safe");

// Claims a free slot for a temporary being made; none once the process is ending.
temporary_slot *claim_slot() {
    for (temporary_slot &slot : slots) {
        int expected = SLOT_FREE;
        if (!slot.state.compare_exchange_strong(expected, SLOT_MAKING))
            continue;
        if (ending.load()) {
            slot.state.store(SLOT_FREE);
            return nullptr;
        }
        return &slot;
    }
    return nullptr;
}

}  // namespace

int create_temporary_file(char *path_template) {
    size_t length = strlen(path_template);
    temporary_slot *slot = length < PATH_MAX ? claim_slot() : nullptr;
    if (slot == nullptr) {
        errno = ending.load() ? ECANCELED : (length < PATH_MAX ? EMFILE : ENAMETOOLONG);
        return -1;
    }
    memcpy(slot->path, path_template, length + 1);
    int descriptor = mkostemp(slot->path, O_CLOEXEC);
    if (descriptor < 0) {
        int error = errno;
        slot->state.store(SLOT_FREE);
        errno = error;
        return -1;
    }
    memcpy(path_template, slot->path, length + 1);
    slot->state.store(SLOT_HELD);
    return descriptor;
}

void forget_temporary_file(const char *path) {
    for (temporary_slot &slot : slots) {
        if (slot.state.load() == SLOT_HELD && strcmp(slot.path, path) == 0) {
            slot.state.store(SLOT_FREE);
            return;
        }
    }
}

void remove_temporary_files(void) {
    ending.store(true);
    for (temporary_slot &slot : slots) {
        // A temporary being made is waited for (a moment: it is one mkostemp),
        // so that its file is known before it is removed.
        for (int waits = 0; slot.state.load() == SLOT_MAKING && waits < 1000; ++waits) {
            timespec moment{0, 1000000L};
            nanosleep(&moment, nullptr);
        }
        if (slot.state.load() == SLOT_HELD)
            unlink(slot.path);
    }
}
