// Device handles: a small table of open descriptors, each with an optional
// read timeout and a wake-up descriptor, so that closing a handle ends a read
// that another thread is waiting in, and the descriptor is only closed once no
// read uses it any more (it cannot be reused under a waiting reader). Writes
// to a pipe whose reader has gone fail as a broken pipe; they never end the
// process.
#include "device.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os_errors.h"

namespace {

// The low byte of a handle holds the slot number plus one (1 to 64), so a handle of 0 never names
// a live record.
constexpr unsigned DEVICE_SLOTS = 64;

// A slot is live from device_adopt until its descriptors are released. While reads are in
// progress, a close only marks the record closing, and the last reader releases it.
struct device_record {
    int descriptor = -1;
    int wake = -1;            // eventfd written by device_close
    // Only the low 24 bits are used, so generation shifted left by 8 still fits in 32 bits.
    uint32_t generation = 0;  // makes handles of an earlier use of the slot stale
    uint32_t read_timeout_ms = 0;
    // Only a timed record waits in poll, which is how a close can wake it. An untimed read blocks
    // in read itself.
    bool timed = false;
    bool in_use = false;
    bool closing = false;
    unsigned readers = 0;
};

std::mutex table_lock;
device_record table[DEVICE_SLOTS];

// For example, slot 2 in generation 5 gives (5 << 8) | 3 = 1283.
device_handle make_handle(unsigned slot) {
    return (table[slot].generation << 8) | (slot + 1);
}

// The record of a live handle, or none; call with table_lock held.
device_record *find_record(device_handle handle) {
    unsigned slot = (handle & 0xFF);
    if (slot == 0 || slot > DEVICE_SLOTS) {
        return nullptr;
    }
    device_record *record = &table[slot - 1];
    // A closing record refuses every new call, so no reader can start once device_close has run.
    if (!record->in_use || record->closing || (handle >> 8) != (record->generation & 0xFFFFFF)) {
        return nullptr;
    }
    return record;
}

// Call with table_lock held. The generation is kept, so the slot's next adoption gives handles
// that differ from the old ones.
void release_descriptors(device_record *record) {
    close(record->descriptor);
    if (record->wake >= 0) {
        close(record->wake);
    }
    record->descriptor = -1;
    record->wake = -1;
    record->in_use = false;
    record->closing = false;
}

// Writes with SIGPIPE held back on this thread: a pipe whose reader has gone
// (a print filter that ended) answers with the broken-pipe error instead of
// ending the whole process. A SIGPIPE that the write raised is taken back.
ssize_t write_without_pipe_signal(int descriptor, const void *buffer, size_t length) {
    sigset_t pipe_signal;
    sigset_t previous;
    sigset_t pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    // Any SIGPIPE that was already pending belongs to something else and must not be taken back
    // below.
    sigpending(&pending);
    bool already_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t count;
    do {
        count = write(descriptor, buffer, length);
    } while (count < 0 && errno == EINTR);
    int saved = errno;
    // sigtimedwait with a zero timeout takes the SIGPIPE this write raised before the old mask is
    // restored, so the signal is never delivered.
    if (count < 0 && saved == EPIPE && !already_pending) {
        timespec no_wait{};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    // errno is put back last because pthread_sigmask and sigtimedwait may change it.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return count;
}

}  // namespace

void resolve_device_name(const char *name, char *path, unsigned size) {
    if (size == 0) {
        return;
    }
    // An LPTn name that exists as a file is used as it stands. Otherwise LPT1 becomes /dev/lp0. A
    // name with anything after the digits, or LPT0, is passed on unchanged.
    if ((name[0] == 'L' || name[0] == 'l') && (name[1] == 'P' || name[1] == 'p') &&
        (name[2] == 'T' || name[2] == 't') && name[3] >= '0' && name[3] <= '9') {
        struct stat info {};
        if (stat(name, &info) == 0) {
            snprintf(path, size, "%s", name);
            return;
        }
        char *end = nullptr;
        long number = strtol(name + 3, &end, 10);
        if (*end == '\0' && number >= 1) {
            snprintf(path, size, "/dev/lp%ld", number - 1);
            return;
        }
    }
    snprintf(path, size, "%s", name);
}

int device_adopt(int descriptor, device_handle *handle) {
    if (descriptor < 0 || handle == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    // The eventfd is made before the lock is taken. If it fails, wake stays -1 and the handle
    // works, but a close cannot end a read that is waiting.
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard<std::mutex> guard(table_lock);
    // A slot that is still closing counts as in use, so it is not handed out again while a reader
    // may still use its descriptor.
    for (unsigned slot = 0; slot < DEVICE_SLOTS; slot++) {
        device_record &record = table[slot];
        if (!record.in_use) {
            record.descriptor = descriptor;
            record.wake = wake;
            record.generation = (record.generation + 1) & 0xFFFFFF;
            record.read_timeout_ms = 0;
            record.timed = false;
            record.in_use = true;
            record.closing = false;
            record.readers = 0;
            *handle = make_handle(slot);
            return 0;
        }
    }
    // The descriptor stays open here: the caller still owns it, and device_open closes it.
    if (wake >= 0) {
        close(wake);
    }
    return OS_ERROR_TOO_MANY_OPEN_FILES;
}

int device_open(const char *name, uint32_t flags, device_handle *handle) {
    if (name == nullptr || handle == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    *handle = 0;
    char path[4096];
    resolve_device_name(name, path, sizeof path);
    int mode = O_CLOEXEC | O_NOCTTY;
    bool reading = (flags & DEVICE_OPEN_READ) != 0;
    bool writing = (flags & DEVICE_OPEN_WRITE) != 0;
    // With neither flag set, the file is opened read-only.
    mode |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    if (flags & DEVICE_OPEN_APPEND) {
        mode |= O_APPEND;
    }
    // Without DEVICE_OPEN_EXISTING_ONLY, a missing file is created with mode 0644, less the umask.
    if (!(flags & DEVICE_OPEN_EXISTING_ONLY)) {
        mode |= O_CREAT;
    }
    int descriptor = open(path, mode, 0644);
    if (descriptor < 0) {
        if (errno == ENOENT && (flags & DEVICE_OPEN_EXISTING_ONLY)) {
            return OS_ERROR_OPEN_FAILED;
        }
        return os_error_from_errno(errno);
    }
    int result = device_adopt(descriptor, handle);
    if (result != 0) {
        close(descriptor);
    }
    return result;
}

int device_set_read_timeout(device_handle handle, uint32_t timeout_ms) {
    std::lock_guard<std::mutex> guard(table_lock);
    device_record *record = find_record(handle);
    if (record == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    record->read_timeout_ms = timeout_ms;
    record->timed = true;
    return 0;
}

int device_read(device_handle handle, void *buffer, uint32_t length, uint32_t *received) {
    if (received != nullptr) {
        *received = 0;
    }
    if (buffer == nullptr || received == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    device_record *record = nullptr;
    int descriptor = -1;
    int wake = -1;
    bool timed = false;
    uint32_t timeout_ms = 0;
    {
        std::lock_guard<std::mutex> guard(table_lock);
        record = find_record(handle);
        if (record == nullptr) {
            return OS_ERROR_INVALID_HANDLE;
        }
        // readers is raised under the lock, so device_close sees this read and leaves the
        // descriptor open. The record pointer stays valid because slots live in a static table and
        // a slot is not reused while in use.
        record->readers++;
        descriptor = record->descriptor;
        wake = record->wake;
        timed = record->timed;
        timeout_ms = record->read_timeout_ms;
    }
    int result = 0;
    bool ready = true;
    if (timed) {
        pollfd waits[2] = {{descriptor, POLLIN, 0}, {wake, POLLIN, 0}};
        // When the timeout expires, count is 0 and the read reports success with received 0.
        int count = poll(waits, wake >= 0 ? 2 : 1, static_cast<int>(timeout_ms));
        if (count < 0) {
            result = os_error_from_errno(errno);
            ready = false;
        } else if (count == 0) {
            ready = false;
        } else if (waits[1].revents != 0) {
            result = OS_ERROR_INVALID_HANDLE;  // closed while waiting
            ready = false;
        }
    }
    if (ready && result == 0) {
        ssize_t got = read(descriptor, buffer, length);
        if (got < 0) {
            // On a non-blocking descriptor with no data, EAGAIN counts as 0 bytes read and no
            // error.
            result = (errno == EAGAIN) ? 0 : os_error_from_errno(errno);
        } else {
            *received = static_cast<uint32_t>(got);
        }
    }
    // When a close came in while this read was running and no other reader is left, this is the
    // point where the descriptors are actually closed.
    std::lock_guard<std::mutex> guard(table_lock);
    record->readers--;
    if (record->closing && record->readers == 0) {
        release_descriptors(record);
    }
    return result;
}

int device_write(device_handle handle, const void *buffer, uint32_t length, uint32_t *written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (buffer == nullptr || written == nullptr) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    int descriptor = -1;
    {
        std::lock_guard<std::mutex> guard(table_lock);
        device_record *record = find_record(handle);
        if (record == nullptr) {
            return OS_ERROR_INVALID_HANDLE;
        }
        descriptor = record->descriptor;
    }
    // The write runs outside the lock, and a short count is reported through *written.
    ssize_t count = write_without_pipe_signal(descriptor, buffer, length);
    if (count < 0) {
        return os_error_from_errno(errno);
    }
    *written = static_cast<uint32_t>(count);
    return 0;
}

int device_close(device_handle handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    device_record *record = find_record(handle);
    if (record == nullptr) {
        return OS_ERROR_INVALID_HANDLE;
    }
    // With no reader in progress, the descriptors are released at once.
    if (record->readers == 0) {
        release_descriptors(record);
        return 0;
    }
    record->closing = true;
    uint64_t one = 1;
    // The eventfd's counter is never read back, so it stays readable and wakes every timed reader
    // that is waiting, not just one.
    if (record->wake >= 0 && write(record->wake, &one, sizeof one) < 0) {
        // the waiting read still ends at its timeout
    }
    return 0;
}
