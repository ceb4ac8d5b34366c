// File copy commands: get and put (one file), mget and mput (every file of a
// pattern, one question per file, ESC between files breaks off; mget leaves
// out names beginning with "."), and ren.
// The copying itself is file_transfer.cpp's; these build the paths, report
// progress, time the transfer and decide what follows a failure.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "command_handlers.h"
#include "command_progress.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "fatal_codes.h"
#include "file_transfer.h"
#include "paths.h"
#include "pattern.h"
#include "printable_text.h"
#include "question.h"
#include "remote_files.h"
#include "result_codes.h"

namespace {

// One file of a multi-file command.
struct copy_item {
    std::string asked_name;  // named in the per-file question
    std::string shown_path;  // named in the Retry question and the messages
    std::string from;        // source and target of the transfer
    std::string to;
    long long size = 0;
    int skip_code = 0;       // not 0: the file cannot be copied, for this reason
};

int show_failure(int code, const char *name) {
    show_program_error(code, name);
    return code;
}

bool has_wildcard(const char *text) {
    return strpbrk(text, "*?") != nullptr;
}

// A pattern argument without a wildcard names a directory: all its files.
int complete_pattern(char *path, size_t size, const char *argument, char separator, const char *all_files) {
    if (has_wildcard(argument))
        return 0;
    size_t length = strlen(path);
    bool ends_with_separator = length > 0 && path[length - 1] == separator;
    std::string tail = ends_with_separator ? all_files : std::string(1, separator) + all_files;
    return append_to_path(path, tail.c_str(), size);
}

using transfer_routine = int (*)(const char *from, const char *to);

// The loop of mget and mput over the files found: the break-off test, the
// question, the copy, and after a failure the Retry question (or, without
// prompting, on with the next file). The "Copying" line ends with
// copying_line_end: a line feed keeps it on the screen. Returns the command's result and adds
// the bytes copied to *total.
int copy_each(const char *verb, const std::vector<copy_item> &items, transfer_routine transfer,
              const char *copying_line_end, double *total) {
    int result = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (broken_off_by_user())
            return ERROR_BREAK;
        const copy_item &item = items[i];
        int answer = ask_question(verb, item.asked_name.c_str());
        if (answer == ANSWER_QUIT)
            return result;
        if (answer == ANSWER_NO)
            continue;
        if (item.skip_code != 0) {
            // A name that cannot be a name on the other side: never copied.
            show_program_error(item.skip_code, item.shown_path.c_str());
            result = item.skip_code;
            continue;
        }
        std::string from = printable_text(item.from.c_str());
        std::string to = printable_text(item.to.c_str());
        console_printf("Copying %s->%s%s", from.c_str(), to.c_str(), copying_line_end);
        int code = transfer(item.from.c_str(), item.to.c_str());
        console_clear_status_line();
        if (code != 0) {
            show_program_error(code, item.shown_path.c_str());
            if (is_fatal_error(code))
                return code;
            if (!prompting) {
                result = code;
                continue;
            }
            answer = ask_question("Retry", item.shown_path.c_str());
            if (answer == ANSWER_QUIT)
                return ERROR_BREAK;
            if (answer == ANSWER_YES)
                --i;  // the same file again, from the break-off test on
            result = 0;
            continue;
        }
        console_printf("%s done\r\n", printable_text(item.shown_path.c_str()).c_str());
        *total += static_cast<double>(item.size);
        result = 0;
    }
    return result;
}

// copy_each, timed: the speed line follows a command that ends with 0 when
// bytes were copied, or always when speed_of_nothing is set (mput).
int copy_and_time(const char *verb, const std::vector<copy_item> &items, transfer_routine transfer,
                  const char *copying_line_end, bool speed_of_nothing) {
    double total = 0;
    time_t start = time(nullptr);
    int result = copy_each(verb, items, transfer, copying_line_end, &total);
    if (result == 0 && (total != 0 || speed_of_nothing)) {
        double seconds = elapsed_seconds(start);
        console_clear_status_line();
        print_speed(seconds, total);
    }
    return result;
}

// get and put: one file, named by the first word, copied to the second word
// or to the first word's own name on the other side.
int copy_one_file(int count, char **words, bool from_psion) {
    if (count < 2)
        return 0;
    const char *source_word = words[1];
    size_t name_at = from_psion ? name_part_offset(source_word) : local_name_part_offset(source_word);
    const char *target_name = count > 2 ? words[2] : source_word + name_at;
    char psion_path[PATH_BUFFER_SIZE];
    char pc_path[LOCAL_DIR_SIZE];
    const char *psion_name = from_psion ? source_word : target_name;
    const char *pc_name = from_psion ? target_name : source_word;
    if (join_path(psion_path, psion_dir, psion_name) == nullptr)
        return show_failure(ERROR_PATH_TOO_LONG, psion_name);
    if (join_local_path(pc_path, local_dir, pc_name) == nullptr)
        return show_failure(ERROR_PATH_TOO_LONG, pc_name);
    // A name taken from the other side must name a file, not another place.
    if (count == 2 && !is_plain_name(target_name))
        return show_failure(ERROR_NOT_PLAIN_NAME, from_psion ? psion_path : pc_path);
    std::string shown_psion_path = printable_text(psion_path);
    std::string shown_pc_path = printable_text(pc_path);
    if (from_psion)
        console_printf("Copying %s->%s\r", shown_psion_path.c_str(), shown_pc_path.c_str());
    else
        console_printf("Copying %s->%s\r", shown_pc_path.c_str(), shown_psion_path.c_str());
    time_t start = time(nullptr);
    int result = from_psion ? transfer_from_psion(psion_path, pc_path) : transfer_to_psion(pc_path, psion_path);
    if (result != 0) {
        show_program_error(result, psion_path);
        console_clear_status_line();
        return result;
    }
    console_clear_status_line();
    console_printf("%s done\r\n", from_psion ? shown_psion_path.c_str() : shown_pc_path.c_str());
    double seconds = elapsed_seconds(start);
    long long size = local_file_size(pc_path);
    if (size >= 0)
        print_speed(seconds, static_cast<double>(size));
    return 0;
}

