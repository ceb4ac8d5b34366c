// Reading piped standard input: unbuffered, one byte per read, so that the
// command reader and the questions take turns on the same stream and each
// gets exactly its own lines.
#include "piped_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool input_is_piped() {
    return isatty(STDIN_FILENO) == 0;
}

int read_piped_byte(void *) {
    unsigned char byte;
    ssize_t got;
    do {
        got = read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : EOF;
}

bool read_piped_line(std::string *line, size_t limit) {
    line->clear();
    int c = read_piped_byte(nullptr);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = read_piped_byte(nullptr)) {
        if (line->size() < limit + 1)  // one more, for a carriage return before the line feed
            line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    if (line->size() > limit)
        line->resize(limit);
    return true;
}
