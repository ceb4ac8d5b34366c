// The formula element table: for every marker byte of a stored formula its
// node type, the number of arguments it takes from the stack and the name
// that the debug trace shows.
#pragma once

#include <cstdint>

// Argument count of a function whose arguments follow it as element lists.
constexpr int32_t FORMULA_VARIABLE_ARGUMENTS = -1;

struct formula_element {
    uint8_t type;       // a formula_type; 0 for an unknown marker
    int32_t arguments;  // fixed count, FORMULA_VARIABLE_ARGUMENTS, or 0 (operands, terminators)
    const char *name;
};

// The row of the marker; unknown markers have type 0, 0 arguments and the
// name "*UNKNOWN*".
const formula_element &find_formula_element(uint8_t marker);
