// Devices and files opened by name, read, written and closed through small
// handles, as the link tools use their printer port and the handheld's
// print-data stream. Results are operating-system error codes (os_errors.h).
//
// Printer ports "LPTn" name the file "LPTn" in the current directory when one
// exists, otherwise the device /dev/lp(n-1).
#pragma once

#include <cstdint>

// A handle of this layer; 0 is no handle.
using device_handle = uint32_t;

enum : uint32_t {
    DEVICE_OPEN_READ = 0x01,
    DEVICE_OPEN_WRITE = 0x02,
    DEVICE_OPEN_EXISTING_ONLY = 0x04,  // fail (110) when the name does not exist
    DEVICE_OPEN_APPEND = 0x08,         // writes go to the end
};

// Opens name with the DEVICE_OPEN_ flags; 0 or an operating-system code.
int device_open(const char *name, uint32_t flags, device_handle *handle);
// Wraps an open file descriptor (the layer owns it from then on).
int device_adopt(int descriptor, device_handle *handle);
// Reads at most length bytes into buffer; *received is 0 when the wait ended
// without data. With a read timeout set, a read waits at most that long.
int device_read(device_handle handle, void *buffer, uint32_t length, uint32_t *received);
// Writes the bytes; *written may be less than length (the caller completes it).
// A pipe whose reader has gone gives 109 (broken pipe), never a SIGPIPE.
int device_write(device_handle handle, const void *buffer, uint32_t length, uint32_t *written);
// Closes the handle. A read waiting on it in another thread ends at once.
int device_close(device_handle handle);
// Bounds every later read of the handle to timeout_ms (0: reads do not wait).
int device_set_read_timeout(device_handle handle, uint32_t timeout_ms);

// The path a device name stands for ("LPT1" as above; other names unchanged).
// Writes at most size bytes (zero-terminated) into path.
void resolve_device_name(const char *name, char *path, unsigned size);
