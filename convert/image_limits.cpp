// The library's resource limits for one write, set from the file's budget,
// the run's processor time, and the guard of the output: the error handlers
// that note every error and turn a fatal one (or the processor time passed)
// into a refusal, and the check of the named file after the write.
#include "image_limits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture/paint_data_section.h"
#include "processor_time_limit.h"

namespace {

// The run's state: the handlers are plain functions of the library's.
struct image_guard {
    ErrorHandler library_error_handler = nullptr;
    bool handlers_installed = false;
    std::string type_name;
    bool error_seen = false;
    // Read by the handler of the processor time limit too: set before
    // guarding is, and changed only while it is not.
    volatile sig_atomic_t guarding = false;
    char path[4096] = "";
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;
};

image_guard guard;

void note_error(const ExceptionType severity, const char *reason, const char *description) {
    guard.error_seen = true;
    if (guard.library_error_handler != nullptr) {
        guard.library_error_handler(severity, reason, description);
    }
}

// Removes what lies under the guarded name when it is a regular file.
void remove_guarded_output() {
    struct stat now;
    if (guard.guarding && guard.regular && lstat(guard.path, &now) == 0 && S_ISREG(now.st_mode)) {
        unlink(guard.path);
    }
    guard.guarding = false;
}

// A fatal error (a time limit passed, memory the library could not get)
// would end the program where it happens, leaving the output behind: its
// line is written as the library writes it, the output removed, and the run
// ends as every refusal of the writer does.
[[noreturn]] void end_as_refusal(const ExceptionType, const char *reason, const char *description) {
    fprintf(stderr, "Magick: %s", reason != nullptr ? reason : "fatal error");
    if (description != nullptr) fprintf(stderr, " (%s)", description);
    fputs(".\n", stderr);
    remove_guarded_output();
    fprintf(stderr, "Output format `%s' not permitted for this file type\n", guard.type_name.c_str());
    fflush(stderr);
    _exit(1);
}

// The refusal's line, written as a signal handler may write.
char refusal_line[256] = "";

void write_text(const char *text) {
    for (size_t left = strlen(text); left > 0;) {
        ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// The run's processor time passed (called from the signal's handler): its
// line in the library's words, the output removed, and the end of every
// refusal.
void end_processor_time_as_refusal() {
    write_text("Magick: time limit exceeded (processor time).\n");
    remove_guarded_output();
    write_text(refusal_line);
    _exit(1);
}

// Lowers one of the library's limits to the value; a lower one that its
// configuration set (policy, environment) stays.
void lower_limit(const image_library *magick, ResourceType resource, MagickSizeType value) {
    magick->SetMagickResourceLimit(resource,
                                   std::min(magick->GetMagickResourceLimit(resource), value));
}

}  // namespace

void set_image_limits(const image_library *magick, const picture_load &load,
                      uint64_t file_length) {
    uint64_t room = picture_memory_bound(file_length) - converter_base_bytes;
    lower_limit(magick, MemoryResource, room);
    lower_limit(magick, MapResource, room);
    lower_limit(magick, DiskResource, room);
    // One thread: processor time then counts the work alone, not the
    // spinning of threads that wait for others a busy machine holds back.
    lower_limit(magick, ThreadResource, 1);
    // Room for the copies that encoders make of a sequence (coalesced
    // frames, a preview and its pages).
    lower_limit(magick, ListLengthResource, 2 * load.pictures + 16);
}

void guard_image_errors(const image_library *magick, const char *type_name) {
    guard.type_name = type_name;
    guard.error_seen = false;
    snprintf(refusal_line, sizeof refusal_line,
             "Output format `%s' not permitted for this file type\n", type_name);
    // Counted by the processor, not the clock (the library's own time limit
    // is the clock's), for the whole run.
    limit_processor_time(conversion_seconds, end_processor_time_as_refusal);
    if (!guard.handlers_installed) {
        guard.library_error_handler = magick->SetErrorHandler(note_error);
        magick->SetFatalErrorHandler(end_as_refusal);
        guard.handlers_installed = true;
    }
}

void guard_image_output(const char *path, FILE *file) {
    struct stat opened;
    guard.guarding = false;
    // (A longer path is left unguarded: the writer's names are far shorter.)
    if (snprintf(guard.path, sizeof guard.path, "%s", path) >= static_cast<int>(sizeof guard.path))
        return;
    guard.regular = fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
    guard.device = opened.st_dev;
    guard.inode = opened.st_ino;
    guard.guarding = true;
}

bool image_error_reported() {
    return guard.error_seen;
}

bool image_write_failed() {
    if (!guard.guarding || !guard.regular) return false;
    struct stat now;
    return stat(guard.path, &now) != 0 || now.st_dev != guard.device ||
           now.st_ino != guard.inode || now.st_size == 0;
}

void release_image_output(bool failed) {
    if (failed) {
        remove_guarded_output();
    }
    guard.guarding = false;
}
