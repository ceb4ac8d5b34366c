// Attribute and time commands on one handheld file: gattr shows its
// attributes, sattr sets and clears them, gtime shows its modification time,
// test checks that it exists and touch sets its time to the PC's clock.
// Argument counts that do not fit do nothing, silently.
#include <cctype>
#include <cstring>
#include <ctime>

#include "command_handlers.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "printable_text.h"
#include "remote_files.h"

namespace {

// Seconds added to a time the C library cannot convert before a second try.
constexpr uint32_t TIME_CORRECTION = 1033706300u;

// The sattr letters and the attribute each names.
struct attribute_letter {
    char letter;
    int32_t attribute;
};

constexpr attribute_letter attribute_letters[] = {
    {'R', PSION_ATTR_READ_ONLY}, {'W', PSION_ATTR_READ_ONLY}, {'H', PSION_ATTR_HIDDEN},
    {'S', PSION_ATTR_SYSTEM},    {'A', PSION_ATTR_ARCHIVE},   {'M', PSION_ATTR_ARCHIVE},
};

int32_t attribute_of_letter(char letter) {
    for (const attribute_letter &entry : attribute_letters) {
        if (entry.letter == letter)
            return entry.attribute;
    }
    return 0;
}

// The argument joined to psion_dir into path; false (shown) when it does not fit.
bool join_argument(char *path, const char *argument, int *result) {
    if (join_path(path, psion_dir, argument) != nullptr)
        return true;
    show_program_error(ERROR_PATH_TOO_LONG, argument);
    *result = ERROR_PATH_TOO_LONG;
    return false;
}

// stat_psion_file on the argument joined to psion_dir; a failure is shown.
int stat_argument(const char *argument, char *path, file_info *info) {
    int result = 0;
    if (!join_argument(path, argument, &result))
        return result;
    result = stat_psion_file(path, info);
    if (result != 0)
        show_program_error(result, path);
    return result;
}

}  // namespace

int handle_gattr(int count, char **words) {
    if (count != 2)
        return 0;
    char path[PATH_BUFFER_SIZE];
    file_info info{};
    int result = stat_argument(words[1], path, &info);
    if (result != 0)
        return result;
    char text[LINK_ATTRIBUTE_TEXT_SIZE + 16] = "";
    link_file_ops.attribute_text(info.attributes, text);
    console_printf("%s  %s\r\n", printable_text(info.name, strnlen(info.name, sizeof info.name)).c_str(), text);
    return 0;
}

int handle_sattr(int count, char **words) {
    if (count != 3)
        return 0;
    int32_t set_mask = 0;
    int32_t clear_mask = 0;
    bool setting = true;
    for (const char *c = words[1]; *c != '\0'; ++c) {
        char letter = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
        if (letter == '+' || letter == '-') {
            setting = letter == '+';
            continue;
        }
        int32_t attribute = attribute_of_letter(letter);
        (setting ? set_mask : clear_mask) |= attribute;
        (setting ? clear_mask : set_mask) &= ~attribute;
    }
    // The Sibo operation takes the bits to change and their new values.
    if (link_machine_family == MACHINE_FAMILY_SIBO)
        clear_mask |= set_mask;
    char path[PATH_BUFFER_SIZE];
    int result = 0;
    if (!join_argument(path, words[2], &result))
        return result;
    result = set_psion_attributes(path, set_mask, clear_mask);
    if (result != 0)
        show_program_error(result, path);
    return result;
}

int handle_gtime(int count, char **words) {
    if (count < 2)
        return 0;
    char path[PATH_BUFFER_SIZE];
    file_info info{};
    int result = stat_argument(words[1], path, &info);
    if (result != 0)
        return result;
    time_t time = info.mtime;
    struct tm calendar {};
    bool converted = localtime_r(&time, &calendar) != nullptr;
    if (!converted) {
        time = static_cast<time_t>(info.mtime + TIME_CORRECTION);
        converted = localtime_r(&time, &calendar) != nullptr;
    }
    if (!converted)
        calendar = tm{};  // shown as 00/00/0000 00:00:00
    std::string name = printable_text(info.name, strnlen(info.name, sizeof info.name));
    console_printf("%s  %02d/%02d/%04d %02d:%02d:%02d\r\n", name.c_str(), converted ? calendar.tm_mon + 1 : 0,
                   calendar.tm_mday, converted ? calendar.tm_year + 1900 : 0, calendar.tm_hour, calendar.tm_min,
                   calendar.tm_sec);
    return 0;
}

int handle_test(int count, char **words) {
    if (count != 2)
        return 0;
    char path[PATH_BUFFER_SIZE];
    file_info info{};
    int result = stat_argument(words[1], path, &info);
    if (result == 0)
        console_printf("%s OK\r\n", printable_text(path).c_str());
    return result;
}

int handle_touch(int count, char **words) {
    if (count != 2)
        return 0;
    char path[PATH_BUFFER_SIZE];
    int result = 0;
    if (!join_argument(path, words[1], &result))
        return result;
    result = set_psion_file_time(path, static_cast<int64_t>(time(nullptr)));
    if (result != 0)
        show_program_error(result, path);
    return result;
}
