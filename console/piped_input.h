// Commands and answers piped on standard input (not a terminal): read a byte
// at a time, so that nothing is read ahead of the line a reader asks for.
// While input is piped, nothing waits for a single key there: a question
// takes a whole line, and pauses do not wait.
#pragma once

#include <string>

// True when standard input is not a terminal.
bool input_is_piped();

// The next byte of standard input, or EOF at its end.
int read_piped_byte(void *unused);

// Reads one line of standard input up to its line feed (a carriage return
// before the line feed belongs to the line end); at most limit bytes of it
// are kept, the rest read and dropped. False at the end of the input, when
// not one byte was left.
bool read_piped_line(std::string *line, size_t limit);
