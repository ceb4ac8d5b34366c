// Temporary files that must not outlive the process: the hidden files into
// which a copy goes before it takes its target's place. Each is noted while
// it exists; when the process is ended by a signal, every noted file is
// removed before the process ends, so that no half-written temporary stays
// behind on either side.
#pragma once

#include <cstddef>

// Makes a new file from path_template (ending in "XXXXXX", as for mkstemp),
// opened for writing and closed on exec, and notes it. Returns the
// descriptor, or -1 with errno set (ECANCELED once the process is ending).
int create_temporary_file(char *path_template);
// The temporary at path is gone (renamed or removed): no longer noted.
void forget_temporary_file(const char *path);
// Removes every noted temporary, and from then on refuses to make new ones.
// Async-signal-safe: it only reads and writes atomic flags, sleeps and
// unlinks, so a signal handler may call it as well as the termination path.
void remove_temporary_files(void);
