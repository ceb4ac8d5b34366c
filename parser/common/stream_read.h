// Reading a stream of unknown length (a pipe, a device) into fresh room:
// blocks that hold only zero bytes are not written, so that their pages are
// never touched and cost neither memory nor the faults of a first write (a
// device of zeros or a pipe of holes reads at the speed of the stream); and
// a pipe is asked for a larger buffer, so that its writer and reader take
// turns less often.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to size bytes of stream into room, which must read as zeros
// where it has not been written (fresh anonymous memory); returns how many
// were read, fewer only when the stream ended or failed (as fread).
size_t read_stream_into_room(void *room, size_t size, FILE *stream);
