// The console on a Linux terminal: the controlling terminal (or standard input
// and output without one), switched to reading single keys without echo for as
// long as the program runs. Escape sequences of the terminal are turned into
// the two-code extended keys the programs expect.
#include "console_io.h"

#include "printable_text.h"
#include "unix_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of an escape sequence may take to arrive.
constexpr int SEQUENCE_WAIT_MS = 60;
// How long the terminal may take to answer a cursor-position request.
constexpr long CURSOR_ANSWER_WAIT_MS = 500;

struct console_state {
    bool opened = false;
    int input = 0;
    int output = 1;              // the terminal's side: the editor, questions, pauses
    int report_output = 1;       // everything else: standard output when that is redirected
    bool unix_text = false;      // standard output is no terminal: it gets Unix text
    unix_text_state text_lines;  // the lines of standard output not yet finished
    int dialogue_depth = 0;
    bool terminal = false;
    bool raw = false;
    bool at_end = false;
    termios saved{};
    unsigned char raw_bytes[256];  // bytes read ahead of the key decoder
    unsigned raw_count = 0;
    int keys[8];                  // decoded codes not yet delivered
    unsigned key_count = 0;
};

console_state console;
std::mutex output_lock;
// The console's opening and its terminal mode: the programs write from more
// than one thread (the spooler's job thread prints status lines), and the
// termination layer gives the terminal back from a thread of its own.
std::mutex mode_lock;

// Call with mode_lock held.
void open_console() {
    if (console.opened) {
        return;
    }
    console.opened = true;
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty >= 0) {
        console.input = tty;
        console.output = tty;
        console.terminal = true;
    } else {
        console.input = 0;
        console.output = 1;
        console.terminal = isatty(0) != 0;
    }
    console.report_output = isatty(1) ? console.output : 1;
    console.unix_text = isatty(1) == 0;
    if (console.unix_text) {
        atexit(console_flush);
    }
}

void enter_raw_mode() {
    std::lock_guard<std::mutex> guard(mode_lock);
    open_console();
    if (console.raw || !console.terminal) {
        return;
    }
    if (tcgetattr(console.input, &console.saved) != 0) {
        return;
    }
    termios raw = console.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    // The programs write their own carriage returns and line feeds.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(console.input, TCSANOW, &raw) == 0) {
        console.raw = true;
        static bool restore_registered = false;
        if (!restore_registered) {
            restore_registered = true;
            atexit(console_restore);
        }
    }
}

