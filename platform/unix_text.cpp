// The line rules of console output written as Unix text.
#include "unix_text.h"

namespace {

bool only_blanks(const std::string &text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

void end_status(unix_text_state &state, std::string &ready) {
    if (!state.status.empty()) {
        ready += state.status;
        ready += '\n';
        state.status.clear();
    }
}

void carriage_return(unix_text_state &state, std::string &ready) {
    if (state.segment.empty())
        return;
    // Blanks up to a lone "\r" clear the row; any other text overwrites
    // the open status line, which thus ended with the text it held.
    end_status(state, ready);
    if (!only_blanks(state.segment))
        state.status = state.segment;
    state.segment.clear();
}

void line_feed(unix_text_state &state, std::string &ready) {
    bool had_status = !state.status.empty();
    bool has_text = !only_blanks(state.segment);
    end_status(state, ready);
    if (has_text)
        ready += state.segment;
    // A row of blanks is an empty line; after a status line it is nothing.
    if (!had_status || has_text)
        ready += '\n';
    state.segment.clear();
}

}  // namespace

void feed_unix_text(unix_text_state &state, const char *text, size_t length, std::string &ready) {
    for (size_t i = 0; i < length; ++i) {
        char byte = text[i];
        if (byte == '\r')
            carriage_return(state, ready);
        else if (byte == '\n')
            line_feed(state, ready);
        else
            state.segment += byte;
    }
}

void finish_unix_text(unix_text_state &state, std::string &ready) {
    end_status(state, ready);
    if (!state.segment.empty() && !only_blanks(state.segment)) {
        ready += state.segment;
        ready += '\n';
    }
    state.segment.clear();
}
