// The install command: uploads to one handheld drive the files a control
// file (".ctl") names. Each line of the control file gives a handheld
// directory in brackets and a file name; the file lies beside the control
// file and goes to that directory on the drive given on the command. The
// control file comes from whoever made the package, so it is outside input:
// its folder is opened once, with the control file, and every line's file is
// opened beneath that folder; only regular files are read (a FIFO, device or
// folder, or a link leading out of the folder, is refused), and the names are
// shown with escapes. A line that fails is shown and the next follows; a
// fatal code ends the command.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "command_handlers.h"
#include "command_progress.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "fatal_codes.h"
#include "file_transfer.h"
#include "local_files.h"
#include "paths.h"
#include "printable_text.h"
#include "result_codes.h"

namespace {

// The longest line of a control file, without its line end.
constexpr size_t CONTROL_LINE_MAX = 257;

// One line of the control file: its text without the line end (LF or CR LF).
struct control_line {
    std::string text;
    bool too_long = false;  // longer than CONTROL_LINE_MAX: its text is cut there
};

// Reads the next line; false at the end of the file. A longer line is read
// to its end and marked, so that no part of it is taken for a line of its own.
bool read_control_line(FILE *file, control_line *line) {
    line->text.clear();
    line->too_long = false;
    int c = getc(file);
    if (c == EOF)
        return false;
    size_t length = 0;
    int last = 0;
    for (; c != EOF && c != '\n'; c = getc(file)) {
        if (line->text.size() <= CONTROL_LINE_MAX)  // one more, for a CR before the LF
            line->text.push_back(static_cast<char>(c));
        ++length;
        last = c;
    }
    if (last == '\r') {
        --length;
        if (line->text.size() == length + 1)
            line->text.pop_back();
    }
    line->too_long = length > CONTROL_LINE_MAX;
    if (line->too_long)
        line->text.resize(CONTROL_LINE_MAX);
    return true;
}

// True when the directory part of a line stays on the drive: its names,
// between backslashes, are neither ".." nor hold "/", a drive or a zero byte.
bool directory_stays_on_drive(const std::string &directory) {
    if (directory.find_first_of(std::string("/:\0", 3)) != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= directory.size()) {
        size_t end = directory.find('\\', start);
        if (end == std::string::npos)
            end = directory.size();
        if (directory.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The directory of the control file on the PC, with its final "/" ("" for a
// file in the current directory).
std::string control_file_directory(const char *control_path) {
    const char *slash = strrchr(control_path, '/');
    return slash == nullptr ? std::string() : std::string(control_path, static_cast<size_t>(slash - control_path) + 1);
}

// The control file and the folder it lies in, opened together.
struct control_file {
    FILE *lines = nullptr;
    std::string directory;  // as shown, with its final "/" ("" for the current directory)
    int folder = -1;        // the folder itself (O_PATH), which every line is read beneath
};

void close_control_file(control_file *control) {
    if (control->lines != nullptr)
        fclose(control->lines);
    if (control->folder >= 0)
        close(control->folder);
    *control = control_file{};
}

// Opens the control file and its folder; false when the control file is no
// regular file that can be read.
bool open_control_file(const char *control_path, control_file *control) {
    control->directory = control_file_directory(control_path);
    control->folder = open_folder_handle(control->directory.c_str());
    // The control file is opened beneath the folder just opened, so that its
    // lines are read beneath the very folder it was found in. A control file
    // that is no regular file (a folder, a FIFO) is none.
    std::string beneath = control->folder < 0 ? std::string()
        : path_of_descriptor(control->folder) + "/" + (control_path + control->directory.size());
    int descriptor = control->folder < 0 ? -1 : open_regular_file(beneath.c_str());
    control->lines = descriptor < 0 ? nullptr : fdopen(descriptor, "r");
    if (control->lines == nullptr && descriptor >= 0)
        close(descriptor);
    if (control->lines != nullptr)
        return true;
    close_control_file(control);
    return false;
}

// Installs the file one line names. Returns the copy's code, or the code of
// a line that names no file that may be copied.
int install_line(const control_line &line, const std::string &drive, const control_file &control,
                 const char *control_path, double *total) {
    if (line.too_long) {
        show_program_error(ERROR_PATH_TOO_LONG, control_path);
        return ERROR_PATH_TOO_LONG;
    }
    // An optional "[", the directory up to the first "]", then the name.
    std::string text = line.text;
    if (!text.empty() && text[0] == '[')
        text.erase(0, 1);
    size_t bracket = text.find(']');
    std::string directory = text.substr(0, bracket);
    std::string name = bracket == std::string::npos ? "" : text.substr(bracket + 1);
    if (!directory_stays_on_drive(directory) || name.find('\0') != std::string::npos || !is_plain_name(name.c_str())) {
        show_program_error(OS_ERROR_INVALID_NAME, (drive + directory + name).c_str());
        return OS_ERROR_INVALID_NAME;
    }
    char psion_path[PATH_BUFFER_SIZE];
    char pc_path[LOCAL_DIR_SIZE];
    if (join_path(psion_path, psion_dir, (drive + directory + name).c_str()) == nullptr) {
        show_program_error(ERROR_PATH_TOO_LONG, (drive + directory + name).c_str());
        return ERROR_PATH_TOO_LONG;
    }
    if (copy_path(pc_path, (control.directory + name).c_str(), sizeof pc_path) != 0) {
        show_program_error(ERROR_PATH_TOO_LONG, psion_path);
        return ERROR_PATH_TOO_LONG;
    }
    console_printf("Processing file %s\r\n", printable_text(pc_path).c_str());
    // Only a regular file beneath the control file's folder is read (a link
    // out of it names another place, as ".." would); the copy reads the very
    // file checked.
    int descriptor = open_regular_file_beneath(control.folder, name.c_str());
    if (descriptor < 0) {
        int code = errno == EXDEV ? ERROR_NOT_PLAIN_NAME : LINK_ERROR_FILE_NOT_FOUND;
        show_program_error(code, psion_path);
        return code;
    }
    int result = transfer_to_psion(path_of_descriptor(descriptor).c_str(), psion_path);
    if (result != 0)
        show_program_error(result, psion_path);
    struct stat status {};
    if (fstat(descriptor, &status) == 0)
        *total += static_cast<double>(status.st_size);
    close(descriptor);
    return result;
}

}  // namespace

int handle_install(int count, char **words) {
    if (count < 3)
        return 0;
    char control_path[LOCAL_DIR_SIZE];
    if (join_local_path(control_path, local_dir, words[1]) == nullptr) {
        show_program_error(ERROR_PATH_TOO_LONG, words[1]);
        return ERROR_PATH_TOO_LONG;
    }
    // Only the drive word's first character counts, and it must be a drive letter.
    if (!isalpha(static_cast<unsigned char>(words[2][0]))) {
        show_program_error(OS_ERROR_INVALID_NAME, words[2]);
        return OS_ERROR_INVALID_NAME;
    }
    std::string drive = std::string(1, words[2][0]) + ":";
    time_t start = time(nullptr);
    double total = 0;
    control_file control;
    if (!open_control_file(control_path, &control)) {
        show_program_error(LINK_ERROR_FILE_NOT_FOUND, control_path);
        return LINK_ERROR_FILE_NOT_FOUND;
    }
    int result = 0;
    control_line line;
    while (read_control_line(control.lines, &line)) {
        result = install_line(line, drive, control, control_path, &total);
        if (result != 0 && is_fatal_error(result)) {
            close_control_file(&control);
            return result;
        }
    }
    close_control_file(&control);
    console_clear_status_line();
    console_printf("%s done\r\n", words[1]);
    double seconds = elapsed_seconds(start);
    console_clear_status_line();
    print_speed(seconds, total);
    return result;
}
