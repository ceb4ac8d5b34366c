// tavspl start-up: the settings from the environment and the options, the
// print server and the code-page converter, the banner, the error display
// with the spooler's own message table, keys, and the one-shot stop that the
// termination handler runs.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code_page.h"
#include "console_io.h"
#include "messages.h"
#include "os_errors.h"
#include "spooler.h"

char printer_type[16] = "GENERAL";
char printer_port[16] = "LPT1";
uint32_t job_timeout_ms = 15000;
iconv_t converter = reinterpret_cast<iconv_t>(-1);
std::atomic<int> job_error{0};
event_semaphore *job_error_event = nullptr;
event_semaphore *stop_request_event = nullptr;

namespace {

int stop_flag = 0;
// Set when a port name (TAVCOM, -c:N, -p:N) does not fit its buffer: a name
// cut short would name another folder or device, so the start is refused.
bool port_name_too_long = false;

// Texts of operating-system error codes, by code + 1000.
const message_text spooler_messages[] = {
    {1001, "Invalid function"}, {1002, "File not found"}, {1003, "Path not found"},
    {1004, "Too many open files"}, {1005, "Access denied"}, {1006, "Invalid handle"},
    {1008, "Not enough memory"}, {1012, "Invalid access"}, {1019, "Write protect"},
    {1026, "Not DOS disk"}, {1029, "Write fault"}, {1032, "Sharing violation"},
    {1033, "Lock violation"}, {1036, "Sharing buffer exceeded"}, {1082, "Can not make"},
    {1087, "Invalid parameter"}, {1095, "Interrupt"}, {1099, "Device in use"},
    {1108, "Device locked"}, {1109, "Broken pipe"}, {1110, "Open failed"},
    {1112, "Disk full"}, {1115, "Protection violation"}, {1157, "Discarded"},
    {1164, "Max threads reached"}, {1206, "Filename exced range"}, {1231, "Pipe busy"},  // sic: "exced"
    {1232, "No data"}, {1234, "More data"},
};
constexpr int MESSAGE_BASE_SYSTEM_ERROR = 1000;

const char *const usage_lines[] = {
    "Version 1.4",
    "Usage: tavspool [-h|?] [-t:xxx] [-c:N] [-b:N|s:N] [-p:N] [-l:nnn]",  // sic: "tavspool", "s:N"
    "       -h   - this screen;",
    "       -t:xxx - set printer type (GENERAL|EPSON|PCL);",
    "       -c:N - serial port number;",
    "       -b:N|-s:N - serial port speed;",
    "       -p:N - printer port number;",
    "       -j:N - print job timeout (sec);",
    "       -l:nnn - codepage for Psion, where",
    "                nnn is valid codepage name (i.e. IBM-850);",
    "",
    "  There are 5 environment variables :",  // sic: " :"
    "        TAVCOM=COMx - serial port name;",
    "        TAVBAUD=xxx - serial port speed;",
    "        TAVPTYPE=xxx - set printer type;",
    "        TAVJOBTIMEOUT=xxx - job timeout;",
    "        TAVCP=IBM-xxx - Psion's codepage name.",
};

// A decimal number as the C library's atol reads it (leading blanks and a
// sign, up to the first non-digit), held within the range of a long.
long read_decimal(const char *text) {
    return strtol(text, nullptr, 10);
}

// Seconds to milliseconds, clamped: a negative time counts as 0 (and so as
// the default), a time beyond the 32-bit range of milliseconds as its maximum.
uint32_t seconds_to_ms(const char *text) {
    long long seconds = read_decimal(text);
    if (seconds <= 0) {
        return 0;
    }
    if (seconds > UINT32_MAX / 1000) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(seconds * 1000);
}

// Stores prefix and value as a port name; one that does not fit leaves the
// buffer unchanged and marks the start as refused.
void set_port_name(char *buffer, size_t size, const char *prefix, const char *value) {
    if (strlen(prefix) + strlen(value) >= size) {
        port_name_too_long = true;
        return;
    }
    snprintf(buffer, size, "%s%s", prefix, value);
}

void read_environment() {
    if (const char *value = getenv("TAVCOM")) {
        set_port_name(link_port_name, sizeof link_port_name, "", value);
    }
    if (const char *value = getenv("TAVBAUD")) {
        link_baud_rate = static_cast<int32_t>(read_decimal(value));
    }
    if (const char *value = getenv("TAVCP")) {
        snprintf(link_psion_code_page, sizeof link_psion_code_page, "%s", value);
    }
    if (const char *value = getenv("TAVPTYPE")) {
        snprintf(printer_type, sizeof printer_type, "%s", value);
    }
    if (const char *value = getenv("TAVJOBTIMEOUT")) {
        job_timeout_ms = seconds_to_ms(value);
    }
}

[[noreturn]] void print_usage_and_exit() {
    for (const char *line : usage_lines) {
        printf("%s\n", line);
    }
    fflush(stdout);
    exit(0);
}

void read_options(int argc, char **argv) {
    for (int index = 1; index < argc; index++) {
        const char *argument = argv[index];
        if (argument[0] != '/' && argument[0] != '-') {
            continue;
        }
        char letter = static_cast<char>(tolower(static_cast<unsigned char>(argument[1])));
        const char *value = argument[1] != '\0' && argument[2] != '\0' ? argument + 3 : "";
        switch (letter) {
        case '?':
        case 'h':
            print_usage_and_exit();
        case 'b':
        case 's':
            link_baud_rate = static_cast<int32_t>(read_decimal(value));
            break;
        case 'c':
            set_port_name(link_port_name, sizeof link_port_name, "COM", value);
            break;
        case 'j':
            job_timeout_ms = seconds_to_ms(value);
            break;
        case 'l':
            snprintf(link_psion_code_page, sizeof link_psion_code_page, "%s", value);
            break;
        case 'p':
            set_port_name(printer_port, sizeof printer_port, "LPT", value);
            break;
        case 't':
            snprintf(printer_type, sizeof printer_type, "%s", value);
            for (char *at = printer_type; *at != '\0'; at++) {
                *at = static_cast<char>(toupper(static_cast<unsigned char>(*at)));
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace

int set_up_spooler(int argc, char **argv) {
    read_environment();
    read_options(argc, argv);
    if (port_name_too_long) {
        return OS_ERROR_FILENAME_EXCEEDS_RANGE;
    }
    link_prepare_print_server();
    int result = link_start_print_server(link_port_name, link_baud_rate, &link_print_handle);
    if (result == 0) {
        converter = open_code_page_converter(link_pc_code_page, link_psion_code_page);
        atexit(close_converter);
    }
    if (job_timeout_ms < 1000) {
        job_timeout_ms = 15000;
    }
    return result;
}

void close_converter(void) {
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(converter);
        converter = reinterpret_cast<iconv_t>(-1);
    }
}

void print_spooler_banner(void) {
    console_puts("Tavspl - Psion print spooler, version 1.4\r\n");
    console_puts("This program comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.\r\n");
    console_puts("It is free software: you may redistribute it under the terms of its licence.\r\n");
    console_puts("PRN spooler interface started. Type \"Alt-X\" for exit.\r\n");
}

int read_key(void) {
    int code = console_read_key();
    if (code == 0 || code == 224) {
        return console_read_key() * 256;
    }
    return code;
}

void show_spooler_error(int code) {
    console_puts("\r\nProgram error ");
    char text[MESSAGE_BUFFER_SIZE];
    size_t length = load_message(spooler_messages, sizeof spooler_messages / sizeof spooler_messages[0],
                                 code + MESSAGE_BASE_SYSTEM_ERROR, text, sizeof text);
    if (length > 0) {
        console_printf("\"%s\".", text);
        get_system_message(code, text, sizeof text);
        console_printf("\r\n%s", text);
    } else {
        console_printf("\"%ld\".", static_cast<long>(code));
    }
    console_puts("\r\n\r\n");
}

void stop_spooler(void) {
    if (stop_flag) {
        return;
    }
    stop_flag = 1;
    post_event_semaphore(stop_request_event);
    link_stop_print_server(link_print_handle);
}
