// Backup and restore of whole trees. backup copies a handheld directory tree
// into a PC folder, each file only when the PC copy is missing or older or the
// handheld's archive bit is set, keeps the handheld attributes in each copy's
// PSIONEA, gives it the handheld's time and clears the archive bit; restore
// copies such a tree back and puts times and attributes back. Both keep the
// backups of several handhelds apart by their unique ids when asked to.
// Every name that crosses from one side to the other must be one plain name,
// so that a listing can never place a file outside the tree it walks. The PC
// folder given bounds what is read and written: everything is reached beneath
// it (pc_tree.h), a link that leads out of it is skipped with a line, a link
// standing where a file is written is replaced by the file, and a restore
// copies regular files only. No walk enters a PC folder twice, so that every
// walk ends and costs what the tree holds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "backup_tree.h"
#include "command_handlers.h"
#include "command_progress.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "fatal_codes.h"
#include "file_transfer.h"
#include "link_access.h"
#include "local_files.h"
#include "paths.h"
#include "pc_tree.h"
#include "printable_text.h"
#include "psion_ea.h"
#include "question.h"
#include "remote_files.h"
#include "result_codes.h"

namespace {

// The totals of the running command, set to 0 at its start.
struct transfer_totals {
    long files = 0;
    unsigned long bytes = 0;
    long folders = 0;
};

transfer_totals totals;

// The PC folders that the running walk is inside, outermost first, and all
// that it entered, by device and inode: a folder reached again through a link
// is not entered, so that every walk ends and enters each folder once.
std::vector<std::pair<dev_t, ino_t>> walk_folders;
std::set<std::pair<dev_t, ino_t>> walked_folders;

// True when the PC folder at pc_path (its status given) is not to be
// entered: it leads back into one the walk is inside, or the walk entered it
// already by another path. It is shown by its own path and skipped, without
// a question, since trying it again cannot change it.
bool folder_skipped(const struct stat &folder, const char *pc_path) {
    std::pair<dev_t, ino_t> identity(folder.st_dev, folder.st_ino);
    if (std::find(walk_folders.begin(), walk_folders.end(), identity) != walk_folders.end())
        show_skipped_entry(ERROR_FOLDER_LOOP, pc_path);
    else if (walked_folders.count(identity) != 0)
        show_skipped_entry(ERROR_FOLDER_WALKED, pc_path);
    else
        return false;
    return true;
}

// The code for a PC file operation that failed with error_number: the
// system's own code where it says more than otherwise does.
int pc_failure_code(int error_number, int otherwise) {
    switch (error_number) {
    case EACCES:
    case EPERM: return OS_ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return OS_ERROR_DISK_FULL;
    default: return otherwise;
    }
}

// The place of each entry's name in a directory: the directory joined with
// the all-files pattern, up to its first "*". Only the directory the user
// typed is cut at a "*" of its own ("C:\Docs\*.*"); a folder the walk
// meets keeps its name whole, "*" or "x*" included, and its entries go
// inside it. Returns 0 or ERROR_PATH_TOO_LONG.
int name_part_base(const char *dir, bool psion_side, bool typed, std::string *base) {
    char pattern[LOCAL_DIR_SIZE];
    char *joined = psion_side ? join_path(pattern, dir, link_all_files_pattern)
                              : join_local_path(pattern, dir, link_all_files_pattern);
    if (joined == nullptr)
        return ERROR_PATH_TOO_LONG;
    size_t pattern_at = strlen(pattern) - strlen(link_all_files_pattern);
    base->assign(pattern, typed ? strcspn(pattern, "*") : pattern_at + strcspn(link_all_files_pattern, "*"));
    return 0;
}

// How many levels deep the walk is: 0 at the directory the user typed.
int walk_depth = 0;
// Each level adds at least a one-letter name and a separator to a handheld
// path: deeper than this no handheld path can go, and the branch ends there.
constexpr int MAX_WALK_DEPTH = static_cast<int>(PATH_BUFFER_SIZE / 2);

// base followed by name, when it fits a path buffer of size bytes.
int path_in(const std::string &base, const char *name, size_t size, std::string *path) {
    *path = base + name;
    return path->size() < size ? 0 : ERROR_PATH_TOO_LONG;
}

// What a directory level does after one entry gave code: 0 goes on; a break
// or a fatal code ends the level; any other failure is shown and, with
// prompting on, the user may try the entry again (*again), go on, or quit.
int settle_entry(int code, const char *psion_path, bool *again) {
    *again = false;
    if (code == 0 || code == ERROR_BREAK || is_fatal_error(code))
        return code;
    show_program_error(code, psion_path);
    if (!prompting)
        return 0;
    int answer = ask_question("Retry", psion_path);
    if (answer == ANSWER_QUIT)
        return ERROR_BREAK;
    *again = answer == ANSWER_YES;
    return 0;
}

// True when a failed stat of the handheld said that the file is not there;
// any other failure leaves open whether it is.
bool psion_file_absent(int code) {
    if (code != LINK_ERROR_PSION)
        return false;
    int32_t absent = link_machine_family == MACHINE_FAMILY_SIBO ? PSION_SIBO_ERROR_NOT_FOUND : PSION_5_ERROR_NOT_FOUND;
    if (file_channel_error() != absent)
        return false;
    file_channel_error() = 0;
    return true;
}

void print_totals(const char *done, time_t start) {
    double seconds = elapsed_seconds(start);
    console_clear_status_line();
    console_printf("Total %ld file(s), %luK in %ld folder(s) were %s\r\n", totals.files, totals.bytes / 1024,
                   totals.folders, done);
    print_speed(seconds, static_cast<double>(totals.bytes));
}

// One entry of a directory level, from either side.
struct level_entry {
    std::string name;
    bool directory = false;
    int32_t attributes = 0;  // the handheld's, in a backup
    int name_code = 0;       // a handheld name refused by listed_name_code
};

// What is done for one entry, given its paths on both sides.
using entry_action = int (*)(const level_entry &entry, const char *psion_path, const char *pc_path);

// The entries of one level in order: the break-off test, names beginning
// with "." left out, names that are not one plain name refused (shown with
// shown_base in front), and each entry's action with the handheld path and
// the PC path built from the two bases. Returns the level's result
// (settle_entry).
int walk_entries(const std::vector<level_entry> &entries, const std::string &psion_base, const std::string &pc_base,
                 const std::string &shown_base, entry_action folder_action, entry_action file_action) {
    int result = 0;
    for (size_t i = 0; i < entries.size() && result == 0; ++i) {
        if (broken_off_by_user())
            return ERROR_BREAK;
        const level_entry &entry = entries[i];
        if (entry.name[0] == '.')
            continue;
        int name_code = entry.name_code != 0 ? entry.name_code : is_plain_name(entry.name.c_str()) ? 0 : ERROR_NOT_PLAIN_NAME;
        if (name_code != 0) {
            show_program_error(name_code, (shown_base + entry.name).c_str());
            continue;
        }
        std::string psion_path;
        std::string pc_path;
        int code = path_in(psion_base, entry.name.c_str(), PATH_BUFFER_SIZE, &psion_path);
        if (code == 0)
            code = path_in(pc_base, entry.name.c_str(), LOCAL_DIR_SIZE, &pc_path);
        if (code == 0)
            code = (entry.directory ? folder_action : file_action)(entry, psion_path.c_str(), pc_path.c_str());
        bool again = false;
        result = settle_entry(code, (psion_base + entry.name).c_str(), &again);
        if (again)
            --i;
    }
    return result;
}

// The walk of one directory level (walk_entries), while the level's PC
// folder counts as one the walk is inside.
int walk_level(const std::vector<level_entry> &entries, const std::string &psion_base, const std::string &pc_base,
               const std::string &shown_base, entry_action folder_action, entry_action file_action) {
    owned_descriptor handle;
    struct stat folder {};
    bool noted = open_in_pc_tree(pc_base, O_PATH | O_DIRECTORY, &handle) == 0 && fstat(handle.fd, &folder) == 0;
    if (noted) {
        walk_folders.emplace_back(folder.st_dev, folder.st_ino);
        walked_folders.emplace(folder.st_dev, folder.st_ino);
    }
    ++walk_depth;
    int result = walk_entries(entries, psion_base, pc_base, shown_base, folder_action, file_action);
    --walk_depth;
    if (noted)
        walk_folders.pop_back();
    return result;
}

// The start of one level: its heading, the folder counted, and where the
// entries' names go on each side.
int begin_level(const char *heading, const char *psion_directory, const char *pc_directory, std::string *psion_base,
                std::string *pc_base) {
    if (walk_depth > MAX_WALK_DEPTH)
        return ERROR_PATH_TOO_LONG;
    console_clear_status_line();
    console_printf("%s directory %s\r\n", heading, printable_text(psion_directory).c_str());
    ++totals.folders;
    bool typed = walk_depth == 0;
    if (name_part_base(psion_directory, true, typed, psion_base) != 0 ||
        name_part_base(pc_directory, false, typed, pc_base) != 0)
        return ERROR_PATH_TOO_LONG;
    return 0;
}

// ---- Backup ------------------------------------------------------------------

int back_up_directory(const char *psion_directory, const char *pc_directory);

// Sets a handheld file's archive bit, so that the next backup copies it. (A
// Sibo handheld takes the new values and the bits to change, a Series 5 the
// bits to set and those to clear.)
int mark_for_next_backup(const char *psion_path) {
    int32_t change = link_machine_family == MACHINE_FAMILY_SIBO ? PSION_ATTR_ARCHIVE : 0;
    return set_psion_attributes(psion_path, PSION_ATTR_ARCHIVE, change);
}

// After the archive bit of a copied file was cleared: when the handheld file
// is no longer the one whose copy began (as before, its size and time), a
// new version landed meanwhile, and its bit is set again. A change after this
// check marks the file itself; a file gone since is left to the next backup.
// When the check fails, the bit is set again all the same, and the check's
// failure (with its handheld error) is the result.
int keep_later_change(const char *psion_path, const file_info &copied) {
    file_info now{};
    int result = stat_psion_file(psion_path, &now);
    if (result != 0) {
        if (psion_file_absent(result))
            return 0;
        int32_t error = file_channel_error();
        mark_for_next_backup(psion_path);
        file_channel_error() = error;
        return result;
    }
    if (now.size == copied.size && now.mtime == copied.mtime)
        return 0;
    return mark_for_next_backup(psion_path);
}

int back_up_file(const level_entry &, const char *psion_path, const char *pc_path) {
    console_clear_status_line();
    console_printf("Checking file %s\r", printable_text(psion_path).c_str());
    file_info info{};
    int result = stat_psion_file(psion_path, &info);
    if (result != 0)
        return result;
    owned_descriptor folder;
    std::string name;
    if (int error = open_parent_in_pc_tree(pc_path, &folder, &name); error != 0)
        return pc_failure_code(error, LINK_ERROR_WRITE_FILE);
    // A link where the copy goes counts as no copy: the file replaces it.
    struct stat copy {};
    bool present = fstatat(folder.fd, name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0;
    bool copy_exists = present && S_ISREG(copy.st_mode);
    if (present && !copy_exists && !S_ISLNK(copy.st_mode))
        return LINK_ERROR_WRITE_FILE;  // a folder, FIFO or device stands where the file must go
    bool changed = !copy_exists || info.mtime > static_cast<int64_t>(copy.st_mtime) ||
                   (info.attributes & PSION_ATTR_ARCHIVE) != 0;
    if (!changed)
        return 0;
    // Also the super-user, who may write anywhere, keeps a copy marked read-only.
    if (copy_exists && (faccessat(folder.fd, name.c_str(), W_OK, 0) != 0 || (copy.st_mode & 0222) == 0))
        return LINK_ERROR_WRITE_FILE;
    console_clear_status_line();
    console_printf("Backing up file %s\r", printable_text(psion_path).c_str());
    result = transfer_into_folder(psion_path, folder.fd, name.c_str(),
                                  copy_exists ? (copy.st_mode & 07777) : new_file_mode());
    if (result != 0)
        return result;
    ++totals.files;
    totals.bytes += static_cast<uint32_t>(info.size);
    // The attributes and the time go on the file just written, by its name
    // in the folder held open; a link swapped in since is left alone.
    owned_descriptor written(openat(folder.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    int stored = ERROR_EA_WRITE;
    if (written.fd >= 0 && fstat(written.fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string written_path = path_of_descriptor(written.fd);
        stored = store_psion_attributes(written_path.c_str(), info.attributes);
        utimbuf times{static_cast<time_t>(info.mtime), static_cast<time_t>(info.mtime)};
        utime(written_path.c_str(), &times);
    }
    // A copy without its attributes keeps the archive bit on the handheld,
    // so that the next backup copies the file again.
    if (stored != 0)
        return stored;
    result = set_psion_attributes(psion_path, info.attributes & ~PSION_ATTR_ARCHIVE, PSION_ATTR_ARCHIVE);
    if (result != 0)
        return result;
    return keep_later_change(psion_path, info);
}

// A handheld directory: its PC folder, made when missing and then given the
// directory's attributes, and the directory's tree inside it. A PC folder
// that the walk is inside or entered already (a link to it) is not entered,
// nor a link that leads out of the tree.
int back_up_folder(const level_entry &entry, const char *psion_path, const char *pc_path) {
    owned_descriptor parent;
    std::string name;
    if (int error = open_parent_in_pc_tree(pc_path, &parent, &name); error != 0)
        return pc_failure_code(error, LINK_ERROR_WRITE_FILE);
    struct stat found {};
    if (fstatat(parent.fd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        if (mkdirat(parent.fd, name.c_str(), 0777) != 0)
            return pc_failure_code(errno, LINK_ERROR_WRITE_FILE);
        owned_descriptor made(openat(parent.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int stored = made.fd < 0 ? ERROR_EA_WRITE
                                 : store_psion_attributes(path_of_descriptor(made.fd).c_str(), entry.attributes);
        if (stored != 0)
            return stored;
    } else {
        owned_descriptor folder;
        int error = open_in_pc_tree(pc_path, O_PATH | O_DIRECTORY, &folder);
        if (error == EXDEV)
            return skip_link_out_of_tree(pc_path);
        if (error != 0 || fstat(folder.fd, &found) != 0)
            return LINK_ERROR_WRITE_FILE;  // a PC file stands where the folder must go
        if (folder_skipped(found, pc_path))
            return 0;
    }
    return back_up_directory(psion_path, pc_path);
}

int back_up_directory(const char *psion_directory, const char *pc_directory) {
    std::string psion_base;
    std::string pc_base;
    int result = begin_level("Backup", psion_directory, pc_directory, &psion_base, &pc_base);
    std::string pattern = psion_base + link_all_files_pattern;
    if (result == 0 && pattern.size() >= PATH_BUFFER_SIZE)
        result = ERROR_PATH_TOO_LONG;
    if (result == 0)
        result = list_psion_dir(pattern.c_str());
    if (result != 0)
        return result;
    // The level takes the listing over, so that deeper levels can list.
    std::vector<level_entry> entries;
    for (int32_t i = 0; i < link_dir_count; ++i) {
        const dir_entry &listed = link_dir_list[i];
        size_t length = strnlen(listed.name, sizeof listed.name);
        entries.push_back({std::string(listed.name, length), (listed.attributes & PSION_ATTR_DIRECTORY) != 0,
                           listed.attributes, listed_name_code(i)});
    }
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
    return walk_level(entries, psion_base, pc_base, psion_base, back_up_folder, back_up_file);
}

// ---- Restore -----------------------------------------------------------------

// The files and folders of a PC folder of the tree, sorted by name. Anything
// else (a device, a pipe) is left out: reading it could wait for ever. A link
// out of the tree is kept as a file, which restore_file shows and skips.
// Returns 0 or the code of a folder that cannot be read.
int read_pc_folder(const std::string &folder, std::vector<level_entry> *entries) {
    owned_descriptor readable;
    if (int error = open_in_pc_tree(folder, O_RDONLY | O_DIRECTORY, &readable); error != 0)
        return pc_failure_code(error, LINK_ERROR_FILE_NOT_FOUND);
    DIR *listing = fdopendir(readable.fd);
    if (listing == nullptr)
        return pc_failure_code(errno, LINK_ERROR_FILE_NOT_FOUND);
    readable.fd = -1;  // the listing owns it now
    while (dirent *found = readdir(listing)) {
        std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        owned_descriptor entry;
        struct stat status {};
        if (open_in_pc_tree(folder + name, O_PATH, &entry) != 0 || fstat(entry.fd, &status) != 0)
            entries->push_back({name, false, 0, 0});  // restore_file reports it
        else if (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode))
            entries->push_back({name, S_ISDIR(status.st_mode), 0, 0});
    }
    closedir(listing);
    std::sort(entries->begin(), entries->end(),
              [](const level_entry &a, const level_entry &b) { return a.name < b.name; });
    return 0;
}

int restore_directory(const char *pc_directory, const char *psion_directory);

// A PC file: copied when it is a regular file beneath the tree, read through
// the handle opened on it (a FIFO or device put in its place since its
// folder was read is skipped, never opened for reading).
int restore_file(const level_entry &, const char *psion_path, const char *pc_path) {
    owned_descriptor source;
    struct stat copy {};
    int opened = open_in_pc_tree(pc_path, O_PATH, &source);
    if (opened == EXDEV)
        return skip_link_out_of_tree(pc_path);
    if (opened != 0 || fstat(source.fd, &copy) != 0)
        return LINK_ERROR_FILE_NOT_FOUND;  // gone since the folder was read: nothing is copied
    if (!S_ISREG(copy.st_mode))
        return 0;
    std::string source_path = path_of_descriptor(source.fd);
    file_info info{};
    int result = stat_psion_file(psion_path, &info);
    if (result != 0 && !psion_file_absent(result))
        return result;
    bool exists = result == 0;
    if (exists && !(info.mtime < static_cast<int64_t>(copy.st_mtime))) {
        int answer = ask_question("Overwrite", psion_path);
        if (answer == ANSWER_QUIT)
            return ERROR_BREAK;
        if (answer == ANSWER_NO)
            return 0;
    }
    console_clear_status_line();
    console_printf("Restoring file %s\r", printable_text(psion_path).c_str());
    // The read-only bit is cleared so that the copy can replace the file. (A
    // Sibo handheld takes the bits to change and their new values.)
    if (exists && link_machine_family == MACHINE_FAMILY_SIBO)
        set_psion_attributes(psion_path, 0, PSION_ATTR_READ_ONLY);
    else if (exists)
        set_psion_attributes(psion_path, info.attributes & ~PSION_ATTR_READ_ONLY, PSION_ATTR_READ_ONLY);
    result = transfer_to_psion(source_path.c_str(), psion_path);
    if (result != 0) {
        if (exists && (info.attributes & PSION_ATTR_READ_ONLY)) {
            // The file stays as it was; the copy's handheld error stays for the display.
            int32_t error = file_channel_error();
            set_exact_psion_attributes(psion_path, info.attributes);
            file_channel_error() = error;
        }
        return result;
    }
    ++totals.files;
    totals.bytes += static_cast<unsigned long>(copy.st_size);
    result = set_psion_file_time(psion_path, static_cast<int64_t>(copy.st_mtime));
    if (result != 0)
        return result;
    return restore_psion_attributes(source_path.c_str(), psion_path);
}

// A PC folder: its handheld directory, made when missing and then given the
// attributes kept on the folder, and the folder's tree inside it. A folder
// without them is still restored: its attributes alone are lost. A PC folder
// that the walk is inside or entered already (a link to it) is not entered,
// nor a link that leads out of the tree.
int restore_folder(const level_entry &, const char *psion_path, const char *pc_path) {
    owned_descriptor handle;
    struct stat folder {};
    int error = open_in_pc_tree(pc_path, O_PATH | O_DIRECTORY, &handle);
    if (error == EXDEV)
        return skip_link_out_of_tree(pc_path);
    if (error != 0 || fstat(handle.fd, &folder) != 0)
        return LINK_ERROR_FILE_NOT_FOUND;  // gone since its folder was read
    if (folder_skipped(folder, pc_path))
        return 0;
    file_info info{};
    int result = stat_psion_file(psion_path, &info);
    if (result != 0) {
        if (!psion_file_absent(result))
            return result;
        result = make_psion_dir(psion_path);
        if (result != 0)
            return result;
        result = restore_psion_attributes(path_of_descriptor(handle.fd).c_str(), psion_path);
        if (result == ERROR_EA_RESTORE) {
            show_program_error(result, psion_path);
            result = 0;
        }
        if (result != 0)
            return result;
    }
    return restore_directory(pc_path, psion_path);
}

int restore_directory(const char *pc_directory, const char *psion_directory) {
    std::string psion_base;
    std::string pc_base;
    int result = begin_level("Restore", psion_directory, pc_directory, &psion_base, &pc_base);
    std::vector<level_entry> entries;
    if (result == 0)
        result = read_pc_folder(pc_base, &entries);
    if (result != 0)
        return result;
    return walk_level(entries, psion_base, pc_base, pc_base, restore_folder, restore_file);
}

// The start of backup and restore: the totals set to 0 and the PC folder of
// the backup from argument. Without the handheld's id (with serial numbers
// on) there is no folder, and nothing is copied. A backup makes its folder,
// one level deep, and fails before anything is copied when it cannot; a
// restore needs its folder: a backup that is not there is an error, not a
// restore of nothing. Returns 0, or the code shown.
int begin_tree_command(char *argument, char *pc_directory, size_t size, bool backing_up) {
    totals = {};
    walk_folders.clear();
    walked_folders.clear();
    walk_depth = 0;
    if (int code = make_backup_pc_dir(argument, pc_directory, size); code != 0) {
        if (code == ERROR_PATH_TOO_LONG)
            show_program_error(code, argument);
        return code;
    }
    // With serial numbers on, the tree is the id folder inside the folder named.
    const char *id = serial_number_backup == 1 ? pc_directory + strlen(argument) + 1 : nullptr;
    struct stat folder {};
    int made = 0;
    if (backing_up && id == nullptr && stat(pc_directory, &folder) != 0 && mkdir(pc_directory, 0777) != 0)
        made = errno;
    std::string base;
    int error = name_part_base(pc_directory, false, true, &base) == 0 ? open_pc_tree(argument, id, backing_up, base)
                                                                : ENAMETOOLONG;
    if (error == 0)
        return 0;
    if (error == EXDEV) {
        skip_link_out_of_tree(pc_directory);
        return ERROR_LINK_OUT_OF_TREE;
    }
    int code = backing_up ? pc_failure_code(made != 0 ? made : error, LINK_ERROR_WRITE_FILE) : LINK_ERROR_FILE_NOT_FOUND;
    show_program_error(code, pc_directory);
    return code;
}

// The end of backup and restore: a failure shown with the handheld
// directory, or the totals.
int end_tree_command(int result, const char *psion_directory, const char *done, time_t start) {
    close_pc_tree();
    if (result != 0)
        show_program_error(result, psion_directory);
    else
        print_totals(done, start);
    console_clear_status_line();
    return result;
}

}  // namespace

int handle_backup(int count, char **words) {
    if (count < 3)
        return 0;
    time_t start = time(nullptr);
    char pc_directory[LOCAL_DIR_SIZE];
    if (int code = begin_tree_command(words[2], pc_directory, sizeof pc_directory, true); code != 0)
        return code;
    // One walk of the handheld: no folder of it is listed twice.
    link_begin_walk();
    int result = back_up_directory(words[1], pc_directory);
    link_end_walk();
    return end_tree_command(result, words[1], "backed up", start);
}

int handle_restore(int count, char **words) {
    if (count < 3)
        return 0;
    time_t start = time(nullptr);
    char pc_directory[LOCAL_DIR_SIZE];
    if (int code = begin_tree_command(words[1], pc_directory, sizeof pc_directory, false); code != 0)
        return code;
    return end_tree_command(restore_directory(pc_directory, words[2]), words[2], "restored", start);
}
