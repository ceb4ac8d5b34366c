// Leveled diagnostics. Each shown report becomes one line of at most 159
// characters, built on the stack with bounded formatting (a long file text in
// a message is cut, never written past the line), and goes to the handler.
#include "common/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int verbosity = 2;
uint32_t warnings_reported = 0;
message_handler_routine message_handler = write_message_to_stderr;

namespace {

constexpr size_t line_capacity = 160;        // bytes, the terminating zero included
constexpr int offset_width = 9;              // "%08x "
constexpr int max_depth_marks = line_capacity - offset_width - 3;  // room for "> " and the zero

// Appends the formatted message to the line from position used on, cut at the
// line's capacity, and hands the line to the handler.
__attribute__((format(printf, 5, 0))) void finish_line(char *line, size_t used, int level,
                                                      uint32_t offset, const char *format,
                                                      va_list arguments) {
    if (used < line_capacity) {
        vsnprintf(line + used, line_capacity - used, format, arguments);
    }
    line[line_capacity - 1] = '\0';
    message_handler(level, offset, line);
}

// Progress and debug lines: offset, one mark per depth step, "> ", message.
__attribute__((format(printf, 5, 0))) void report_outline(int level, char mark, int depth,
                                                         uint32_t offset, const char *format,
                                                         va_list arguments) {
    char line[line_capacity];
    snprintf(line, sizeof line, "%08x ", offset);
    size_t used = offset_width;
    int marks = depth < 0 ? 0 : (depth > max_depth_marks ? max_depth_marks : depth);
    memset(line + used, mark, static_cast<size_t>(marks));
    used += static_cast<size_t>(marks);
    line[used++] = '>';
    line[used++] = ' ';
    line[used] = '\0';
    finish_line(line, used, level, offset, format, arguments);
}

}  // namespace

void report_debug_list(int depth, uint32_t offset, const char *format, va_list arguments) {
    if (verbosity < MESSAGE_DEBUG) {
        return;
    }
    report_outline(MESSAGE_DEBUG, '-', depth, offset, format, arguments);
}

void report_progress_list(int depth, uint32_t offset, const char *format, va_list arguments) {
    if (verbosity < MESSAGE_PROGRESS) {
        return;
    }
    report_outline(MESSAGE_PROGRESS, '=', depth, offset, format, arguments);
}

void report_warning_list(int /*depth*/, uint32_t offset, const char *format, va_list arguments) {
    warnings_reported++;
    if (verbosity < MESSAGE_WARNING) {
        return;
    }
    char line[line_capacity];
    snprintf(line, sizeof line, "WARNING (offset %08x): ", offset);
    finish_line(line, strlen(line), MESSAGE_WARNING, offset, format, arguments);
}

void report_debug(int depth, uint32_t offset, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_debug_list(depth, offset, format, arguments);
    va_end(arguments);
}

void report_progress(int depth, uint32_t offset, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_progress_list(depth, offset, format, arguments);
    va_end(arguments);
}

void report_warning(int depth, uint32_t offset, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_warning_list(depth, offset, format, arguments);
    va_end(arguments);
}

void report_fatal(int /*depth*/, uint32_t offset, const char *format, ...) {
    char line[line_capacity];
    snprintf(line, sizeof line, "Fatal error (offset %08x): ", offset);
    va_list arguments;
    va_start(arguments, format);
    finish_line(line, strlen(line), MESSAGE_FATAL, offset, format, arguments);
    va_end(arguments);
    exit(1);
}

void write_message_to_stderr(int /*level*/, uint32_t /*offset*/, const char *line) {
    fprintf(stderr, "%s\n", line);
}
