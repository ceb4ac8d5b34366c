// The console's message table: the texts of the handheld's error codes of
// both families, of the link library's codes and of the console's own,
// addressed by message id (code + one of the bases below).
#pragma once

#include <cstddef>

#include "messages.h"

enum : int {
    MESSAGE_BASE_SIBO_ERROR = 1000,      // negative codes of a Sibo handheld
    MESSAGE_BASE_SERIES_5_ERROR = 2000,  // negative codes of any other family
    MESSAGE_BASE_LINK_ERROR = 3000,      // positive codes: the link library's and the console's
};

extern const message_text console_messages[];
extern const size_t console_message_count;

// Loads the text of id into buffer (MESSAGE_BUFFER_SIZE bytes); returns its
// length, 0 when the table holds no text for id.
size_t load_console_message(int id, char *buffer);
