// The console: keys read one at a time without echo, and text written straight
// to the terminal (not through standard output), with the cursor position.
//
// A key is one code; an extended key arrives as 0 or 224 followed by a second
// code, which is waiting at once: Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Ins 82, Del 83 come with 224 (with Ctrl: 119, 141,
// 132, 115, 116, 117, 145, 118, 146, 147); Alt and a letter (ESC and the
// letter on a Linux terminal, e.g. Alt-X) come with 0 and the letter's scan
// code (Alt-X: 45); the function keys come with 0 and their PC scan codes (F1
// to F10 59..68, F11 133, F12 134; with Shift, Ctrl or Alt as a PC gives
// them), Shift-Tab as 0 15. A lone ESC gives 27. Enter gives 13. Sequences of
// no PC key (terminal reports) are dropped.
//
// Without a terminal the console is standard input and output. On a terminal,
// the first console call switches it to single keys without echo and without
// output translation: "\n" moves down only, "\r" returns to the line's start.
// With a terminal and standard output redirected (to a file or a pipe), what
// the programs print goes to standard output, except while a dialogue is
// open: the line editor, questions and pauses talk to the terminal.
//
// Standard output that is no terminal gets Unix text (unix_text.h): lines end
// in "\n", and status lines, which a terminal overwrites, are written once.
// On a terminal the bytes go out as written.
#pragma once

#include <cstddef>

// Waits for and returns the next key code without echo; at the end of the
// input (no terminal, input exhausted) every read gives ESC (27).
int console_read_key(void);
// Returns the next key code, echoing a printable character.
int console_read_key_echo(void);
// 1 when a key code is waiting, else 0; never waits.
int console_key_waiting(void);
void console_write(const char *text, size_t length);
void console_puts(const char *text);
// Writes to the terminal's side, as a dialogue does (terminal controls such
// as the window title, which have no place in redirected output).
void console_write_to_terminal(const char *text, size_t length);
void console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Opens and closes a dialogue with the user at the terminal (see above);
// dialogues nest. Without a terminal they change nothing.
void console_begin_dialogue(void);
void console_end_dialogue(void);
// Clears the status line: 79 blanks and a carriage return.
void console_clear_status_line(void);
// Cursor position, 0-based row and column. Keys typed before the terminal's
// answer are kept for the next reads.
int console_get_cursor(int *row, int *column);
int console_set_cursor(int row, int column);
// The number of bytes of the character that begins with byte in the
// terminal's encoding (the locale's character set): 1 to 4 in UTF-8 (1 for a
// byte that begins none), 1 in the single-byte code pages.
int console_character_length(unsigned char byte);
// 1 when the console is a terminal.
int console_is_terminal(void);
// Writes out what standard output still holds of an unfinished line (done at
// exit and by console_restore; also before another program writes there).
void console_flush(void);
// Gives the terminal back its settings (done at exit and by the termination
// layer; also before running another program). The next console call takes
// the terminal again.
void console_restore(void);
// For a child made by fork that has a terminal of its own: the console
// starts unopened, as in a new process, instead of with what the parent had
// learned of its terminal and the unfinished line it held.
void console_forget_after_fork(void);
