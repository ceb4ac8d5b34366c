// edit_line: the field editor of the prompt. The text is edited in a work
// copy of max_length + 1 characters (blanks after the text); the field shows
// width of them from the first visible one and scrolls to follow the cursor.
// The field is never wider than the text may be long, so the edited text
// always fits the caller's buffer.
#include "line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console_io.h"

int insert_mode = 1;

void fill_blanks(char *buffer, int count) {
    memset(buffer, ' ', count > 0 ? count : 0);
    buffer[count > 0 ? count : 0] = '\0';
}

int measure_trimmed_length(const char *text) {
    int length = static_cast<int>(strlen(text));
    while (length > 0 && text[length - 1] == ' ')
        --length;
    return length;
}

void get_or_set_cursor(int *row, int *column, int set) {
    if (set)
        console_set_cursor(*row, *column);
    else
        console_get_cursor(row, column);
}

void draw_field(int row, int column, int width, const char *text) {
    console_set_cursor(row, column);
    console_write(text, static_cast<size_t>(width));
}

namespace {

// Blanks from the text's first zero byte (at most from position length) up to
// length + 1 characters.
void pad_work_text(char *work, int length) {
    int end = static_cast<int>(strnlen(work, static_cast<size_t>(length)));
    memset(work + end, ' ', static_cast<size_t>(length + 1 - end));
    work[length + 1] = '\0';
}

struct field_cursor {
    int position;  // in the text, 0 to length - 1
    int first;     // first visible character
    int offset;    // position - first, 0 to width - 1
};

void move_left(field_cursor &cursor) {
    if (cursor.offset > 0) {
        --cursor.offset;
        --cursor.position;
    } else if (cursor.first > 0) {
        --cursor.first;
        --cursor.position;
    }
}

void move_right(field_cursor &cursor, int width, int length) {
    if (cursor.offset + 1 < width) {
        ++cursor.offset;
        ++cursor.position;
    } else if (cursor.first < length - width) {
        ++cursor.first;
        ++cursor.position;
    }
}

void move_to_end(field_cursor &cursor, const char *work, int width, int length) {
    cursor.position = std::min(measure_trimmed_length(work), length - 1);
    cursor.first = std::max(cursor.position - (width - 1), 0);
    cursor.offset = cursor.position - cursor.first;
}

// Reads one key; sets extended when it was a 0 or 224 followed by a waiting
// code, which is then returned. -1 at the end of input.
int read_editor_key(bool &extended) {
    extended = false;
    int key = console_read_key();
    if ((key == 0 || key == 224) && console_key_waiting()) {
        extended = true;
        return console_read_key();
    }
    return key;
}

}  // namespace

char *edit_line(int16_t row, int16_t column, int16_t width, int16_t max_length, char *buffer,
                editor_callback callback) {
    int out_limit = std::max<int>(max_length, 0);
    int length = std::max(out_limit, 1);
    if (column < 0)
        column = 0;
    int field_width = std::min<int>(width, length);
    if (column + field_width >= 79)
        field_width = 79 - column;
    field_width = std::max(field_width, 1);
    if (field_width > length)
        field_width = length;

    // Room for a callback's text as well as for the edited one.
    size_t work_size = static_cast<size_t>(std::max(length + 2, EDITOR_CALLBACK_TEXT + 2));
    char *work = static_cast<char *>(calloc(work_size, 1));
    if (work == nullptr)
        return nullptr;
    memcpy(work, buffer, strnlen(buffer, static_cast<size_t>(out_limit)));
    pad_work_text(work, length);

    draw_field(row, column, field_width, work);
    console_set_cursor(row, column);
    field_cursor cursor{0, 0, 0};
    bool first_key = true;
    for (;;) {
        bool extended;
        int key = read_editor_key(extended);
        if (key < 0)
            break;  // end of input counts as ESC
        if (first_key) {
            first_key = false;
            if (!extended && key == KEY_ENTER) {
                free(work);
                return buffer;
            }
            if (!extended && key != KEY_ESCAPE)
                fill_blanks(work, length + 1);  // typing replaces the initial text
        }
        if (extended) {
            switch (key) {
            case KEY_HOME:
                cursor = {0, 0, 0};
                break;
            case KEY_LEFT:
                move_left(cursor);
                break;
            case KEY_RIGHT:
                move_right(cursor, field_width, length);
                break;
            case KEY_END:
                move_to_end(cursor, work, field_width, length);
                break;
            case KEY_INSERT:
                insert_mode = !insert_mode;
                break;
            case KEY_DELETE:
                memmove(work + cursor.position, work + cursor.position + 1,
                        static_cast<size_t>(length - cursor.position));
                break;
            default:
                if (callback != nullptr && callback(extended_key_value(key), cursor.position, work) != 0) {
                    pad_work_text(work, length);
                    move_to_end(cursor, work, field_width, length);
                }
            }
        } else if (key == KEY_ENTER) {
            work[out_limit] = '\0';
            work[measure_trimmed_length(work)] = '\0';
            strcpy(buffer, work);
            free(work);
            return buffer;
        } else if (key == KEY_ESCAPE) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (cursor.position > 0) {
                memmove(work + cursor.position - 1, work + cursor.position,
                        static_cast<size_t>(length + 1 - cursor.position));
                move_left(cursor);
            }
        } else if (key != 0 && (callback == nullptr || callback(key, cursor.position, work) != 0)) {
            // A lone code 0 would end the text early; it is not stored.
            if (insert_mode)
                memmove(work + cursor.position + 1, work + cursor.position,
                        static_cast<size_t>(length - 1 - cursor.position));
            work[cursor.position] = static_cast<char>(key);
            move_right(cursor, field_width, length);
        }
        draw_field(row, column, field_width, work + cursor.first);
        console_set_cursor(row, column + cursor.offset);
    }
    free(work);
    return nullptr;
}
