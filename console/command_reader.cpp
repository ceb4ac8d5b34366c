// Reading one command: a line from the command file while one is named, else
// a line edited at the prompt (or, when standard input is not a terminal, the
// next line of standard input); then the word scan. Lines are at most 253
// characters from a file and 254 from the keyboard; a longer line from a file
// or a pipe is ignored whole, its tail never run as a command of its own.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "command_history.h"
#include "command_loop.h"
#include "console_io.h"
#include "console_state.h"
#include "error_display.h"
#include "line_editor.h"
#include "piped_input.h"
#include "printable_text.h"
#include "result_codes.h"
#include "word_scan.h"

namespace {

constexpr int LINE_BUFFER_SIZE = 256;
constexpr int FILE_LINE_LENGTH = 253;
constexpr int KEYBOARD_LINE_LENGTH = 254;
constexpr size_t PROMPT_DIR_LENGTH = 20;

char line[LINE_BUFFER_SIZE];
char raw_line[LINE_BUFFER_SIZE];
FILE *command_file;

int read_file_byte(void *file) {
    return getc(static_cast<FILE *>(file));
}

// Reads one line of at most limit characters into line through next_byte; a
// longer line is read to its end and left empty. A line may end with a
// carriage return and a line feed (files written on DOS-like systems): the
// carriage return belongs to the line end, so "!" never passes it on and it
// does not count against the limit. Returns false at the end of the input.
bool read_text_line(int (*next_byte)(void *), void *source, int limit) {
    int c = next_byte(source);
    if (c == EOF)
        return false;
    int length = 0;
    bool dropped = false;
    bool carriage_return = false;  // one held back until we know what follows
    while (c != EOF && c != '\n') {
        if (carriage_return) {
            carriage_return = false;
            if (length < limit)
                line[length++] = '\r';
            else
                dropped = true;
        }
        if (c == '\r')
            carriage_return = true;
        else if (length < limit)
            line[length++] = static_cast<char>(c);
        else
            dropped = true;
        c = next_byte(source);
    }
    line[length] = '\0';
    if (dropped) {
        // Neither part runs: the head alone could name a different file.
        console_printf("Command line longer than %d characters ignored: \"%s...\"\r\n", limit,
                       printable_text(line, strnlen(line, 40)).c_str());
        line[0] = '\0';
    }
    return true;
}

bool read_file_line() {
    return read_text_line(read_file_byte, command_file, FILE_LINE_LENGTH);
}

// The command file's next line; false (and back to the keyboard) at its end
// or when it cannot be opened.
bool read_from_command_file() {
    if (command_file == nullptr) {
        command_file = fopen(command_file_name, "r");
        // A directory opens for reading here but holds no lines.
        struct stat status;
        if (command_file != nullptr && fstat(fileno(command_file), &status) == 0 && S_ISDIR(status.st_mode))
            close_command_file();
        if (command_file == nullptr)
            show_program_error(LINK_ERROR_FILE_NOT_FOUND, command_file_name);
    }
    if (command_file != nullptr && read_file_line())
        return true;
    close_command_file();
    command_file_name[0] = '\0';
    return false;
}

// Commands piped in: each line is shown after the prompt as if typed (its
// control characters as escapes, as every outside text); the
// end of the input ends the session like ESC.
void read_from_standard_input(const char *prompt) {
    do {
        console_puts(prompt);
        if (!read_text_line(read_piped_byte, nullptr, KEYBOARD_LINE_LENGTH))
            strcpy(line, "bye");
        console_puts(printable_text(line).c_str());
        console_puts("\n\r");
    } while (line[0] == '\0');
}

void read_from_keyboard() {
    char prompt[PATH_BUFFER_SIZE];
    size_t dir_length = strlen(psion_dir);
    bool shortened = dir_length > PROMPT_DIR_LENGTH;
    // The directory's control characters are escapes on the screen.
    std::string shown_dir = printable_text(shortened ? psion_dir + dir_length - PROMPT_DIR_LENGTH : psion_dir);
    snprintf(prompt, sizeof prompt, "PSION::%s%s> ", shortened ? "..." : "", shown_dir.c_str());
    line[0] = '\0';
    if (input_is_piped()) {
        read_from_standard_input(prompt);
        return;
    }
    // The prompt and its editor talk to the terminal even when the output
    // of the commands goes elsewhere.
    console_begin_dialogue();
    do {
        console_puts(prompt);
        int row = 0, column = 0;
        get_or_set_cursor(&row, &column, 0);
        int width = 79 - static_cast<int>(strlen(prompt));
        if (edit_line(static_cast<int16_t>(row), static_cast<int16_t>(column), static_cast<int16_t>(width),
                      KEYBOARD_LINE_LENGTH, line, recall_history) == nullptr)
            strcpy(line, "bye");
        add_to_history(line);
        console_puts("\n\r");
    } while (line[0] == '\0');
    console_end_dialogue();
}

}  // namespace

void close_command_file() {
    if (command_file != nullptr) {
        fclose(command_file);
        command_file = nullptr;
    }
}

const char *get_raw_command_line() {
    return raw_line;
}

void read_command(int *count, char **words) {
    *count = 0;
    line[0] = '\0';
    if (command_file_name[0] != '\0') {
        if (!read_from_command_file())
            return;
    } else {
        read_from_keyboard();
    }
    strcpy(raw_line, line);
    *count = split_command_words(line, words, MAX_COMMAND_WORDS);
    if (*count > 0)
        memmove(raw_line, raw_line + (words[0] - line), strlen(raw_line + (words[0] - line)) + 1);
}
