// Message texts by id: each program's own table, and the system message file
// ("OSO001.MSG") that fills in for operating-system error numbers.
#pragma once

#include <cstddef>

struct message_text {
    int id;
    const char *text;
};

constexpr size_t MESSAGE_BUFFER_SIZE = 4095;

// Copies the text of id from the table (count entries) into buffer and
// returns its length; 0 and an empty buffer when the id has no text.
size_t load_message(const message_text *table, size_t count, int id, char *buffer, size_t size);
// The system message file's text for number (always some text, also for an
// unknown number); returns its length.
size_t get_system_message(int number, char *buffer, size_t size);
