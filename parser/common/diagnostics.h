// Leveled diagnostics: debug, progress, warning and fatal reports, each with a
// nesting depth and a file offset, turned into one line of at most 159
// characters and handed to a replaceable handler.
#pragma once

#include <cstdarg>
#include <cstdint>

enum message_level : int {
    MESSAGE_FATAL = 1,
    MESSAGE_WARNING = 2,
    MESSAGE_PROGRESS = 3,
    MESSAGE_DEBUG = 4,
};

// Least level shown: 1 fatal only, 2 warnings (initially), 3 progress, 4 debug.
extern int verbosity;

// Warnings reported so far, shown or not: a reader can tell whether a part
// it read warned of anything.
extern uint32_t warnings_reported;

// Whether reports of the level are shown at the current verbosity, so that a
// reader can skip work done only for a report (such as a printable copy).
inline bool is_report_shown(int level) {
    return verbosity >= level;
}

using message_handler_routine = void (*)(int level, uint32_t offset, const char *line);
extern message_handler_routine message_handler;

void report_debug(int depth, uint32_t offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void report_progress(int depth, uint32_t offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void report_warning(int depth, uint32_t offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with the arguments as a va_list, for reporting wrappers.
void report_debug_list(int depth, uint32_t offset, const char *format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
void report_progress_list(int depth, uint32_t offset, const char *format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
void report_warning_list(int depth, uint32_t offset, const char *format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
[[noreturn]] void report_fatal(int depth, uint32_t offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void write_message_to_stderr(int level, uint32_t offset, const char *line);
