// The console's one-line field editor with horizontal scrolling, and the
// small screen helpers it draws with. Keys are read one at a time without
// echo; an extended key (first code 0 or 224) is identified by its second code.
#pragma once

#include <cstdint>

// Second codes of the extended keys the editor and the history know.
enum : int {
    KEY_HOME = 71, KEY_UP = 72, KEY_PAGE_UP = 73, KEY_LEFT = 75, KEY_RIGHT = 77,
    KEY_END = 79, KEY_DOWN = 80, KEY_PAGE_DOWN = 81, KEY_INSERT = 82, KEY_DELETE = 83,
};
enum : int { KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32 };

// The value an extended key is passed to a callback with.
constexpr int extended_key_value(int second_code) {
    return second_code * 256 + 224;
}

// Called for keys the editor does not handle itself: (key value, position in
// the text, work text). Returns 0 to ignore the key. It may replace the work
// text with one of at most EDITOR_CALLBACK_TEXT characters.
using editor_callback = int (*)(int key, int position, char *text);
constexpr int EDITOR_CALLBACK_TEXT = 255;

// Edits the text in buffer (which holds max_length + 1 bytes) in a field of
// width characters at row and column. Returns buffer with the edited text on
// Enter; none on ESC, at the end of input or without work memory.
char *edit_line(int16_t row, int16_t column, int16_t width, int16_t max_length, char *buffer,
                editor_callback callback);

// Places the cursor at row and column and writes exactly width characters of text.
void draw_field(int row, int column, int width, const char *text);

// set 0: reads the cursor position into row and column; 1: moves it there.
void get_or_set_cursor(int *row, int *column, int set);

// Whether the editor inserts (1, the initial mode) or overwrites (0); Ins toggles it.
extern int insert_mode;
