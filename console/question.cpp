// ask_question. Enter or y means yes, q quit, any other key no (the end of
// input reads as ESC, so it answers no).
#include "question.h"

#include <cctype>

#include "console_io.h"
#include "console_state.h"
#include "line_editor.h"
#include "printable_text.h"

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
    int key = console_read_key_echo();
    int answer;
    if (key == 0 || key == 224) {
        if (console_key_waiting())
            console_read_key();
        answer = ANSWER_NO;
    } else {
        int lower = tolower(key);
        answer = lower == 'y' || key == KEY_ENTER ? ANSWER_YES : lower == 'q' ? ANSWER_QUIT : ANSWER_NO;
    }
    console_puts("\n\r");
    console_end_dialogue();
    return answer;
}
