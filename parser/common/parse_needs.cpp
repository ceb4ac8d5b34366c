// What the current parse is to give its caller.
#include "common/parse_needs.h"

namespace {

parse_needs needs_of_parse;

}  // namespace

const parse_needs &current_parse_needs() {
    return needs_of_parse;
}

void set_parse_needs(const parse_needs &needs) {
    needs_of_parse = needs;
}
