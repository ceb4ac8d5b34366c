// The untyped step of the section plans' walker: the look-up of an optional
// section with its reports.
#include "common/section_plan.h"

bool find_optional_section(int level, uint32_t table_offset, uint32_t offset,
                           const section_names &names, const char *absent) {
    report_progress(level + 2, table_offset, "Looking for the %s section", names.looking);
    if (offset == 0) {
        report_debug(level + 2, table_offset, "%s", absent);
        return false;
    }
    report_debug(level + 2, table_offset, "%s section at offset %08x", names.name, offset);
    return true;
}
