// tavrix start-up: checks the link library's version, reads TAVCOM, TAVBAUD,
// TAVCP and the command line, shows the banner, connects, runs the command
// loop and takes the link down again. Only "-" starts an option: on Linux an
// argument beginning with "/" is a path.
#include "startup.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "command_handlers.h"
#include "command_loop.h"
#include "command_table.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "exit_status.h"
#include "fatal_codes.h"
#include "paths.h"
#include "piped_input.h"
#include "printable_text.h"
#include "remote_files.h"
#include "result_codes.h"
#include "termination.h"
#include "window_title.h"

namespace {

constexpr size_t CODE_PAGE_LENGTH = sizeof link_psion_code_page - 1;

const char *const usage_lines[] = {
    "Version 1.51",
    "Usage : tavrix [ftpcommand parameters] [-p] [-r] [-a] [-h] [-c:N] [-b:N] [@file]",  // sic: " :"
    "        -p   - switch off print-server support (for old Psions);",
    "        -r   - switch off RPC support (old Psions);",
    "        -a   - autobaud detection;",
    "        -h   - this screen;",
    "        -c:N - serial port number;",
    "        -b:N|-s:N - serial port speed;",
    "        -l:nnn - codepage for Psion, where",
    "                 nnn is valid codepage name (i.e. IBM-850);",
    "        @file - ftp command-file.",
    "",
    "  There are 3 environment variables :",  // sic: " :"
    "        TAVCOM=COMx - serial port name;",
    "        TAVBAUD=xxx - serial port speed;",
    "        TAVCP=IBM-xxx - Psion's codepage name.",
};

// A decimal number as TAVBAUD and -b take it: leading blanks and a sign
// allowed, stops at the first non-digit, 0 when there is none.
int32_t parse_speed(const char *text) {
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void set_code_page(const char *value) {
    size_t length = strnlen(value, CODE_PAGE_LENGTH);
    memcpy(link_psion_code_page, value, length);
    link_psion_code_page[length] = '\0';
}

// The port name names what is opened: one that does not fit is refused.
void set_port_name(const char *value) {
    if (strlen(value) >= sizeof link_port_name) {
        show_program_error(ERROR_PATH_TOO_LONG, value);
        exit(exit_status_from_code(ERROR_PATH_TOO_LONG));
    }
    strcpy(link_port_name, value);
}

[[noreturn]] void show_usage() {
    for (const char *line : usage_lines)
        printf("%s\n", line);
    fflush(stdout);
    handle_help(0);
    exit(0);
}

void detect_baud_rate() {
    console_puts("Autobaud detection...\r");
    int result = link_detect_baud(link_port_name, &link_baud_rate);
    console_clear_status_line();
    if (result != 0) {
        show_program_error(result, nullptr);
        // A failed detection is a failure, not a success.
        exit(exit_status_from_code(result));
    }
}

void add_command_word(char *word) {
    if (command_line_word_count >= MAX_COMMAND_WORDS)
        return;
    if (command_line_word_count == 0 && word[0] != '!') {
        for (char *c = word; *c != '\0'; ++c)
            *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    }
    command_line_words[command_line_word_count++] = word;
    prompting = 0;
}

// "-x:value": the letter in any case, one separator character, the value.
void apply_option(const char *argument, bool &autobaud) {
    char letter = static_cast<char>(tolower(static_cast<unsigned char>(argument[1])));
    const char *value = argument[1] != '\0' && argument[2] != '\0' ? argument + 3 : "";
    switch (letter) {
    case '?':
    case 'h':
        show_usage();
    case 'a':
        autobaud = true;
        break;
    case 'b':
    case 's':
        link_baud_rate = parse_speed(value);
        break;
    case 'c':
        set_port_name((std::string("COM") + value).c_str());
        break;
    case 'l':
        set_code_page(value);
        break;
    case 'p':
        print_server_support = 0;
        break;
    case 'r':
        rpc_support = 0;
        break;
    default:
        break;  // unknown letters are ignored without a message
    }
}

// The pause before the end; it does not wait when commands were piped in,
// since the key it would take is no answer of the user's.
void pause_for_key() {
    console_begin_dialogue();
    console_puts("\r\nPress any key to continue.\r");
    if (!input_is_piped()) {
        int key = console_read_key();
        if ((key == 0 || key == 224) && console_key_waiting())
            console_read_key();
    }
    console_clear_status_line();
    console_end_dialogue();
}

// Set when the port could not be opened: for a port that names no ncpd and
// no serial device, the handheld is emulated in the folder that the port
// names, and a first run has none yet.
bool port_not_opened = false;

// Connects and, once connected, runs the command loop; the start-up result
// is returned, the loop's result stored in loop_result.
int connect_and_run(bool quiet, int &loop_result) {
    int result = link_open_port(link_port_name, link_baud_rate);
    port_not_opened = result == OS_ERROR_OPEN_FAILED;
    if (result == LINK_ERROR_NO_LOCALE_TABLES) {
        show_program_error(result, nullptr);
        console_puts("\aWarning !!!. No national language translation.\r\n");  // sic
        result = 0;
    }
    if (result != 0)
        return result;
    if (!quiet)
        console_printf("\r\nSerial port %s, baud %ld\r", printable_text(link_port_name).c_str(),
                       static_cast<long>(link_baud_rate));
    result = link_start();
    if (result == 0)
        result = link_connect();
    if (result != 0) {
        console_clear_status_line();
        link_close_port();
        return result;
    }
    if (rpc_support) {
        result = link_start_rpc();
        if (result == 0)
            result = link_prepare_rpc_1();
        if (result == 0)
            result = link_prepare_rpc_2();
        if (result == 0)
            result = link_prepare_rpc_3();
    }
    if (result == 0) {
        if (!quiet)
            console_printf("Connected. Serial port %s, baud %ld\r\n", printable_text(link_port_name).c_str(),
                           static_cast<long>(link_baud_rate));
        set_window_title("Tavrix (connected)");
        prepare_console();
        loop_result = run_command_loop(command_line_word_count, command_line_words);
        close_command_file();
    }
    if (print_server_support)
        link_end_print_support();
    if (rpc_support)
        link_stop_rpc();
    link_disconnect();
    link_close_port();
    return result;
}

}  // namespace

void parse_console_options(int argc, char **argv) {
    // A quarter of a second before anything else, as the console's start-up
    // has always waited: a handheld on a serial line needs a moment after the
    // program that last held the port let it go (tavspl, or an earlier run).
    // Every run pays it, one-shot commands too.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (const char *port = getenv("TAVCOM"))
        set_port_name(port);
    if (const char *speed = getenv("TAVBAUD"))
        link_baud_rate = parse_speed(speed);
    if (const char *code_page = getenv("TAVCP"))
        set_code_page(code_page);

    prompting = 1;
    rpc_support = 1;
    print_server_support = 1;
    serial_number_backup = 1;
    command_line_word_count = 0;
    command_file_name[0] = '\0';

    bool autobaud = false;
    for (int i = 1; i < argc; ++i) {
        char *argument = argv[i];
        if (argument[0] == '-') {
            apply_option(argument, autobaud);
        } else if (argument[0] == '@') {
            if (copy_path(command_file_name, argument + 1) != 0)
                show_program_error(ERROR_PATH_TOO_LONG, argument + 1);
            prompting = 0;
        } else {
            add_command_word(argument);
        }
    }
    if (autobaud)
        detect_baud_rate();
}

void print_console_banner() {
    console_puts("Tavrix 1.51 - an FTP like console for Psion handhelds\r\n");
    console_puts("This program comes with ABSOLUTELY NO WARRANTY; it is free software,\r\n");
    console_puts("and you are welcome to redistribute it under the terms of its licence.\r\n");
    console_puts("FTP like interface started. Type \"?\" for help.\r\n");
}

int refresh_local_dir() {
    char directory[LOCAL_DIR_SIZE];
    // A current folder that cannot be read (removed, or too long a path)
    // leaves no PC folder at all: a copy into it is then refused, never
    // made in "/" or in the folder before.
    if (getcwd(directory, sizeof directory) == nullptr) {
        int code = errno == ERANGE ? ERROR_PATH_TOO_LONG : os_error_from_errno(errno);
        local_dir[0] = '\0';
        return code;
    }
    strcpy(local_dir, directory);
    return 0;
}

int reset_psion_dir() {
    strcpy(psion_dir, link_machine_family == MACHINE_FAMILY_SIBO ? "M:\\" : "C:\\");
    return set_psion_dir(psion_dir);
}

void prepare_console() {
    refresh_local_dir();
    reset_psion_dir();
}

int run_console(int argc, char **argv) {
    if (!link_check_version(LINK_LIBRARY_IDENTIFICATION)) {
        int major = (link_get_version() >> 8) & 0xFF;
        int minor = link_get_version() & 0xFF;
        // sic: the blanks before the colons
        console_printf("\r\nSorry. Wrong TavLnk version. Should be :\r\n %s.\r\nBut found version : %d.%d\r\n",
                       LINK_LIBRARY_IDENTIFICATION, major, minor);
        return exit_status_from_code(-1);
    }
    set_window_title("Tavrix (connecting...)");
    install_termination_handler(shut_down_link);
    parse_console_options(argc, argv);
    bool quiet = command_line_word_count > 0;
    if (!quiet)
        print_console_banner();
    int loop_result = 0;
    int result = connect_and_run(quiet, loop_result);
    if (result != 0)
        show_program_error(result, nullptr);
    // The line follows the error: on the screen, and in its copy on
    // standard error when that is not a terminal. The link library names
    // the port, its backend and what to do; a port it could give no more on
    // was meant as the emulated handheld's folder.
    if (result != 0 && link_failure_text()[0] != '\0') {
        show_line_with_copy(link_failure_text());
    } else if (port_not_opened) {
        show_line_with_copy("The port (TAVCOM or -c:N) must name the folder of the emulated handheld; tried \"" +
                            printable_text(link_port_name) + "\".");
    }
    if ((result != 0 || loop_result != 0) && prompting)
        pause_for_key();
    return exit_status_from_code(result);
}
