// How the Word, TextEd, Sheet and Sketch file readers find their sections:
// a walk of the section table that records the offsets of the sections a
// reader knows, and the look-up of one required section with its reports.
#pragma once

#include <cstdint>

#include "common/section_table_section.h"
#include "common/status.h"

// One section a file reader knows.
struct known_section {
    uint32_t id;          // a section_id
    const char *name;     // as in "Found the <name> section at %08x"
    const char *refusal;  // none, or the warning with which the file is refused
    uint32_t offset;      // set by the walk: the last entry's offset, 0 when absent
};

// Walks the entries in order (progress "Going to read entry %d" at level + 2,
// the rest at level + 3, all at the table's offset): a known id records its
// offset, a later entry replacing an earlier one; an unknown id is warned
// about and skipped; a refused id fails at once with STATUS_BAD_DATA.
status_code walk_section_table(const section_table_section *table, int level,
                               uint32_t table_offset, known_section *known, int known_count);

// The recorded offset of a required section: progress "Looking for the
// <looking_name> section" (level + 2), then either the warning "<name> section
// not found in the section table" and STATUS_BAD_DATA for an offset of 0, or
// the debug report "<name> section at offset %08x" and STATUS_OK.
status_code require_section(int level, uint32_t table_offset, uint32_t offset,
                            const char *looking_name, const char *name);
