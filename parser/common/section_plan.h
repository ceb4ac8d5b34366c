// The section plan of a file kind: one row per section its section table
// may list (the id, the names of its reports, whether it is required,
// optional or refused, and the reader into its member of the file record),
// and the one walker that reads a file by its plan. The walker reads the
// section table, then each planned section in row order: a required one
// through require_section, the Application ID checked against the plan's
// application, an optional one only when the table lists it.
//
// A file kind writes its plan as rows, the reader named with its member:
//
//     const section_row<word_file> word_sections[] = {
//         planned_section<&word_file::status, read_word_status_section>(
//             SECTION_ID_WORD_STATUS, {"Word Status", "Status", "Status"}),
//         application_section<word_file>(),
//         ...
//         refused_section<word_file>(SECTION_ID_PASSWORD, "Password",
//                                    "Password section found - can't read encrypted data"),
//     };
//
// The member pointer and the reader must agree on the record's type, or the
// row does not compile. A step that is more than a read into one member (the
// Word Layout section applied to the paragraphs) is a hook of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "common/application_file.h"
#include "common/diagnostics.h"
#include "common/reader_support.h"
#include "common/section_id.h"

enum planned_kind : uint8_t {
    PLANNED_REQUIRED,     // missing: the file is refused
    PLANNED_OPTIONAL,     // missing: the reader goes on without it
    PLANNED_APPLICATION,  // the required Application ID, checked against the plan's
    PLANNED_REFUSED,      // listed: the file is refused, nothing is read
};

// The names a planned section goes by in the reports.
struct section_names {
    const char *found;    // "Found the <found> section at %08x" (the table walk)
    const char *looking;  // "Looking for the <looking> section"
    const char *name;     // "<name> section at offset %08x", "... not found ..."
};

// One section of a file kind whose record is File. read reads the section at
// its offset (at the walker's level + 2) into the file record.
template <typename File>
struct section_row {
    uint32_t id = 0;  // a section_id
    section_names names{};
    planned_kind kind = PLANNED_REQUIRED;
    // PLANNED_OPTIONAL: the debug line when the table lists no such section.
    // PLANNED_REFUSED: the warning with which the file is refused.
    const char *note = nullptr;
    status_code (*read)(const buffer *b, int level, uint32_t offset, File *file) = nullptr;
};

// What a file kind's reader says and checks besides its sections.
template <typename File>
struct file_plan {
    const char *opening;  // progress at level + 1 and the file offset
    const char *ending;   // progress at level + 1 and the file offset, after the last section
    const char *failure;  // warning at level + 1 and the file offset
    uint32_t application_id;       // a UID3 of file_type.h
    const char *application_name;  // the name the Application ID section must hold
    void (*release)(File *);
};

namespace section_plan_detail {

template <typename T>
struct member_pointer;
template <typename Record, typename Member>
struct member_pointer<Member *Record::*> {
    using record = Record;
    using member = Member;
};

// The read of a section into the member of the file record that holds it.
template <auto Member, auto Reader>
status_code read_into_member(const buffer *b, int level, uint32_t offset,
                             typename member_pointer<decltype(Member)>::record *file) {
    return Reader(b, level, offset, nullptr, &(file->*Member));
}

}  // namespace section_plan_detail

// A required section read by Reader (a section reader with a length and a
// result) into the file record's Member.
template <auto Member, auto Reader>
constexpr auto planned_section(uint32_t id, section_names names) {
    using file = typename section_plan_detail::member_pointer<decltype(Member)>::record;
    section_row<file> row{id, names, PLANNED_REQUIRED};
    row.read = section_plan_detail::read_into_member<Member, Reader>;
    return row;
}

// A required or optional section read by a step of the file kind's own.
template <typename File>
constexpr section_row<File> hooked_section(
    uint32_t id, section_names names, planned_kind kind, const char *absent,
    status_code (*hook)(const buffer *b, int level, uint32_t offset, File *file)) {
    return {id, names, kind, absent, hook};
}

template <typename File>
constexpr section_row<File> application_section() {
    return {SECTION_ID_APPLICATION_ID,
            {"Application ID", "Application ID", "Application ID"},
            PLANNED_APPLICATION};
}

template <typename File>
constexpr section_row<File> refused_section(uint32_t id, const char *found, const char *refusal) {
    return {id, {found, nullptr, nullptr}, PLANNED_REFUSED, refusal};
}

// Whether an optional section is there: progress "Looking for the <looking>
// section" (level + 2), then the debug line of its offset or the absent one.
bool find_optional_section(int level, uint32_t table_offset, uint32_t offset,
                           const section_names &names, const char *absent);

// Reads the file whose section table is located by the u32 at offset (16),
// by the plan and its rows, into a new record; "Reading of ... failed" and
// no record when any step fails.
template <typename File, size_t N>
status_code read_planned_file(const buffer *b, int level, uint32_t offset,
                              const file_plan<File> &plan, const section_row<File> (&rows)[N],
                              File **result) {
    const reader_texts texts{plan.opening, nullptr, plan.failure};
    return read_record(
        b, level, offset, texts, new (std::nothrow) File{}, plan.release, nullptr, result,
        [&](File *file, reader_cursor &) -> status_code {
            known_section known[N];
            for (size_t i = 0; i < N; i++) {
                known[i] = {rows[i].id, rows[i].names.found,
                            rows[i].kind == PLANNED_REFUSED ? rows[i].note : nullptr, 0};
            }
            section_table_section *table = nullptr;
            application_id_section *application = nullptr;
            uint32_t table_offset = 0;
            status_code status = read_file_section_table(b, level, offset, known,
                                                         static_cast<int>(N), &table,
                                                         &table_offset);
            for (size_t i = 0; i < N && status == STATUS_OK; i++) {
                const section_row<File> &row = rows[i];
                uint32_t at = known[i].offset;
                switch (row.kind) {
                case PLANNED_APPLICATION:
                    status = read_checked_application_id(b, level, table_offset, at,
                                                         plan.application_id,
                                                         plan.application_name, &application);
                    break;
                case PLANNED_REQUIRED:
                    status = require_section(level, table_offset, at, row.names.looking,
                                             row.names.name);
                    if (status == STATUS_OK) status = row.read(b, level + 2, at, file);
                    break;
                case PLANNED_OPTIONAL:
                    if (find_optional_section(level, table_offset, at, row.names, row.note))
                        status = row.read(b, level + 2, at, file);
                    break;
                case PLANNED_REFUSED:
                    break;
                }
            }
            free_application_id_section(application);
            free_section_table_section(table);
            if (status == STATUS_OK) report_progress(level + 1, offset, "%s", plan.ending);
            return status;
        });
}
