// What the MBM and Clipart file readers share: the walk of a jumptable that
// reads one element per entry, appends it to a list by value, and holds the
// pictures of all entries to the file's budgets. An entry that lists an
// offset again shares the element read there (a jumptable may list one big
// picture many times): it is read and decoded once.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "common/diagnostics.h"
#include "common/list.h"
#include "picture/paint_data_section.h"
#include "common/reader_support.h"

// element_name names an element in "Going to read <name> %i"; read_element
// reads the element at an offset, charging its picture to the costs;
// release frees a record read that could not be appended; picture gives the
// element's picture; share marks a copy of an element as sharing what the
// element owns.
template <typename T>
status_code read_jumptable_elements(const buffer *b, int level, const jumptable_section *table,
                                    list *elements, const char *element_name,
                                    status_code (*read_element)(const buffer *, int, uint32_t,
                                                                picture_costs *, T **),
                                    void (*release)(T *),
                                    const paint_data_section *(*picture)(const T *),
                                    void (*share)(T *)) {
    picture_costs costs{0, 0};
    std::unordered_map<uint32_t, uint32_t> read_at;  // offset: the element first read there
    for (uint32_t i = 0; i < get_list_length(table); i++) {
        uint32_t at = *list_at<uint32_t>(table, i);
        report_progress(level + 2, at, "Going to read %s %i", element_name, static_cast<int>(i));
        auto earlier = read_at.find(at);
        if (earlier != read_at.end()) {
            T copy = *list_at<T>(elements, earlier->second);
            share(&copy);
            report_debug(level + 2, at, "Reusing the %s read at %08x", element_name, at);
            const paint_data_section *p = picture(&copy);
            RETURN_IF_FAILED(charge_picture(b, level + 2, at, &costs,
                                            static_cast<uint64_t>(p->x_size) * p->y_size));
            RETURN_IF_FAILED(add_list_element(elements, &copy));  // owns nothing to release
            continue;
        }
        T *element = nullptr;
        RETURN_IF_FAILED(read_element(b, level + 2, at, &costs, &element));
        status_code status = add_list_element(elements, element);
        if (status != STATUS_OK) {
            release(element);
            return status;
        }
        delete element;  // its members now belong to the list element
        read_at.emplace(at, get_list_length(elements) - 1);
    }
    return STATUS_OK;
}
