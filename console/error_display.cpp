// show_program_error and show_skipped_entry. Texts come from the console's message table; a
// program-level code without a text falls back to the system's message for
// that number, a channel error without one is shown as its number.
#include "error_display.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "console_io.h"
#include "console_messages.h"
#include "console_state.h"
#include "link_access.h"
#include "printable_text.h"

namespace {

// The pending channel error: the file channel's, else the RPC channel's, else
// the print channel's, each consulted only while its support is on.
int32_t pending_channel_error() {
    int32_t error = file_channel_error();
    if (error == 0 && rpc_support)
        error = rpc_channel_error();
    if (error == 0 && print_server_support)
        error = print_channel_error();
    return error;
}

int channel_message_id(int32_t error) {
    if (error > 0)
        return error + MESSAGE_BASE_LINK_ERROR;
    return error + (link_machine_family == MACHINE_FAMILY_SIBO ? MESSAGE_BASE_SIBO_ERROR
                                                                : MESSAGE_BASE_SERIES_5_ERROR);
}

}  // namespace

void show_program_error(int code, const char *name) {
    if (name == nullptr)
        name = "";
    bool copy = !isatty(STDERR_FILENO);
    // Names come from both sides; in the copy their control characters are escapes.
    std::string shown_name = printable_text(name);
    const char *copy_name = code == LINK_ERROR_PSION ? "" : shown_name.c_str();
    char text[MESSAGE_BUFFER_SIZE];

    console_puts("\r\nProgram error ");
    if (load_console_message(code + MESSAGE_BASE_LINK_ERROR, text) > 0) {
        console_printf("\"%s\".", text);
    } else {
        get_system_message(code, text, sizeof text);
        console_printf("\"%ld\".", static_cast<long>(code));
        console_printf("\r\n%s", text);
    }
    if (copy)
        fprintf(stderr, "%s %s\n", text, copy_name);

    int32_t error = pending_channel_error();
    if (error != 0) {
        console_puts("\n\r");
        console_puts("Psion error   ");
        if (load_console_message(channel_message_id(error), text) > 0) {
            console_printf("\"%s\".", text);
            if (copy)
                fprintf(stderr, "%s %s\n", text, shown_name.c_str());
        } else {
            console_printf("\"%ld\".", static_cast<long>(error));
            if (copy)
                fprintf(stderr, "%ld %s\n", static_cast<long>(error), shown_name.c_str());
        }
        file_channel_error() = 0;
        rpc_channel_error() = 0;
    }
    console_puts("\n\r");
    console_puts("\n\r");
    fflush(stderr);
}

void show_skipped_entry(int code, const char *name) {
    char text[MESSAGE_BUFFER_SIZE];
    if (load_console_message(code + MESSAGE_BASE_LINK_ERROR, text) <= 0)
        get_system_message(code, text, sizeof text);
    console_clear_status_line();
    show_line_with_copy(std::string(text) + " " + printable_text(name));
}

void show_line_with_copy(const std::string &line) {
    console_printf("%s\r\n", line.c_str());
    if (!isatty(STDERR_FILENO)) {
        fprintf(stderr, "%s\n", line.c_str());
        fflush(stderr);
    }
}
