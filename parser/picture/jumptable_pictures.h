// What the MBM and Clipart file readers share: the walk of a jumptable that
// reads one element per entry, appends it to a list by value, and holds the
// pixels of all pictures to the file's budget (a jumptable may list one big
// picture many times).
#pragma once

#include <cstdint>

#include "common/diagnostics.h"
#include "common/list.h"
#include "picture/paint_data_section.h"
#include "common/reader_support.h"

// element_name names an element in "Going to read <name> %i"; read_element reads the element at an offset; release frees a record read
// that could not be appended; picture gives the element's picture.
template <typename T>
status_code read_jumptable_elements(const buffer *b, int level, const jumptable_section *table,
                                    list *elements, const char *element_name,
                                    status_code (*read_element)(const buffer *, int, uint32_t,
                                                                T **),
                                    void (*release)(T *),
                                    const paint_data_section *(*picture)(const T *)) {
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < get_list_length(table); i++) {
        uint32_t at = *list_at<uint32_t>(table, i);
        report_progress(level + 2, at, "Going to read %s %i", element_name, static_cast<int>(i));
        T *element = nullptr;
        RETURN_IF_FAILED(read_element(b, level + 2, at, &element));
        const paint_data_section *p = picture(element);
        pixels += static_cast<uint64_t>(p->x_size) * p->y_size;
        status_code status = check_picture_budget(b, level + 2, at, pixels);
        if (status == STATUS_OK) status = add_list_element(elements, element);
        if (status != STATUS_OK) {
            release(element);
            return status;
        }
        delete element;  // its members now belong to the list element
    }
    return STATUS_OK;
}
