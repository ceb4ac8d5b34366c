// ask_question. At a terminal one key answers: Enter or y means yes, q quit,
// any other key no (the end of input reads as ESC, so it answers no). Piped
// input answers with a whole line, so that its line end never answers the
// next question: the line's first character decides as the key would, an
// empty line meaning yes, and the end of the input answers no.
#include "question.h"

#include <cctype>
#include <string>

#include "console_io.h"
#include "console_state.h"
#include "line_editor.h"
#include "piped_input.h"
#include "printable_text.h"

namespace {

// The longest answer line shown back; what follows is read and dropped.
constexpr size_t ANSWER_LINE_LENGTH = 254;

int answer_of(int character) {
    int lower = tolower(character);
    return lower == 'y' ? ANSWER_YES : lower == 'q' ? ANSWER_QUIT : ANSWER_NO;
}

// The answer of the next piped line, shown as it was given.
int read_piped_answer() {
    std::string line;
    if (!read_piped_line(&line, ANSWER_LINE_LENGTH))
        return ANSWER_NO;
    console_puts(printable_text(line.c_str(), line.size()).c_str());
    return line.empty() ? ANSWER_YES : answer_of(static_cast<unsigned char>(line[0]));
}

// The answer of one key, echoed.
int read_key_answer() {
    int key = console_read_key_echo();
    if (key == 0 || key == 224) {
        if (console_key_waiting())
            console_read_key();
        return ANSWER_NO;
    }
    return key == KEY_ENTER ? ANSWER_YES : answer_of(key);
}

}  // namespace

int ask_question(const char *verb, const char *path) {
    if (!prompting) {
        switch (default_response) {
        case 'n':
            return ANSWER_NO;
        case 'q':
            return ANSWER_QUIT;
        default:
            return ANSWER_YES;
        }
    }
    console_begin_dialogue();
    console_clear_status_line();
    console_puts(verb);
    console_printf(" \"%s\" (y/n/q)?", printable_text(path).c_str());
    int answer = input_is_piped() ? read_piped_answer() : read_key_answer();
    console_puts("\n\r");
    console_end_dialogue();
    return answer;
}
