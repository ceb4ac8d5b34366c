// The Application ID Section: which application wrote a Word, TextEd, Sheet
// or Sketch file (its UID3 and its name), and the check the file readers make
// of it.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/status.h"

struct application_id_section {
    uint32_t id;           // the UID3 of the application
    char *name;            // owned text
    uint32_t name_length;  // as stored: more than the text's length when it holds a NUL
};

status_code read_application_id_section(const buffer *b, int level, uint32_t offset,
                                        uint32_t *length, application_id_section **result);
void free_application_id_section(application_id_section *section);

// Whether the section names the expected application: the id exactly, the
// name in the same length with ASCII letters of either case, as the
// handheld's own tools save names in any case. A mismatch is reported at the depth and offset given and gives
// STATUS_BAD_DATA (STATUS_NO_MEMORY when the name cannot be shown).
status_code check_application_id(const application_id_section *section, uint32_t expected_id,
                                 const char *expected_name, int depth, uint32_t offset);