// The next byte of input, waiting at most timeout_ms (-1: no limit); -1 when none.
int read_raw_byte(int timeout_ms) {
    if (console.raw_count > 0) {
        int byte = console.raw_bytes[0];
        console.raw_count--;
        memmove(console.raw_bytes, console.raw_bytes + 1, console.raw_count);
        return byte;
    }
    if (console.at_end) {
        return -1;
    }
    pollfd wait{console.input, POLLIN, 0};
    int ready;
    do {
        ready = poll(&wait, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return -1;
    }
    unsigned char byte;
    ssize_t got;
    do {
        got = read(console.input, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        console.at_end = true;
        return -1;
    }
    return byte;
}

// Gives a byte back to the front of the unread input, to be read next.
void unread_raw_byte(int byte) {
    if (console.raw_count < sizeof console.raw_bytes) {
        memmove(console.raw_bytes + 1, console.raw_bytes, console.raw_count);
        console.raw_bytes[0] = static_cast<unsigned char>(byte);
        console.raw_count++;
    }
}

void queue_key(int code) {
    if (console.key_count < sizeof console.keys / sizeof console.keys[0]) {
        console.keys[console.key_count++] = code;
    }
}

// Scan codes of the letters and digits, for Alt and a key.
int alt_scan_code(int character) {
    static const char row_q[] = "qwertyuiop";  // 16..25
    static const char row_a[] = "asdfghjkl";   // 30..38
    static const char row_z[] = "zxcvbnm";     // 44..50
    if (character >= 'A' && character <= 'Z') {
        character += 'a' - 'A';
    }
    if (const char *at = strchr(row_q, character); at != nullptr && character != 0) {
        return 16 + static_cast<int>(at - row_q);
    }
    if (const char *at = strchr(row_a, character); at != nullptr && character != 0) {
        return 30 + static_cast<int>(at - row_a);
    }
    if (const char *at = strchr(row_z, character); at != nullptr && character != 0) {
        return 44 + static_cast<int>(at - row_z);
    }
    if (character >= '1' && character <= '9') {
        return 120 + (character - '1');
    }
    if (character == '0') {
        return 129;
    }
    return 0;
}

// An extended key: its first code (0 or 224) and the PC scan code; a scan
// code of 0 is no key.
struct extended_key {
    int first;
    int scan;
};

// The keys of the cursor block by their plain scan code, with the scan codes
// they give with Ctrl (first code 224) and with Alt (first code 0).
struct cursor_key {
    int plain;
    int with_ctrl;
    int with_alt;
};

const cursor_key cursor_keys[] = {
    {71, 119, 151}, {72, 141, 152}, {73, 132, 153}, {75, 115, 155}, {77, 116, 157},
    {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

// The terminal's modifier parameter (1 none, then 1 + Shift 1, Alt 2, Ctrl 4).
bool has_modifier(int modifier, int bit) {
    return modifier > 1 && ((modifier - 1) & bit) != 0;
}

extended_key cursor_key_with(int plain, int modifier) {
    for (const cursor_key &key : cursor_keys) {
        if (key.plain == plain) {
            if (has_modifier(modifier, 4)) return {224, key.with_ctrl};
            if (has_modifier(modifier, 2)) return {0, key.with_alt};
            return {224, plain};
        }
    }
    return {0, 0};
}

// Function key 1 to 12 with the modifier: F1 to F10 are 59..68, with Shift
// 84.., Ctrl 94.., Alt 104..; F11 and F12 are 133/134, 135/136, 137/138, 139/140.
extended_key function_key_with(int number, int modifier) {
    bool low = number <= 10;
    int offset = low ? number - 1 : number - 11;
    if (has_modifier(modifier, 4)) return {0, (low ? 94 : 137) + offset};
    if (has_modifier(modifier, 2)) return {0, (low ? 104 : 139) + offset};
    if (has_modifier(modifier, 1)) return {0, (low ? 84 : 135) + offset};
    return {0, (low ? 59 : 133) + offset};
}

// Keys of "ESC [ number ~" sequences: a cursor-block scan code, or a function
// key number given as minus the number.
int tilde_key(int number) {
    switch (number) {
    case 1: case 7: return 71;
    case 2: return 82;
    case 3: return 83;
    case 4: case 8: return 79;
    case 5: return 73;
    case 6: return 81;
    case 11: case 12: case 13: case 14: case 15: return -(number - 10);
    case 17: case 18: case 19: case 20: case 21: return -(number - 11);
    case 23: case 24: return -(number - 12);
    default: return 0;
    }
}

// A control sequence after its introducer (ESC [ or ESC O): its parameter
// and intermediate bytes (as many as fit; the rest is read and dropped) up to
// its final byte (0x40 to 0x7E), which ends it whatever it is. The terminal's
// key sequences and its answers are read by this one reader.
struct control_sequence {
    char parameters[32];
    unsigned length;
    int final_byte;  // -1 when the rest did not come in time
};

control_sequence read_control_sequence() {
    control_sequence sequence{};
    sequence.final_byte = -1;
    for (;;) {
        int byte = read_raw_byte(SEQUENCE_WAIT_MS);
        if (byte < 0) {
            break;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            sequence.final_byte = byte;
            break;
        }
        if (sequence.length + 1 < sizeof sequence.parameters) {
            sequence.parameters[sequence.length++] = static_cast<char>(byte);
        }
    }
    sequence.parameters[sequence.length] = '\0';
    return sequence;
}

// The extended key of a CSI or SS3 sequence whose introducer was read; a
// scan code of 0 when it is none that a PC keyboard has (the sequence is then
// read to its end and dropped).
extended_key decode_sequence() {
    control_sequence sequence = read_control_sequence();
    int byte = sequence.final_byte;
    if (byte < 0) {
        return {0, 0};
    }
    if (sequence.length == 0 && byte == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        int letter = read_raw_byte(SEQUENCE_WAIT_MS);
        return letter >= 'A' && letter <= 'E' ? function_key_with(letter - 'A' + 1, 1) : extended_key{0, 0};
    }
    const char *parameters = sequence.parameters;
    int number = 0;
    int modifier = 1;
    if (parameters[0] == '?' || parameters[0] == '<' || parameters[0] == '>' || parameters[0] == '=') {
        return {0, 0};  // a terminal report, not a key
    }
    if (sscanf(parameters, "%d;%d", &number, &modifier) < 2) {
        modifier = 1;
    }
    switch (byte) {
    case 'A': return cursor_key_with(72, modifier);
    case 'B': return cursor_key_with(80, modifier);
    case 'C': return cursor_key_with(77, modifier);
    case 'D': return cursor_key_with(75, modifier);
    case 'H': return cursor_key_with(71, modifier);
    case 'F': return cursor_key_with(79, modifier);
    case 'E': return {0, 76};  // the keypad's centre key
    case 'P': case 'Q': case 'R': case 'S': return function_key_with(byte - 'P' + 1, modifier);
    case 'Z': return {0, 15};  // Shift-Tab
    case '~': {
        int key = tilde_key(number);
        if (key < 0) return function_key_with(-key, modifier);
        if (key > 0) return cursor_key_with(key, modifier);
        return {0, 0};
    }
    default: return {0, 0};
    }
}

// Reads input until one key is decoded into the queue; false at the end of input.
bool decode_next_key(int timeout_ms) {
    for (;;) {
        int byte = read_raw_byte(timeout_ms);
        if (byte < 0) {
            return false;
        }
        if (byte == 27) {
            int next = read_raw_byte(SEQUENCE_WAIT_MS);
            if (next < 0) {
                queue_key(27);
                return true;
            }
            if (next == '[' || next == 'O') {
                extended_key key = decode_sequence();
                if (key.scan != 0) {
                    queue_key(key.first);
                    queue_key(key.scan);
                    return true;
                }
                continue;  // a sequence of no key the programs know
            }
            int scan = alt_scan_code(next);
            if (scan != 0) {
                queue_key(0);
                queue_key(scan);
                return true;
            }
            unread_raw_byte(next);
            queue_key(27);
            return true;
        }
        if (byte == '\n' || byte == '\r') {
            queue_key(13);
        } else if (byte == 127) {
            queue_key(8);
        } else {
            queue_key(byte);
        }
        return true;
    }
}

int take_key() {
    int code = console.keys[0];
    console.key_count--;
    memmove(console.keys, console.keys + 1, console.key_count * sizeof console.keys[0]);
    return code;
}

// Call with output_lock held.
void write_bytes(int output, const char *text, size_t length) {
    while (length > 0) {
        ssize_t count = write(output, text, length);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += count;
        length -= static_cast<size_t>(count);
    }
}

// Writes to the terminal's side when to_terminal is set or a dialogue is
// open, else to the report side. Standard output that is no terminal gets
// the text as Unix text.
void write_all(const char *text, size_t length, bool to_terminal = false) {
    std::lock_guard<std::mutex> guard(output_lock);
    int output = to_terminal || console.dialogue_depth > 0 ? console.output : console.report_output;
    if (output != 1 || !console.unix_text) {
        write_bytes(output, text, length);
        return;
    }
    std::string ready;
    feed_unix_text(console.text_lines, text, length, ready);
    write_bytes(1, ready.data(), ready.size());
}

}  // namespace

int console_read_key(void) {
    enter_raw_mode();
    if (console.key_count == 0 && !decode_next_key(-1)) {
        return 27;  // the end of input reads as ESC, which leaves every prompt
    }
    return take_key();
}

int console_read_key_echo(void) {
    int code = console_read_key();
    if (code >= 32 && code < 256 && code != 127 && console.key_count == 0) {
        char character = static_cast<char>(code);
        write_all(&character, 1, true);
    }
    return code;
}

int console_key_waiting(void) {
    enter_raw_mode();
    if (console.key_count > 0) {
        return 1;
    }
    return decode_next_key(0) ? 1 : 0;
}

void console_write(const char *text, size_t length) {
    enter_raw_mode();
    write_all(text, length);
}

void console_write_to_terminal(const char *text, size_t length) {
    enter_raw_mode();
    write_all(text, length, true);
}

void console_puts(const char *text) {
    console_write(text, strlen(text));
}

void console_printf(const char *format, ...) {
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        console_write(small, static_cast<size_t>(length));
        return;
    }
    char *large = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (large == nullptr) {
        return;
    }
    va_start(arguments, format);
    vsnprintf(large, static_cast<size_t>(length) + 1, format, arguments);
    va_end(arguments);
    console_write(large, static_cast<size_t>(length));
    free(large);
}

void console_clear_status_line(void) {
    char line[81];
    memset(line, ' ', 79);
    line[79] = '\r';
    line[80] = '\0';
    console_write(line, 80);
}

int console_get_cursor(int *row, int *column) {
    *row = 0;
    *column = 0;
    enter_raw_mode();
    if (!console.terminal) {
        return 1;
    }
    write_all("\033[6n", 4, true);
    // The answer is ESC [ row ; column R. Whatever arrives before it (keys
    // typed ahead, whole key sequences) is kept, in order, for later reads.
    unsigned char held[sizeof console.raw_bytes];
    unsigned held_count = 0;
    auto hold = [&](int byte) {
        if (byte >= 0 && held_count < sizeof held) {
            held[held_count++] = static_cast<unsigned char>(byte);
        }
    };
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // What is left of the time the terminal has to answer.
    auto remaining_ms = [&start]() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        return elapsed >= CURSOR_ANSWER_WAIT_MS ? 0 : static_cast<int>(CURSOR_ANSWER_WAIT_MS - elapsed);
    };
    int result = 1;
    int byte = read_raw_byte(remaining_ms());
    while (byte >= 0) {
        if (byte != 27) {
            hold(byte);
            byte = read_raw_byte(remaining_ms());
            continue;
        }
        int next = read_raw_byte(SEQUENCE_WAIT_MS);
        if (next != '[') {
            hold(27);
            // A second ESC may begin the answer.
            byte = next >= 0 ? next : read_raw_byte(remaining_ms());
            continue;
        }
        control_sequence sequence = read_control_sequence();
        int answered_row = 0;
        int answered_column = 0;
        char extra = 0;
        if (sequence.final_byte == 'R' &&
            sscanf(sequence.parameters, "%d;%d%c", &answered_row, &answered_column, &extra) == 2) {
            *row = answered_row - 1;
            *column = answered_column - 1;
            result = 0;
            break;
        }
        // A key's sequence: kept as typed input.
        hold(27);
        hold('[');
        for (unsigned index = 0; index < sequence.length; index++) {
            hold(static_cast<unsigned char>(sequence.parameters[index]));
        }
        hold(sequence.final_byte);
        byte = read_raw_byte(remaining_ms());
    }
    // Put the held bytes in front of what is still unread.
    unsigned rest = console.raw_count;
    unsigned kept = held_count + rest <= sizeof console.raw_bytes ? held_count
                                                                 : static_cast<unsigned>(sizeof console.raw_bytes) - rest;
    memmove(console.raw_bytes + kept, console.raw_bytes, rest);
    memcpy(console.raw_bytes, held, kept);
    console.raw_count = kept + rest;
    return result;
}

int console_set_cursor(int row, int column) {
    enter_raw_mode();
    if (!console.terminal) {
        return 1;
    }
    char sequence[32];
    int length = snprintf(sequence, sizeof sequence, "\033[%d;%dH", row + 1, column + 1);
    write_all(sequence, static_cast<size_t>(length), true);
    return 0;
}

void console_begin_dialogue(void) {
    enter_raw_mode();
    std::lock_guard<std::mutex> guard(output_lock);
    console.dialogue_depth++;
}

void console_end_dialogue(void) {
    std::lock_guard<std::mutex> guard(output_lock);
    if (console.dialogue_depth > 0) {
        console.dialogue_depth--;
    }
}

int console_character_length(unsigned char byte) {
    if (!locale_is_utf8() || byte < 0xC2 || byte > 0xF4) {
        return 1;
    }
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
}

int console_is_terminal(void) {
    std::lock_guard<std::mutex> guard(mode_lock);
    open_console();
    return console.terminal ? 1 : 0;
}

void console_flush(void) {
    std::lock_guard<std::mutex> guard(output_lock);
    if (!console.unix_text) {
        return;
    }
    std::string ready;
    finish_unix_text(console.text_lines, ready);
    write_bytes(1, ready.data(), ready.size());
}

void console_restore(void) {
    console_flush();
    std::lock_guard<std::mutex> guard(mode_lock);
    if (console.raw) {
        tcsetattr(console.input, TCSANOW, &console.saved);
        console.raw = false;
    }
}

void console_forget_after_fork(void) {
    // The parent's terminal, opened for the console, is none of the child's.
    if (console.opened && console.terminal && console.input > 2) {
        close(console.input);
    }
    console = console_state{};
}
