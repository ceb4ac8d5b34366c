// edit_line: the field editor of the prompt. The text is edited as a row of
// characters of the terminal's encoding (one to four bytes each in UTF-8), in
// a work copy of max_length + 1 characters (blanks after the text); the field
// shows width of them from the first visible one and scrolls to follow the
// cursor. Moves, deletes and inserts take whole characters, and the text is
// never let grow past max_length bytes, so it always fits the caller's buffer.
#include "line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_io.h"

int insert_mode = 1;

void get_or_set_cursor(int *row, int *column, int set) {
    if (set)
        console_set_cursor(*row, *column);
    else
        console_get_cursor(row, column);
}

namespace {

// One character per element, its bytes as the terminal's encoding has them.
using character_row = std::vector<std::string>;

// The characters of the first length bytes of text, at most limit of them.
character_row split_characters(const char *text, size_t length, size_t limit) {
    character_row row;
    for (size_t at = 0; at < length && row.size() < limit;) {
        size_t size = std::min(static_cast<size_t>(console_character_length(static_cast<unsigned char>(text[at]))),
                               length - at);
        row.emplace_back(text + at, size);
        at += size;
    }
    return row;
}

std::string join_characters(const character_row &row, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to && i < row.size(); ++i)
        text += row[i];
    return text;
}

// The number of characters up to the last one that is not a blank.
int trimmed_count(const character_row &row) {
    int count = static_cast<int>(row.size());
    while (count > 0 && row[static_cast<size_t>(count) - 1] == " ")
        --count;
    return count;
}

// The bytes of the text without its trailing blanks, counting the first limit characters.
size_t trimmed_bytes(const character_row &row, int limit) {
    return join_characters(row, 0, static_cast<size_t>(std::min(trimmed_count(row), limit))).size();
}

// Blanks after the text up to length + 1 characters (a longer row is cut there).
void pad_row(character_row &row, int length) {
    row.resize(static_cast<size_t>(length) + 1, " ");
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

void move_to_end(field_cursor &cursor, const character_row &work, int width, int length) {
    cursor.position = std::min(trimmed_count(work), length - 1);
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

// The whole character whose first byte was read as key: the rest of its bytes
// are waiting behind it.
std::string read_rest_of_character(int key) {
    std::string character(1, static_cast<char>(key));
    size_t size = static_cast<size_t>(console_character_length(static_cast<unsigned char>(key)));
    while (character.size() < size && console_key_waiting())
        character += static_cast<char>(console_read_key());
    return character;
}

// Hands the work text to the callback as bytes and takes back what it left.
int call_back(editor_callback callback, int key, int position, character_row &work, int length) {
    std::string text = join_characters(work, 0, work.size());
    std::vector<char> bytes(std::max(text.size(), static_cast<size_t>(EDITOR_CALLBACK_TEXT)) + 2, '\0');
    memcpy(bytes.data(), text.data(), text.size());
    int result = callback(key, position, bytes.data());
    if (result != 0) {
        work = split_characters(bytes.data(), strnlen(bytes.data(), bytes.size()), static_cast<size_t>(length));
        pad_row(work, length);
    }
    return result;
}

}  // namespace

void draw_field(int row, int column, int width, const char *text) {
    console_set_cursor(row, column);
    character_row shown = split_characters(text, strlen(text), static_cast<size_t>(std::max(width, 0)));
    std::string bytes = join_characters(shown, 0, shown.size());
    bytes.append(static_cast<size_t>(std::max(width, 0)) - shown.size(), ' ');
    console_write(bytes.data(), bytes.size());
}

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

    character_row work = split_characters(buffer, strnlen(buffer, static_cast<size_t>(out_limit)),
                                          static_cast<size_t>(length));
    pad_row(work, length);
    auto redraw = [&](const field_cursor &cursor) {
        draw_field(row, column, field_width, join_characters(work, static_cast<size_t>(cursor.first), work.size()).c_str());
    };
    field_cursor cursor{0, 0, 0};
    redraw(cursor);
    console_set_cursor(row, column);
    bool first_key = true;
    for (;;) {
        bool extended;
        int key = read_editor_key(extended);
        if (key < 0)
            break;  // end of input counts as ESC
        if (first_key) {
            first_key = false;
            if (!extended && key == KEY_ENTER)
                return buffer;
            if (!extended && key != KEY_ESCAPE)
                work.assign(work.size(), " ");  // typing replaces the initial text
        }
        size_t at = static_cast<size_t>(cursor.position);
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
                work.erase(work.begin() + static_cast<long>(at));
                pad_row(work, length);
                break;
            default:
                if (callback != nullptr && call_back(callback, extended_key_value(key), cursor.position, work, length) != 0)
                    move_to_end(cursor, work, field_width, length);
            }
        } else if (key == KEY_ENTER) {
            // Cut after max_length characters and at most max_length bytes, trailing blanks removed.
            work.resize(static_cast<size_t>(out_limit));
            work.resize(static_cast<size_t>(trimmed_count(work)));
            std::string text;
            for (const std::string &character : work) {
                if (text.size() + character.size() > static_cast<size_t>(out_limit))
                    break;
                text += character;
            }
            memcpy(buffer, text.c_str(), text.size() + 1);
            return buffer;
        } else if (key == KEY_ESCAPE) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (cursor.position > 0) {
                work.erase(work.begin() + static_cast<long>(at) - 1);
                pad_row(work, length);
                move_left(cursor);
            }
        } else if (key != 0 && (callback == nullptr || call_back(callback, key, cursor.position, work, length) != 0)) {
            // A lone code 0 would end the text early; it is not stored.
            std::string character = read_rest_of_character(key);
            character_row before = work;
            if (insert_mode) {
                work.insert(work.begin() + static_cast<long>(at), character);
                work.erase(work.begin() + length);  // the character at max_length - 1 is lost
            } else {
                work[at] = character;
            }
            // A character that would make the text longer than the buffer is refused.
            if (trimmed_bytes(work, out_limit) > static_cast<size_t>(out_limit))
                work = before;
            else
                move_right(cursor, field_width, length);
        }
        redraw(cursor);
        console_set_cursor(row, column + cursor.offset);
    }
    return nullptr;
}
