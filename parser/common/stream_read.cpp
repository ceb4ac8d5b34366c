// Reading a stream into fresh room (see stream_read.h): a block at a time
// through a small block of its own, whose bytes are copied into the room
// only when one of them is not zero.
#include "common/stream_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The block read at a time, and the buffer asked of a pipe (an unprivileged
// process may ask for up to 1 MiB).
constexpr size_t READ_BLOCK = 1 << 20;

bool only_zeros(const uint8_t *bytes, size_t count) {
    return count == 0 || (bytes[0] == 0 && memcmp(bytes, bytes + 1, count - 1) == 0);
}

void enlarge_pipe(FILE *stream) {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(fileno(stream), &status) == 0 && S_ISFIFO(status.st_mode)) {
        // A refusal (over the user's share of pipe pages) leaves it as it was.
        fcntl(fileno(stream), F_SETPIPE_SZ, static_cast<int>(READ_BLOCK));
    }
#else
    (void)stream;
#endif
}

}  // namespace

size_t read_stream_into_room(void *room, size_t size, FILE *stream) {
    enlarge_pipe(stream);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[READ_BLOCK]);
    if (block == nullptr) return fread(room, 1, size, stream);
    uint8_t *into = static_cast<uint8_t *>(room);
    size_t got = 0;
    while (got < size) {
        size_t wanted = size - got < READ_BLOCK ? size - got : READ_BLOCK;
        size_t read = fread(block.get(), 1, wanted, stream);
        if (!only_zeros(block.get(), read)) memcpy(into + got, block.get(), read);
        got += read;
        if (read < wanted) break;
    }
    return got;
}
