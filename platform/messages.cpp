// Message texts by id from a program's own table, and the system message
// file: a table of the operating-system error texts the link tools can meet.
// An unknown number gets the message file's own "no such message" text.
#include "messages.h"

#include <cstdio>
#include <cstring>

namespace {

// The table is searched linearly by exact id, so its order does not matter. A number not in it,
// such as 7, gets the "cannot find message" text.
const message_text system_messages[] = {
    {1, "SYS0001: Incorrect function."},
    {2, "SYS0002: The system cannot find the file specified."},
    {3, "SYS0003: The system cannot find the path specified."},
    {4, "SYS0004: The system cannot open the file: too many files are open."},
    {5, "SYS0005: Access is denied."},
    {6, "SYS0006: The handle is not valid."},
    {8, "SYS0008: There is not enough memory available to process this command."},
    {12, "SYS0012: The access code is not valid."},
    {19, "SYS0019: The media is write protected."},
    {26, "SYS0026: The disk is not a DOS disk."},
    {29, "SYS0029: The system cannot write to the device."},
    {30, "SYS0030: The system cannot read from the device."},
    {31, "SYS0031: A device attached to the system is not functioning."},
    {32, "SYS0032: The file is in use by another process."},
    {33, "SYS0033: A part of the file is locked by another process."},
    {36, "SYS0036: The sharing buffer is exceeded."},
    {80, "SYS0080: The file already exists."},
    {82, "SYS0082: The directory or file cannot be created."},
    {87, "SYS0087: A parameter is not correct."},
    {95, "SYS0095: A system call was interrupted."},
    {99, "SYS0099: The device is in use by another process."},
    {108, "SYS0108: The device is locked by another process."},
    {109, "SYS0109: The pipe has been ended."},
    {110, "SYS0110: The system cannot open the device or file specified."},
    {112, "SYS0112: There is not enough space on the disk."},
    {115, "SYS0115: A protection violation occurred."},
    {123, "SYS0123: A file name, directory name or volume label is not valid."},
    {157, "SYS0157: The memory segment has been discarded."},
    {164, "SYS0164: No more threads can be created."},
    {206, "SYS0206: The file name or extension is greater than 8.3 characters."},
    {231, "SYS0231: The pipe is busy."},
    {232, "SYS0232: No data is available in the pipe."},
    {234, "SYS0234: More data is available."},
    {640, "SYS0640: The operation timed out."},
};

}  // namespace

size_t load_message(const message_text *table, size_t count, int id, char *buffer, size_t size) {
    // A null buffer or zero size returns 0 without touching the buffer.
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // The buffer is emptied first, so an id that is not found leaves an empty string.
    buffer[0] = '\0';
    for (size_t index = 0; index < count; index++) {
        if (table[index].id == id) {
            // The first matching id wins. snprintf cuts the text to size − 1 characters, and the
            // returned length is the length after the cut.
            snprintf(buffer, size, "%s", table[index].text);
            return strlen(buffer);
        }
    }
    return 0;
}

size_t get_system_message(int number, char *buffer, size_t size) {
    size_t length = load_message(system_messages, sizeof system_messages / sizeof system_messages[0], number,
                                 buffer, size);
    // The fallback text also passes through snprintf's bound. %04d pads the number, so 7 appears
    // as "0007".
    if (length == 0 && buffer != nullptr && size > 0) {
        snprintf(buffer, size, "SYS0317: The system cannot find message %04d in message file OSO001.MSG.", number);
        length = strlen(buffer);
    }
    return length;
}
