// Machine and process commands: ps, kill, owner, psion, run and synct. They
// use the handheld's remote-procedure service instead of its file service, so
// with RPC support off each of them does nothing and succeeds.
//
// Every text the handheld sends (process names and arguments, the owner text,
// the machine name) is terminated inside its own buffer before use and
// converted within that buffer's size, so a conversion that lengthens it is
// cut there instead of running past it.
#include "machine_commands.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "command_handlers.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "printable_text.h"

namespace {

constexpr int32_t PROCESS_LIST_CAPACITY = 128;

// The one process list, filled by ps and kill alike.
process_entry process_list[PROCESS_LIST_CAPACITY];
int32_t process_count;

struct machine_type_name {
    uint16_t code;
    const char *name;
};

constexpr machine_type_name machine_type_names[] = {
    {0, "Unknown"},
    {1, "PC"},
    {2, "MC"},
    {3, "HC"},
    {4, "Psion Series 3"},
    {5, "Psion Series 3x"},
    {6, "Psion Workabout"},
    {7, "Psion Sienna"},
    {8, "Psion Series 3c"},
    {32, "Psion Series 5"},
    {33, "WinC"},
};

constexpr const char *language_names[] = {
    "Test",       "English",         "French",       "German",          "Spanish",
    "Italian",    "Swedish",         "Danish",       "Norwegian",       "Finnish",
    "American",   "Swiss French",    "Swiss German", "Portuguese",      "Turkish",
    "Icelandic",  "Russian",         "Hungarian",    "Dutch",           "Belgian Flemish",
    "Australian", "Belgian French",  "Austrian",     "New Zealand",     "International French",
    "Czech",      "Slovak",          "Polish",       "Slovenian",
};

// The handheld clock of a machine with the Cyrillic code page runs two hours
// apart from the PC's; psion takes the shift off and synct adds it.
int32_t clock_shift() {
    return strcasecmp(link_psion_code_page, "IBM-1251") == 0 ? 7200 : 0;
}

// A text the handheld sent, terminated within its buffer and converted to the
// PC's code page in place.
void convert_received_text(char *text, size_t size) {
    text[size - 1] = '\0';
    link_convert_from_psion(text, size);
}

// A decimal number read as the C library's atol reads it (blanks, a sign,
// digits up to the first other character), held within 32 bits.
int32_t read_decimal(const char *text) {
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

char drive_letter(char c) {
    return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

int read_process_list(char drive, const char *name) {
    process_count = 0;
    int result = link_get_process_list(drive, process_list, PROCESS_LIST_CAPACITY, &process_count);
    if (result != 0) {
        process_count = 0;
        show_program_error(result, name);
        return result;
    }
    if (process_count < 0)
        process_count = 0;
    if (process_count > PROCESS_LIST_CAPACITY)
        process_count = PROCESS_LIST_CAPACITY;
    return 0;
}

int read_machine_info(machine_info *info, const char *name) {
    int result = link_get_machine_info(info);
    if (result != 0)
        show_program_error(result, name);
    return result;
}

// A word to send to the handheld, converted to its code page into out
// (PATH_BUFFER_SIZE bytes). A word, or its conversion, longer than 259
// characters is refused rather than cut to a different name.
int convert_for_handheld(char *out, const char *word) {
    // Room for a conversion that lengthens the text, so that one that does
    // not fit can be told from one that does.
    char converted[PATH_BUFFER_SIZE * 4];
    if (copy_path(converted, word) != 0)
        return ERROR_PATH_TOO_LONG;
    link_convert_to_psion(converted, sizeof converted);
    return copy_path(out, converted);
}

}  // namespace

int find_process(int32_t number, process_entry *list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        convert_received_text(list[i].name, sizeof list[i].name);
        const char *dollar = strrchr(list[i].name, '$');
        if (dollar != nullptr && read_decimal(dollar + 1) == number)
            return i;
    }
    return -1;
}

const char *find_machine_type_name(uint16_t code) {
    for (const machine_type_name &entry : machine_type_names)
        if (entry.code == code)
            return entry.name;
    return "Psion";
}

const char *find_language_name(int32_t language) {
    uint32_t index = static_cast<uint32_t>(language);
    return index < sizeof language_names / sizeof language_names[0] ? language_names[index] : "Unknown";
}

int handle_ps(int count, char **words) {
    if (!rpc_support)
        return 0;
    char drive = drive_letter(count > 1 ? words[1][0] : psion_dir[0]);
    int result = read_process_list(drive, words[0]);
    if (result != 0)
        return result;
    console_printf("Total running processes %d\r\n\r\n", static_cast<int>(process_count));
    for (int32_t i = 0; i < process_count; ++i) {
        process_entry &entry = process_list[i];
        convert_received_text(entry.name, sizeof entry.name);
        convert_received_text(entry.arguments, sizeof entry.arguments);
        std::string name = padded_to_characters(printable_text(entry.name), 30);
        std::string arguments = padded_to_characters(printable_text(entry.arguments), 40);
        console_printf("%s -> %s\r\n", name.c_str(), arguments.c_str());
    }
    return 0;
}

int handle_kill(int count, char **words) {
    if (!rpc_support || count < 2)
        return 0;
    char drive = psion_dir[0];
    const char *number_text = words[1];
    if (isalpha(static_cast<unsigned char>(words[1][0])) && count > 2) {
        drive = words[1][0];
        number_text = words[2];
    }
    int32_t number = read_decimal(number_text);
    int result = read_process_list(drive_letter(drive), words[0]);
    if (result != 0)
        return result;
    int index = find_process(number, process_list, process_count);
    if (index < 0) {
        console_printf("No such process's pid %d\r\n", static_cast<int>(number));  // sic
        return 0;
    }
    const char *name = process_list[index].name;
    std::string shown_name = printable_text(name);
    console_printf("Killing pid %d %s\r", static_cast<int>(number), shown_name.c_str());
    // The list now holds the name in the PC's code page; the handheld is
    // sent the name in its own, as it listed it.
    char sent[sizeof process_list[index].name];
    memcpy(sent, name, sizeof sent);
    link_convert_to_psion(sent, sizeof sent);
    result = link_kill_process(sent);
    if (result != 0) {
        console_clear_status_line();
        show_program_error(result, name);
        return result;
    }
    console_printf("Process killed successfully pid %d %s\r\n", static_cast<int>(number), shown_name.c_str());
    return 0;
}

int handle_owner(int, char **words) {
    if (!rpc_support)
        return 0;
    char text[LINK_OWNER_TEXT_SIZE] = {};
    int result = link_get_owner_info(text);
    if (result != 0) {
        show_program_error(result, words[0]);
        return result;
    }
    convert_received_text(text, sizeof text);
    // Each line of the text shown with its control characters as escapes.
    std::string shown;
    for (const char *line = text;;) {
        const char *end = strchr(line, '\n');
        size_t length = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
        shown += printable_text(line, length);
        shown += "\n\r";
        if (end == nullptr)
            break;
        line = end + 1;
    }
    console_write(shown.data(), shown.size());
    return 0;
}

int handle_psion(int, char **words) {
    if (!rpc_support)
        return 0;
    machine_info info{};
    int result = read_machine_info(&info, words[0]);
    if (result != 0)
        return result;
    uint32_t shift[2];
    uint32_t clock[2];
    link_multiply_64(shift, static_cast<uint32_t>(clock_shift()), 0, 1000000, 0);
    link_subtract_64(clock, info.clock_low, info.clock_high, shift[0], shift[1]);
    time_t shown = link_clock_to_time(clock[1], clock[0]);
    if (shown == 0)
        shown = time(nullptr);
    else
        shown += info.tz_offset;
    const tm *calendar = localtime(&shown);
    const char *time_text = calendar != nullptr ? asctime(calendar) : nullptr;
    std::string machine_name = printable_text(info.machine_name, strnlen(info.machine_name, sizeof info.machine_name));
    console_printf("MachineType : %s (%s)\r\nUID         : %lu%lu (v%lu build %lu)\r\nDate/Time   : %s\r"
                   "Language    : %s\r\n",
                   find_machine_type_name(info.machine_type), machine_name.c_str(),
                   static_cast<unsigned long>(info.unique_id_high),
                   static_cast<unsigned long>(info.unique_id_low), static_cast<unsigned long>(info.version),
                   static_cast<unsigned long>(info.build), time_text != nullptr ? time_text : "\n",
                   find_language_name(info.language));
    return 0;
}

int handle_run(int count, char **words) {
    if (!rpc_support || count < 2)
        return 0;
    const char *argument = count > 2 ? words[2] : "";
    char program[PATH_BUFFER_SIZE];
    char argument_text[PATH_BUFFER_SIZE];
    int result = convert_for_handheld(program, words[1]);
    if (result == 0)
        result = convert_for_handheld(argument_text, argument);
    if (result == 0)
        result = link_run_program(program, argument_text);
    if (result != 0) {
        show_program_error(result, words[1]);
        return result;
    }
    console_printf("%s %s started\r\n", words[1], argument);
    return 0;
}

int handle_synct(int, char **words) {
    if (!rpc_support)
        return 0;
    if (link_machine_family == MACHINE_FAMILY_SIBO) {
        console_puts("Set time operation isn't implemented for Sibo machine.\r\n");
        return 0;
    }
    machine_info info{};
    int result = read_machine_info(&info, words[0]);
    if (result != 0)
        return result;
    uint32_t now[2];
    link_time_to_clock(static_cast<int64_t>(time(nullptr)), &now[1], &now[0]);
    // The offset widened with its sign: its two's complement words times 10^6
    // added to the clock move it back for a negative offset.
    int64_t offset = static_cast<int64_t>(info.tz_offset) + clock_shift();
    uint64_t offset_bits = static_cast<uint64_t>(offset);
    uint32_t offset_us[2];
    uint32_t clock[2];
    link_multiply_64(offset_us, static_cast<uint32_t>(offset_bits), static_cast<uint32_t>(offset_bits >> 32), 1000000,
                     0);
    link_add_64(clock, now[0], now[1], offset_us[0], offset_us[1]);
    result = link_set_clock(clock);
    if (result != 0) {
        show_program_error(result, words[0]);
        return result;
    }
    console_puts("Well done.\r\n");
    return 0;
}
