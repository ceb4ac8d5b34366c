// The steps that open every application file reader (the section plans'
// walker and the Sketch reader): finding, reading and walking the section
// table behind the header, and the required Application ID section with its
// check against the file's application.
#pragma once

#include <cstdint>

#include "common/application_id_section.h"
#include "common/buffer.h"
#include "common/file_sections.h"
#include "common/section_table_section.h"
#include "common/status.h"

// Reads the u32 at offset that locates the section table, reads the table
// (table_offset gets its position) and walks it into the known sections.
status_code read_file_section_table(const buffer *b, int level, uint32_t offset,
                                    known_section *known, int known_count,
                                    section_table_section **table, uint32_t *table_offset);

// The Application ID section at its recorded offset: required, read, and
// checked against the expected id and name.
status_code read_checked_application_id(const buffer *b, int level, uint32_t table_offset,
                                        uint32_t at, uint32_t expected_id,
                                        const char *expected_name,
                                        application_id_section **result);