// The regular files of a PC directory whose names match pattern, sorted by
// name; hidden ones too, directories not. A final ".*" also takes names
// without a dot, as the handheld's own search does.
std::vector<std::pair<std::string, long long>> find_local_files(const std::string &directory,
                                                                const std::string &pattern) {
    std::vector<std::pair<std::string, long long>> found;
    DIR *listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr)
        return found;
    std::string dotless = pattern;
    bool any_extension = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    if (any_extension)
        dotless.resize(pattern.size() - 2);
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool matches = match_pattern(name.c_str(), pattern.c_str()) ||
                       (any_extension && name.find('.') == std::string::npos &&
                        match_pattern(name.c_str(), dotless.c_str()));
        struct stat status {};
        if (!matches || stat((directory + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        found.emplace_back(name, static_cast<long long>(status.st_size));
    }
    closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

int handle_get(int count, char **words) {
    return copy_one_file(count, words, true);
}

int handle_put(int count, char **words) {
    return copy_one_file(count, words, false);
}

int handle_mget(int count, char **words) {
    if (count != 2)
        return handle_help(1);
    char pattern_path[PATH_BUFFER_SIZE];
    if (join_path(pattern_path, psion_dir, words[1]) == nullptr ||
        complete_pattern(pattern_path, sizeof pattern_path, words[1], '\\', link_all_files_pattern) != 0)
        return show_failure(ERROR_PATH_TOO_LONG, words[1]);
    int result = list_psion_dir(pattern_path);
    if (result != 0)
        return show_failure(result, pattern_path);
    std::string directory(pattern_path, name_part_offset(pattern_path));
    std::vector<copy_item> items;
    for (int32_t i = 0; i < link_dir_count; ++i) {
        dir_entry &entry = link_dir_list[i];
        // Hidden names are left out, as backup and restore leave them out:
        // a handheld's ".bashrc" must never become the user's start-up file
        // unasked. get takes one that is named.
        if ((entry.attributes & PSION_ATTR_DIRECTORY) || entry.name[0] == '.')
            continue;
        // A name without a dot is asked for with one appended, in the listing
        // entry itself when it has room; the files keep their own names.
        int name_code = listed_name_code(i);
        std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
        if (name.find('.') == std::string::npos && name.size() + 1 < sizeof entry.name)
            strcat(entry.name, ".");
        copy_item item{entry.name, directory + entry.name, directory + name, "", entry.size, name_code};
        char pc_path[LOCAL_DIR_SIZE];
        if (name_code == 0 &&
            (item.from.size() >= PATH_BUFFER_SIZE || join_local_path(pc_path, local_dir, name.c_str()) == nullptr))
            item.skip_code = ERROR_PATH_TOO_LONG;
        else if (name_code == 0)
            item.to = pc_path;
        items.push_back(item);
    }
    return copy_and_time("Get", items, transfer_from_psion, "\r\n", false);
}

int handle_mput(int count, char **words) {
    if (count != 2)
        return handle_help(1);
    char pattern_path[LOCAL_DIR_SIZE];
    if (join_local_path(pattern_path, local_dir, words[1]) == nullptr ||
        complete_pattern(pattern_path, sizeof pattern_path, words[1], '/', link_all_files_pattern) != 0)
        return show_failure(ERROR_PATH_TOO_LONG, words[1]);
    size_t name_at = local_name_part_offset(pattern_path);
    std::string directory(pattern_path, name_at);
    std::vector<copy_item> items;
    for (const auto &[name, size] : find_local_files(directory, pattern_path + name_at)) {
        char psion_path[PATH_BUFFER_SIZE];
        copy_item item{name, "", directory + name, "", size, 0};
        if (!is_plain_name(name.c_str()))
            item.skip_code = ERROR_NOT_PLAIN_NAME;
        else if (join_path(psion_path, psion_dir, name.c_str()) == nullptr)
            item.skip_code = ERROR_PATH_TOO_LONG;
        else
            item.to = psion_path;
        item.shown_path = item.skip_code == 0 ? item.to : item.from;
        items.push_back(item);
    }
    return copy_and_time("Put", items, transfer_to_psion, "\r", true);
}

int handle_ren(int count, char **words) {
    if (count != 3)
        return 0;
    char old_path[PATH_BUFFER_SIZE];
    char new_path[PATH_BUFFER_SIZE];
    if (join_path(old_path, psion_dir, words[1]) == nullptr)
        return show_failure(ERROR_PATH_TOO_LONG, words[1]);
    if (join_path(new_path, psion_dir, words[2]) == nullptr)
        return show_failure(ERROR_PATH_TOO_LONG, words[2]);
    int result = rename_psion_file(old_path, new_path);
    if (result != 0)
        show_program_error(result, old_path);
    return result;
}
