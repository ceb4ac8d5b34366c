// The word scan of the command reader. Two states are kept: whether a word may
// start here, and how many double quotes were seen; white space ends a word
// only while that count is even.
#include "word_scan.h"

#include <cstddef>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int split_command_words(char *line, char **words, int max_words) {
    int count = 0;
    bool may_start = true;
    unsigned quotes = 0;
    size_t i = 0;
    while (line[i] != '\0') {
        char c = line[i];
        if (is_blank(c) && quotes % 2 == 0) {
            line[i] = '\0';
            if (i > 0 && line[i - 1] == '"')
                line[i - 1] = '\0';
            may_start = true;
            ++i;
            continue;
        }
        if (c == '"')
            ++quotes;
        if (!may_start) {
            ++i;
            continue;
        }
        may_start = false;
        char *start = line + i;
        if (c == '"') {
            // The word begins behind the opening quote; the character after
            // it is taken without being examined. A quote that ends the line
            // opens an empty word and ends the scan.
            start = line + i + 1;
            if (count < max_words)
                words[count++] = start;
            if (line[i + 1] == '\0')
                return count;
            i += 2;
            continue;
        }
        if (count < max_words)
            words[count++] = start;
        ++i;
    }
    if (i > 0 && line[i - 1] == '"')
        line[i - 1] = '\0';
    return count;
}
