// The look-ups behind the machine and process commands: the process with a
// given number in a process list, and the names of machine types and
// languages that psion shows.
#pragma once

#include <cstdint>

#include "tavlnk.h"

// The index of the first entry whose name ends in "$" and number, or -1.
// Each entry's name is converted from the handheld's code page in place as it
// is examined (the entries after the one found stay as the handheld sent them).
int find_process(int32_t number, process_entry *list, int32_t count);

// The name of a machine type code; "Psion" for a code not in the table.
const char *find_machine_type_name(uint16_t code);

// The name of a language index; "Unknown" for every index past the table,
// negative ones included.
const char *find_language_name(int32_t language);
