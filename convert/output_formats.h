// The output-format registry of tavdoc: one record per output type with the
// writer that writes a parsed file in that format, filled once at start-up
// by each writer's registration routine, in the order -h lists them.
#pragma once

#include "common/list.h"
#include "psion_file.h"
#include "common/status.h"

// Writes the parsed file to the output name ("/dev/stdout" for standard
// output) in one format; the type name is the requested type, upper-cased.
// Returns 0 when written, nonzero when not (a file type the writer does not
// take, checked before the output is opened; an output that failed to open
// or close; a refusal of the image library).
using output_writer = int (*)(const char *output_name, const psion_file *file,
                              const char *type_name);

struct output_format {
    const char *name;         // the output type name
    const char *description;  // one line shown by -h
    output_writer writer;
    // What the writer reads of the model: the parse leaves out the rest.
    parse_needs needs{};
};

// The registry: a list of output_format, by value.
extern list *output_formats;

// A writer's registration routine: appends its record(s) to the registry.
using format_registration = status_code (*)(list *formats);

// Runs the text writers' registration routines in order.
status_code register_output_formats(list *formats);

// Runs, once per registry, the registrations deferred until the registry is consulted
// for a type that no text writer has, or for the list of all types: the
// image formats, whose library takes far longer to load its format
// registry than a text conversion takes. They append behind the text types,
// so the order and the names stay those of a registry filled at start-up.
status_code complete_output_formats(list *formats);

// find_output_format, completing the registry first when the type is not
// found among the records it has.
const output_format *look_up_output_format(list *formats, const char *type_name);

// The first record whose name equals the type name without regard to case;
// none when no record has it.
const output_format *find_output_format(const list *formats, const char *type_name);

// Upper-cases a text in place (only a to z change).
void uppercase_string(char *text);
