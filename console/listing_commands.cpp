// Listing and delete: dir (ls), dircnt and del (rm). The handheld does the
// listing; del checks every listed file against the pattern itself and asks
// before each delete.
#include <cstring>
#include <ctime>
#include <string>

#include "command_handlers.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "paths.h"
#include "pattern.h"
#include "printable_text.h"
#include "question.h"
#include "remote_files.h"

namespace {

bool has_wildcard(const char *text) {
    return strpbrk(text, "*?") != nullptr;
}

// Seconds added to a time the C library cannot convert before a second try.
constexpr uint32_t TIME_CORRECTION = 1033706300u;

void print_entry(dir_entry &entry) {
    char attributes[LINK_ATTRIBUTE_TEXT_SIZE + 16] = "";
    link_file_ops.attribute_text(entry.attributes, attributes);
    time_t time = entry.mtime;
    struct tm calendar {};
    bool converted = localtime_r(&time, &calendar) != nullptr;
    if (!converted) {
        entry.mtime = static_cast<int32_t>(static_cast<uint32_t>(entry.mtime) + TIME_CORRECTION);
        time = entry.mtime;
        converted = localtime_r(&time, &calendar) != nullptr;
    }
    int month = converted ? calendar.tm_mon + 1 : 0;
    int day = converted ? calendar.tm_mday : 0;
    int year = converted ? calendar.tm_year + 1900 : 0;
    // The name column is 45 characters on the screen, whatever bytes they take.
    std::string name = padded_to_characters(printable_text(entry.name, strnlen(entry.name, sizeof entry.name)), 45);
    console_printf("%s %9ld %s %02d/%02d/%04d\r\n", name.c_str(), static_cast<long>(entry.size), attributes, month,
                   day, year);
}

int show_path_error(const char *name) {
    show_program_error(ERROR_PATH_TOO_LONG, name);
    return ERROR_PATH_TOO_LONG;
}

// Lists path into link_dir_list; a failure is shown with the path.
int list_or_show(const char *path) {
    int result = list_psion_dir(path);
    if (result != 0)
        show_program_error(result, path);
    return result;
}

int delete_one_file(const char *name) {
    char path[PATH_BUFFER_SIZE];
    if (join_path(path, psion_dir, name) == nullptr)
        return show_path_error(name);
    int result = delete_psion_file(path);
    if (result != 0)
        show_program_error(result, path);
    return result;
}

int delete_matching_files(const char *pattern) {
    char pattern_path[PATH_BUFFER_SIZE];
    if (join_path(pattern_path, psion_dir, pattern) == nullptr)
        return show_path_error(pattern);
    int result = list_or_show(pattern_path);
    if (result != 0)
        return result;
    size_t directory_length = name_part_offset(pattern_path);
    for (int32_t i = 0; i < link_dir_count; ++i) {
        dir_entry &entry = link_dir_list[i];
        if (entry.attributes & PSION_ATTR_DIRECTORY)
            continue;
        char file_path[PATH_BUFFER_SIZE];
        memcpy(file_path, pattern_path, directory_length);
        file_path[directory_length] = '\0';
        // A listed name that would name another place ("Docs\thesis.txt")
        // is refused and never asked for; the others still are.
        if (int name_code = listed_name_code(i); name_code != 0) {
            std::string shown(file_path);
            shown.append(entry.name, strnlen(entry.name, sizeof entry.name));
            show_program_error(name_code, shown.c_str());
            continue;
        }
        if (append_to_path(file_path, entry.name) != 0)
            return show_path_error(entry.name);
        // A name without an extension is matched, asked for and reported with
        // a dot appended, so that "*.*" takes it too; the file itself is
        // deleted by its own name.
        char shown_path[PATH_BUFFER_SIZE];
        strcpy(shown_path, file_path);
        if (strchr(entry.name, '.') == nullptr) {
            if (strlen(entry.name) + 1 < sizeof entry.name)
                strcat(entry.name, ".");
            if (append_to_path(shown_path, ".") != 0)
                return show_path_error(entry.name);
        }
        if (!match_pattern(shown_path, pattern_path))
            continue;
        int answer = ask_question("Delete", shown_path);
        if (answer == ANSWER_QUIT)
            return 0;
        if (answer == ANSWER_NO)
            continue;
        result = delete_psion_file(file_path);
        if (result != 0) {
            show_program_error(result, shown_path);
            return result;
        }
        console_printf("%s deleted\r\n", printable_text(shown_path).c_str());
    }
    return 0;
}

}  // namespace

int handle_dir(int count, char **words) {
    char path[PATH_BUFFER_SIZE];
    const char *name = count < 2 ? link_all_files_pattern : words[1];
    if (join_path(path, psion_dir, name) == nullptr)
        return show_path_error(name);
    if (count >= 2 && !has_wildcard(path)) {
        size_t length = strlen(path);
        bool ends_with_separator = length > 0 && path[length - 1] == '\\';
        if (append_to_path(path, ends_with_separator ? link_all_files_pattern : "\\*.*") != 0)
            return show_path_error(path);
    }
    int result = list_or_show(path);
    if (result != 0)
        return result;
    console_printf("Directory of %s\r\n\r\n", printable_text(path).c_str());
    for (int32_t i = 0; i < link_dir_count; ++i)
        print_entry(link_dir_list[i]);
    console_printf("\r\nTotal %ld file(s)\r\n", static_cast<long>(link_dir_count));
    return 0;
}

int handle_dircnt(int, char **) {
    char path[PATH_BUFFER_SIZE];
    if (join_path(path, psion_dir, link_all_files_pattern) == nullptr)
        return show_path_error(link_all_files_pattern);
    int result = list_or_show(path);
    if (result != 0)
        return result;
    console_printf("Total %ld file(s) in %s\r\n", static_cast<long>(link_dir_count), printable_text(psion_dir).c_str());
    return 0;
}

int handle_del(int count, char **words) {
    if (count < 2)
        return 0;
    return has_wildcard(words[1]) ? delete_matching_files(words[1]) : delete_one_file(words[1]);
}
