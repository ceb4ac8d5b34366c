// Console output as Unix text, for standard output that is a file or a pipe.
// The programs write terminal lines: ended by "\r\n" or "\n\r", and status
// lines that stay open with a lone "\r" to be overwritten, or cleared with a
// row of blanks and "\r". In Unix text every line ends in "\n" alone; a status
// line is written once, as the text it held when it was cleared, overwritten
// or ended; a cleared row leaves nothing, and no line holds only blanks.
#pragma once

#include <cstddef>
#include <string>

struct unix_text_state {
    std::string segment;  // the bytes written since the last "\r" or "\n"
    std::string status;   // an open status line: text that a lone "\r" ended
};

// Takes length bytes of terminal output and appends to ready what is now
// finished as Unix text.
void feed_unix_text(unix_text_state &state, const char *text, size_t length, std::string &ready);
// Ends what is still open (at exit, or before another program writes to the
// same output), each open line with "\n".
void finish_unix_text(unix_text_state &state, std::string &ready);
