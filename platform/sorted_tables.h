// For the tables that the programs search by bisection (the console's command
// words and fatal codes, the spooler's printer types): they are written in
// order in the source and checked when the program is compiled, never sorted
// at run time, so that no look-up can come before a sort and find nothing.
#pragma once

#include <cstddef>

// The byte-wise order of two texts, as strcmp gives it.
constexpr int compare_bytes(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// True when the count values are in strictly rising order.
template <class Value>
constexpr bool strictly_rising(const Value *values, size_t count) {
    for (size_t i = 1; i < count; ++i)
        if (!(values[i - 1] < values[i]))
            return false;
    return true;
}
